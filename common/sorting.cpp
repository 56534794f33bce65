/*
 * Compares texts for the sort and the binary search, either byte for byte or with ASCII letters
 * folded to upper case. Bytes are compared as unsigned values, so bytes above 127 sort after every
 * ASCII character.
 */
#include "common/sorting.h"

#include "common/text_helpers.h"

namespace ostrel::sorting_detail {
namespace {
unsigned char upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Only a to z are folded; every other byte, UTF-8 bytes included, keeps its value.
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

int compare(std::string_view a, std::string_view b, bool case_sensitive) {
  if (case_sensitive) return a.compare(b);
  return compare_upper(a, b);
}
}  // namespace

int compare_upper(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = upper(a[i]), y = upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal common parts, the shorter text comes first: "AB" is below "abc".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool equal(const std::string& element, std::string_view key, bool case_sensitive) {
  return compare(element, key, case_sensitive) == 0;
}

bool starts_with(const std::string& element, std::string_view key, bool case_sensitive) {
  // The size is checked first, so substr never cuts a key longer than the element and such an
  // element never matches.
  return element.size() >= key.size() &&
         compare(std::string_view(element).substr(0, key.size()), key, case_sensitive) == 0;
}

bool above(const std::string& element, std::string_view key, bool case_sensitive) {
  return compare(element, key, case_sensitive) > 0;
}

bool below(const std::string& element, std::string_view key, bool case_sensitive) {
  return compare(element, key, case_sensitive) < 0;
}

}  // namespace ostrel::sorting_detail
