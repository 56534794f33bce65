// Which pages of a block of this process's memory have never been written. Such a page of
// private anonymous memory (what calloc and new give for large blocks) reads as zeros, but
// reading it makes the system give the page out: on some machines a first touch costs more
// than the work done with it, so a writer of a large, mostly untouched array skips them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel {

class unwritten_pages {
 public:
  // Looks at the pages of the block once. Where the system cannot tell (no /proc, a block
  // that is not wholly private anonymous memory), every page counts as written.
  unwritten_pages(const void* data, std::size_t bytes);

  // Returns true when the system could tell which pages are unwritten.
  bool known() const { return !unwritten_.empty(); }

  // Returns true when every byte of [at, at + bytes), inside the block, lies in a page that
  // has never been written, and so reads as zero.
  bool zero(const void* at, std::size_t bytes) const;

 private:
  std::uintptr_t first_page_ = 0;
  std::uintptr_t page_bytes_ = 4096;
  std::vector<bool> unwritten_;  // one a page from first_page_
};

}  // namespace ostrel
