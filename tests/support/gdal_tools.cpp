/*
 * Finds GDAL's command-line tools on the PATH, runs them through run_program, and turns a nonzero
 * exit into a test failure that lets the test go on. gdal_info reads gdalinfo's JSON by pulling
 * out two arrays by key, with no full JSON parse. write_gdal_grid writes a raw ENVI pair named
 * twin_source into the target folder, converts it with gdal_translate and then deletes it. The
 * folder must therefore be writable and must hold no other file of that name.
 */
#include "support/gdal_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "support/test_support.h"

namespace ostrel::test {

namespace fs = std::filesystem;

namespace {

// Splits PATH at each ':' and returns the first regular file named `tool`. When PATH is unset,
// only /usr/bin is searched. When nothing is found, /usr/bin/tool is returned anyway, so a missing
// tool shows up as a program that cannot be started.
fs::path on_path(std::string_view tool) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/bin";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const fs::path candidate = fs::path(std::string(folders.substr(0, colon))) / std::string(tool);
    std::error_code ignored;
    if (fs::is_regular_file(candidate, ignored)) return candidate;
    folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
  }
  return fs::path("/usr/bin") / std::string(tool);
}

// The numbers of the JSON array that follows "key": in the text.
std::vector<double> json_array(std::string_view text, std::string_view key) {
  std::vector<double> values;
  // Only the first occurrence of the quoted key counts, together with the first '[' and the first
  // ']' after it. For `"size": [100, 80]` this yields {100, 80}.
  const std::size_t at = text.find("\"" + std::string(key) + "\"");
  if (at == std::string_view::npos) return values;
  // A ']' that comes before the '[' means the key's value is not an array, so nothing is returned.
  const std::size_t open = text.find('[', at), close = text.find(']', at);
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return values;
  const char* p = text.data() + open + 1;
  const char* end = text.data() + close;
  while (p < end) {
    while (p < end && (*p == ' ' || *p == ',' || *p == '\n' || *p == '\r')) ++p;
    if (p >= end) break;
    double v = 0;
    const auto [next, error] = std::from_chars(p, end, v);
    // Reading stops at the first text that is not a number, and the numbers gathered so far are
    // returned.
    if (error != std::errc{}) break;
    values.push_back(v);
    p = next;
  }
  return values;
}

}  // namespace

void run_gdal(std::string_view tool, const std::vector<std::string>& arguments,
              const fs::path& folder) {
  const ProgramResult result = run_program(on_path(tool), arguments, {}, folder);
  EXPECT_EQ(result.exit_code, 0) << tool << ": " << result.err << result.out;
}

GdalInfo gdal_info(const fs::path& file) {
  const ProgramResult result = run_program(on_path("gdalinfo"), {"-json", file.string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  GdalInfo info;
  const std::vector<double> size = json_array(result.out, "size");
  // Columns and rows stay 0 unless exactly two numbers were read, and int() truncates each value.
  if (size.size() == 2) info.columns = int(size[0]), info.rows = int(size[1]);
  const std::vector<double> transform = json_array(result.out, "geoTransform");
  // The geotransform counts only with all six numbers, and has_transform tells the caller whether
  // it was found.
  if (transform.size() == 6) {
    std::copy(transform.begin(), transform.end(), info.transform.begin());
    info.has_transform = true;
  }
  return info;
}

namespace {

// to_chars writes the shortest text that reads back to the same double, so the header reproduces
// each coordinate exactly.
std::string exact_text(double v) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

}  // namespace

void write_gdal_grid(const fs::path& folder, const std::string& name, const std::string& format,
                     int columns, int rows, double x0, double y0, double dx, double dy,
                     const std::vector<float>& values, float null,
                     const std::vector<std::string>& extra) {
  // ASSERT_EQ returns from this function on a mismatch, so no file is written for a wrong number
  // of values.
  ASSERT_EQ(values.size(), std::size_t(columns) * std::size_t(rows));
  std::string raw;
  // The values arrive south row first, so the rows are copied in reverse. Each float's in-memory
  // bytes go out as they are, 4 per value, and the header declares byte order 0.
  for (int r = rows - 1; r >= 0; --r)  // ENVI stores the north row first
    raw.append(reinterpret_cast<const char*>(values.data() + std::size_t(r) * columns),
               std::size_t(columns) * 4);
  write_file(folder / "twin_source.bin", raw);
  // ENVI's reference pixel (1, 1) is the outer corner of the top-left pixel, while nodes are pixel
  // centres. So x shifts by -dx/2, and the top edge lies at y0 + (rows - 0.5)·dy. For rows = 3, y0
  // = 10 and dy = 2, the top node is at 14 and its edge at 15.
  write_file(folder / "twin_source.hdr",
             "ENVI\nsamples = " + std::to_string(columns) + "\nlines = " + std::to_string(rows) +
                 "\nbands = 1\nheader offset = 0\nfile type = ENVI Standard\ndata type = 4\n"
                 "interleave = bsq\nbyte order = 0\ndata ignore value = " +
                 exact_text(null) + "\nmap info = {Arbitrary, 1, 1, " + exact_text(x0 - dx / 2) +
                 ", " + exact_text(y0 + (rows - 0.5) * dy) + ", " + exact_text(dx) + ", " +
                 exact_text(dy) + "}\n");
  // The extra arguments go before the source and the output name, so gdal_translate reads them as
  // options.
  std::vector<std::string> arguments = {"-q", "-of", format};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back("twin_source.bin");
  arguments.push_back(name);
  run_gdal("gdal_translate", arguments, folder);
  // Also removes the .aux.xml file that GDAL may write beside the source.
  for (const char* leftover : {"twin_source.bin", "twin_source.hdr", "twin_source.bin.aux.xml"})
    fs::remove(folder / leftover);
}

}  // namespace ostrel::test
