/*
 * Exercises quick_sort_array and binary_search_array on vectors of texts, doubles and ints.
 * reference_sort recurses over sorting_detail::partition, and its output is the order that the
 * tested sort must reproduce exactly, including where elements that compare equal end up. The sort
 * tests cover partial ranges, one-element and empty ranges, and indices clamped to the array. They
 * also run million-element ordered, reversed, stepped, constant and random inputs, which must
 * finish. The search tests vary the direction argument, the first/last window, and the flags for
 * case-sensitive and prefix matching of texts.
 */
#include "common/sorting.h"

#include <algorithm>
#include <random>

#include "support/test_support.h"

namespace ostrel {
namespace {

using Texts = std::vector<std::string>;

// The classic algorithm, recursing as it stands: the order the sort must reproduce.
template <class T>
void reference_sort(std::vector<T>& a, int lo, int hi) {
  // Ranges of zero or one element are already in place. This also ends the recursion when p - 1
  // falls below lo or p + 1 rises above hi.
  if (lo >= hi) return;
  // p is the pivot's final index; the two calls below sort the sides of it and leave the pivot
  // itself where it is.
  const int p = sorting_detail::partition(a, lo, hi);
  reference_sort(a, lo, p - 1);
  reference_sort(a, p + 1, hi);
}

TEST(QuickSort, SortsNumbersAndTextsWithoutLetterCase) {
  Texts texts{"b", "A", "c"};
  quick_sort_array(texts, 0, 2);
  EXPECT_EQ(texts, (Texts{"A", "b", "c"}));
  std::vector<double> numbers{3, 1, 2};
  quick_sort_array(numbers, 0, 2);
  EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3}));
  std::vector<int> part{5, 4, 3, 2, 1};
  // Only indices 1 to 3 are sorted: 4, 3, 2 become 2, 3, 4, and the 5 and 1 at the ends are not
  // moved.
  quick_sort_array(part, 1, 3);
  EXPECT_EQ(part, (std::vector<int>{5, 2, 3, 4, 1}));
  quick_sort_array(part, 2, 2);
  EXPECT_EQ(part, (std::vector<int>{5, 2, 3, 4, 1}));
  std::vector<int> empty;
  // An empty array with hi -1 must return without touching any element.
  quick_sort_array(empty, 0, -1);
  quick_sort_array(part, -3, 99);  // indices brought inside the array
  EXPECT_EQ(part, (std::vector<int>{1, 2, 3, 4, 5}));
}

// The letters include "a"/"A" and "b"/"B", pairs that the comparer may order alike. The result is
// checked against reference_sort element by element, so any change to the partition step or the
// recursion order shows up as a mismatch.
TEST(QuickSort, LeavesEqualElementsInTheClassicOrder) {
  // A fixed seed makes every round reproducible, and the assertion message names the failing
  // round.
  std::mt19937 random(7);
  const Texts letters{"a", "A", "b", "B", "c"};
  const auto before = [](const std::string& x, const std::string& y) {
    return sorting_detail::less(x, y);
  };
  // Runs 400 rounds of 1 to 40 letters. Rounds with round % 4 == 1 start sorted, rounds with round
  // % 4 == 2 start sorted backwards (stable_sort through reverse iterators), and the rest start
  // random.
  for (int round = 0; round < 400; ++round) {
    Texts texts(1 + random() % 40);
    for (auto& t : texts) t = letters[random() % letters.size()];
    if (round % 4 == 1) std::stable_sort(texts.begin(), texts.end(), before);
    if (round % 4 == 2) std::stable_sort(texts.rbegin(), texts.rend(), before);
    Texts expected = texts;
    // expected is a copy, so both sorts start from the same arrangement.
    reference_sort(expected, 0, static_cast<int>(expected.size()) - 1);
    quick_sort_array(texts, 0, static_cast<int>(texts.size()) - 1);
    ASSERT_EQ(texts, expected) << "round " << round;
  }
}

// A million already ordered, reversed, stepped or all-equal values are the inputs on which a
// poorly chosen pivot gives quadratic time and recursion as deep as the array. Finishing the test
// at all is part of what it checks.
TEST(QuickSort, TakesLargeOrderedInputsQuicklyAndWithoutDeepRecursion) {
  constexpr int kSize = 1'000'000;
  std::vector<double> ascending(kSize), descending(kSize), steps(kSize);
  for (int i = 0; i < kSize; ++i) {
    ascending[i] = i;
    descending[i] = kSize - i;
    steps[i] = i / 3;  // in order, with runs of equal values
  }
  const auto sorted_steps = steps;
  quick_sort_array(ascending, 0, kSize - 1);
  quick_sort_array(descending, 0, kSize - 1);
  quick_sort_array(steps, 0, kSize - 1);
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
  EXPECT_TRUE(std::is_sorted(descending.begin(), descending.end()));
  // steps is already sorted, so the sort must give back exactly the copy taken before it.
  EXPECT_EQ(steps, sorted_steps);

  // Here only finishing matters: every value is equal, so any order is sorted.
  std::vector<double> all_equal(kSize, 1.5);
  quick_sort_array(all_equal, 0, kSize - 1);
  std::mt19937 random(3);
  std::vector<double> shuffled(kSize);
  // Values lie in 0 to 999, so each value repeats about a thousand times.
  for (auto& v : shuffled) v = random() % 1000;
  quick_sort_array(shuffled, 0, kSize - 1);
  EXPECT_TRUE(std::is_sorted(shuffled.begin(), shuffled.end()));
}

// As these calls use it, the third argument is 1 for an ascending array and -1 for a descending
// one. A window of -1, -1 searches the whole array. A miss returns -1.
TEST(BinarySearch, FindsElementsIncludingTheLast) {
  std::vector<int> ascending{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int v = 1; v <= 10; ++v) EXPECT_EQ(binary_search_array(ascending, v, 1, -1, -1), v - 1) << v;
  EXPECT_EQ(binary_search_array(ascending, 11, 1, -1, -1), -1);
  EXPECT_EQ(binary_search_array(ascending, 0, 1, -1, -1), -1);
  // Value 5 is at index 4, before the window of indices 5 to 9, so it is not found.
  EXPECT_EQ(binary_search_array(ascending, 5, 1, 5, 9), -1);  // outside the window
  // Value 7 is at index 6. That index is found although last (2) is below first (5).
  EXPECT_EQ(binary_search_array(ascending, 7, 1, 5, 2),
            6);  // last below first: the whole upper part
  std::vector<int> descending{10, 8, 6, 4, 2};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(binary_search_array(descending, descending[i], -1, 0, 4), i);
  EXPECT_EQ(binary_search_array(descending, 5, -1, 0, 4), -1);
  // An empty array gives -1, and a single element matching the value gives index 0.
  EXPECT_EQ(binary_search_array(std::vector<int>{}, 1, 1, -1, -1), -1);
  EXPECT_EQ(binary_search_array(std::vector<int>{4}, 4, 1, -1, -1), 0);
}

TEST(BinarySearch, ComparesTextsWithOrWithoutCaseAndByPrefix) {
  const Texts texts{"abc", "def", "ghi", "xyz"};
  // By default texts match without regard to letter case, so "ABC" finds "abc" at index 0.
  EXPECT_EQ(binary_search_array(texts, std::string_view("ABC"), 1, -1, -1), 0);
  // A sixth argument of true makes case count, so "ABC" no longer matches "abc".
  EXPECT_EQ(binary_search_array(texts, std::string_view("ABC"), 1, -1, -1, true), -1);
  // A seventh argument of true matches by prefix. "GH" still finds "ghi" because case is ignored.
  EXPECT_EQ(binary_search_array(texts, std::string_view("ab"), 1, -1, -1, false, true), 0);
  EXPECT_EQ(binary_search_array(texts, std::string_view("GH"), 1, -1, -1, false, true), 2);
  EXPECT_EQ(binary_search_array(texts, std::string_view("xyz"), 1, -1, -1), 3);
  EXPECT_EQ(binary_search_array(texts, std::string_view("zzz"), 1, -1, -1), -1);
}

}  // namespace
}  // namespace ostrel
