#include "kestrel/observations/grown_column.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace ostrel::kestrel {

namespace {

// Blocks from this size on are pages of their own; smaller ones come from the heap.
constexpr std::size_t kPagedBytes = std::size_t(1) << 20;

// Asks for huge pages in a block of pages of its own: a column of tens of megabytes is then
// written with one fault per huge page instead of one per small page. Where the system has
// none to give, nothing changes.
void ask_huge_pages(void* block, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  ::madvise(block, bytes, MADV_HUGEPAGE);
#else
  (void)block, (void)bytes;
#endif
}

}  // namespace

void* grow_block(void* block, std::size_t capacity, std::size_t used, std::size_t bytes) {
  if (bytes < kPagedBytes) {
    void* more = std::realloc(block, bytes);
    if (more == nullptr) throw std::bad_alloc();
    return more;
  }
  if (capacity >= kPagedBytes) {
    void* moved = ::mremap(block, capacity, bytes, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    ask_huge_pages(moved, bytes);
    return moved;
  }
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  ask_huge_pages(pages, bytes);
  if (used > 0) std::memcpy(pages, block, used);
  std::free(block);
  return pages;
}

void free_block(void* block, std::size_t capacity) noexcept {
  if (block == nullptr) return;
  if (capacity >= kPagedBytes)
    ::munmap(block, capacity);
  else
    std::free(block);
}

}  // namespace ostrel::kestrel
