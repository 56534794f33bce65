// The references that the model benchmarks print beside their figures: the plainest loops
// that write and read the same values, a std::to_chars or std::from_chars a value through
// a block of a megabyte or four, with no checks and no rounding rules of ours.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::bench {

// Writes each value as " " + to_chars(value, scientific, 5) + line_end to the file;
// returns the wall seconds.
double plain_write(const std::filesystem::path& path, std::span<const float> values,
                   const std::string& line_end);

// Reads `count` blank-separated values of the file with from_chars into `values`, made
// anew for them as a reader makes its model (as many as the file holds); returns the wall
// seconds. With `fresh` false the values of an earlier read are filled again instead.
double plain_read(const std::filesystem::path& path, std::size_t count, std::vector<float>& values,
                  bool fresh = true);

// Returns the least wall seconds of `runs` runs of the work.
double best_of(int runs, const std::function<double()>& work);

// Returns the seconds that the work takes.
double seconds_of(const std::function<void()>& work);

// Returns the load averages of the machine, "1.00 1.00 1.00".
std::string load_text();

}  // namespace ostrel::bench
