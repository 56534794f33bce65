// An in-place quicksort and a binary search over arrays of numbers or texts. Texts sort
// and search without regard to letter case unless asked.
//
// The sort partitions around the first element of each range, so elements that compare
// equal (texts differing only in letter case) end in the same order as that classic
// algorithm leaves them. It never recurses deeper than log2 of the range, and it takes
// ranges that are already in order (or in strictly descending order) in linear time with
// the very same result.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {

namespace sorting_detail {
// Returns a negative, zero or positive number as a is below, equal to or above b, with
// ASCII letters compared in upper case.
int compare_upper(std::string_view a, std::string_view b);

template <class T>
bool less(const T& a, const T& b) {
  return a < b;
}
inline bool less(const std::string& a, const std::string& b) { return compare_upper(a, b) < 0; }

template <class T>
int partition(std::vector<T>& a, int lo, int hi) {
  const T pivot = a[lo];
  int i = lo, j = hi + 1;
  for (;;) {
    do ++i;
    while (i < hi && less(a[i], pivot));
    do --j;
    while (j > lo && less(pivot, a[j]));
    if (i >= j) break;
    std::swap(a[i], a[j]);
  }
  std::swap(a[lo], a[j]);
  return j;
}

template <class T>
bool in_order(const std::vector<T>& a, int lo, int hi) {
  for (int k = lo; k < hi; ++k)
    if (less(a[k + 1], a[k])) return false;
  return true;
}

template <class T>
bool strictly_descending(const std::vector<T>& a, int lo, int hi) {
  for (int k = lo; k < hi; ++k)
    if (!less(a[k + 1], a[k])) return false;
  return true;
}

template <class T>
void sort_range(std::vector<T>& a, int lo, int hi) {
  while (lo < hi) {
    // Distinct elements have one sorted order: a descending range is simply reversed.
    if (strictly_descending(a, lo, hi)) {
      std::reverse(a.begin() + lo, a.begin() + hi + 1);
      return;
    }
    // A range in order is only rearranged within its runs of equal elements, each run
    // exactly as if it were sorted alone; partitioning it as it stands would be quadratic.
    if (in_order(a, lo, hi) && less(a[lo], a[hi])) {
      for (int start = lo; start < hi;) {
        int end = start;
        while (end < hi && !less(a[end], a[end + 1])) ++end;
        sort_range(a, start, end);
        start = end + 1;
      }
      return;
    }
    const int p = partition(a, lo, hi);
    if (p - lo < hi - p) {
      sort_range(a, lo, p - 1);
      lo = p + 1;
    } else {
      sort_range(a, p + 1, hi);
      hi = p - 1;
    }
  }
}

template <class T>
bool equal(const T& a, const T& b, bool) {
  return a == b;
}
bool equal(const std::string& element, std::string_view key, bool case_sensitive);
bool starts_with(const std::string& element, std::string_view key, bool case_sensitive);

template <class T, class K>
bool above(const T& element, const K& key, bool) {
  return key < element;
}
template <class T, class K>
bool below(const T& element, const K& key, bool) {
  return element < key;
}
bool above(const std::string& element, std::string_view key, bool case_sensitive);
bool below(const std::string& element, std::string_view key, bool case_sensitive);
}  // namespace sorting_detail

// Sorts the elements from index first to index last, both included, in ascending order;
// indices outside the array are brought inside it.
template <class T>
void quick_sort_array(std::vector<T>& array, int first, int last) {
  if (array.empty()) return;
  if (first < 0) first = 0;
  if (last >= static_cast<int>(array.size())) last = static_cast<int>(array.size()) - 1;
  sorting_detail::sort_range(array, first, last);
}

// Returns the index of an element equal to the key between first and last (a first below 0
// means the first element, a last below 0 or below first the last element), or -1.
// The array is ascending, or descending when the order is below 0. Texts compare in upper
// case unless case_sensitive is set; with `prefix`, an element matches when it begins with
// the key.
template <class T, class K>
int binary_search_array(const std::vector<T>& array, const K& key, int order, int first, int last,
                        bool case_sensitive = false, bool prefix = false) {
  using namespace sorting_detail;
  const int size = static_cast<int>(array.size());
  if (size == 0) return -1;
  if (first < 0) first = 0;
  if (last < 0 || last < first || last >= size) last = size - 1;
  if (first > last) return -1;
  for (;;) {
    const int mid = first + (last - first) / 2;
    bool match;
    if constexpr (std::is_same_v<T, std::string>) {
      match = prefix ? starts_with(array[mid], key, case_sensitive)
                     : equal(array[mid], key, case_sensitive);
    } else {
      match = equal(array[mid], static_cast<T>(key), case_sensitive);
    }
    if (match) return mid;
    if (last == first + 1) {
      first = last;
      continue;
    }
    if (first == mid) return -1;
    const bool go_down =
        order < 0 ? below(array[mid], key, case_sensitive) : above(array[mid], key, case_sensitive);
    if (go_down)
      last = mid;
    else
      first = mid;
  }
}

}  // namespace ostrel
