/*
 * Tests unwritten_pages, built over a span of mapped memory. known() says whether page residency
 * could be read. zero(ptr, n) says whether every page of a sub-range lies in the span and was
 * never written. An anonymous private mapping is probed after writes to two chosen pages, using
 * ranges that stop short of, touch or cross those pages and the span's ends. A private file
 * mapping must report nothing known. The map helper returns the mapping in a unique_ptr whose
 * deleter unmaps it.
 */
#include "common/unwritten_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "support/test_support.h"

namespace ostrel {
namespace {

// munmap needs the mapping's length, so the deleter carries it.
struct Unmap {
  std::size_t bytes;
  void operator()(void* p) const { ::munmap(p, bytes); }
};
using Mapping = std::unique_ptr<void, Unmap>;

Mapping map(std::size_t bytes, int flags, int fd = -1) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, fd, 0);
  EXPECT_NE(p, MAP_FAILED);
  // On failure the EXPECT records the error and a null pointer is returned, which unique_ptr never
  // passes to the deleter.
  return Mapping(p == MAP_FAILED ? nullptr : p, Unmap{bytes});
}

TEST(UnwrittenPages, TellsTheUntouchedPagesOfAnonymousMemory) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const Mapping block = map(64 * page, MAP_PRIVATE | MAP_ANONYMOUS);
  char* p = static_cast<char*>(block.get());
  // Writes into page 10 and into the last byte of page 29.
  p[10 * page + 7] = 1;
  p[30 * page - 1] = 0;  // a zero written is still a page given out

  // Pages 1 to 62 are looked at.
  const unwritten_pages pages(p + page + 100, 62 * page - 200);
  ASSERT_TRUE(pages.known());
  // Pages 1 to 9 were never written, so the answer is true.
  EXPECT_TRUE(pages.zero(p + page, 9 * page));
  EXPECT_TRUE(pages.zero(p + 11 * page, 18 * page));
  EXPECT_FALSE(pages.zero(p + 10 * page, 1));
  EXPECT_FALSE(pages.zero(p + 9 * page, 2 * page));  // runs into the written page
  EXPECT_FALSE(pages.zero(p + 11 * page, 19 * page));
  // Pages 30 through 62 are 33 pages, all unwritten and all inside the span.
  EXPECT_TRUE(pages.zero(p + 30 * page, 33 * page));
  EXPECT_FALSE(pages.zero(p + 30 * page, 33 * page + 1));  // into page 63, not looked at
  // The range starts in page 0, outside the span, so the answer is false.
  EXPECT_FALSE(pages.zero(p + page - 1, 2));
  // A zero-length range is answered false.
  EXPECT_FALSE(pages.zero(p + page, 0));
}

TEST(UnwrittenPages, KnowsNothingOfAFileMapping) {
  // Pages of a file not yet read hold the file's bytes, not zeros.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  test::ScratchFolder folder;
  test::write_file(folder / "ones", std::string(4 * page, '\1'));
  const int fd = ::open((folder / "ones").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const Mapping block = map(4 * page, MAP_PRIVATE, fd);
  ::close(fd);
  const unwritten_pages pages(block.get(), 4 * page);
  EXPECT_FALSE(pages.known());
  EXPECT_FALSE(pages.zero(static_cast<char*>(block.get()) + page, page));
  EXPECT_EQ(static_cast<char*>(block.get())[page], '\1');
}

}  // namespace
}  // namespace ostrel
