#include "common/unwritten_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

namespace ostrel {

namespace {

// An open file descriptor, closed on every way out.
class descriptor {
 public:
  explicit descriptor(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
  ~descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Returns true when [first, last) is covered by private mappings of no file (the heap or
// anonymous memory), after /proc/self/maps: only there does an untouched page read as
// zeros. Lines read "start-end perms offset device inode [name]".
bool private_anonymous(std::uintptr_t first, std::uintptr_t last) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::uintptr_t covered = first;
  while (covered < last && std::getline(maps, line)) {
    const char* p = line.data();
    const char* end = p + line.size();
    std::uintptr_t start = 0, stop = 0;
    auto r = std::from_chars(p, end, start, 16);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-') return false;
    r = std::from_chars(r.ptr + 1, end, stop, 16);
    if (r.ec != std::errc()) return false;
    if (stop <= covered) continue;
    if (start > covered) return false;  // a gap
    std::string_view rest(r.ptr, static_cast<std::size_t>(end - r.ptr));
    std::string_view fields[5];
    for (std::string_view& field : fields) {
      rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
      const std::size_t blank = std::min(rest.find(' '), rest.size());
      field = rest.substr(0, blank);
      rest.remove_prefix(blank);
    }
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    const std::string_view perms = fields[0], inode = fields[3], name = rest;
    if (perms.size() < 4 || perms[3] != 'p' || inode != "0" || !(name.empty() || name == "[heap]"))
      return false;
    covered = stop;
  }
  return covered >= last;
}

}  // namespace

unwritten_pages::unwritten_pages(const void* data, std::size_t bytes) {
  if (data == nullptr || bytes == 0) return;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  page_bytes_ = static_cast<std::uintptr_t>(page);
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  first_page_ = begin / page_bytes_;
  const std::uintptr_t last_page = (begin + bytes - 1) / page_bytes_ + 1;
  if (!private_anonymous(first_page_ * page_bytes_, last_page * page_bytes_)) return;
  // One 64-bit entry a page: bit 63 present, bit 62 swapped out; neither means the page
  // has never been given out (or was given back, which reads as zeros too).
  const descriptor pagemap("/proc/self/pagemap");
  if (pagemap.get() < 0) return;
  std::vector<bool> unwritten(last_page - first_page_);
  std::vector<std::uint64_t> entries(4096);
  for (std::uintptr_t at = first_page_; at < last_page;) {
    const std::size_t count = std::min<std::uintptr_t>(entries.size(), last_page - at);
    const ssize_t got = ::pread(pagemap.get(), entries.data(), count * sizeof(std::uint64_t),
                                static_cast<off_t>(at * sizeof(std::uint64_t)));
    if (got <= 0 || got % sizeof(std::uint64_t) != 0) return;
    const std::size_t read = static_cast<std::size_t>(got) / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < read; ++i)
      unwritten[at - first_page_ + i] = (entries[i] >> 62) == 0;
    at += read;
  }
  unwritten_ = std::move(unwritten);
}

bool unwritten_pages::zero(const void* at, std::size_t bytes) const {
  if (unwritten_.empty() || bytes == 0) return false;
  const auto begin = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t first = begin / page_bytes_, last = (begin + bytes - 1) / page_bytes_;
  if (first < first_page_ || last - first_page_ >= unwritten_.size()) return false;
  for (std::uintptr_t page = first; page <= last; ++page)
    if (!unwritten_[page - first_page_]) return false;
  return true;
}

}  // namespace ostrel
