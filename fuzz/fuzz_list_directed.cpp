// List-directed reading: the first byte chooses the sequence of reads.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fortio/list_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The readers see the bytes after the selector byte.
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  ostrel::fortio::BufferLines lines(text);
  ostrel::fortio::ListReader reader(lines);
  unsigned choice = data[0];
  // Up to 16 reads are made. With a first byte of 0, choice runs 0, 1, 6, 31, which alternates
  // array-of-float and array-of-double reads.
  for (int step = 0; step < 16; ++step, choice = choice * 5 + 1) {
    try {
      switch (choice % 6) {
        case 0: {
          std::array<float, 3> values{};
          reader.read(std::span<float>(values));
          break;
        }
        case 1: {
          std::array<double, 2> values{};
          reader.read(std::span<double>(values));
          break;
        }
        case 2: {
          std::array<std::int32_t, 4> values{};
          reader.read(std::span<std::int32_t>(values));
          break;
        }
        case 3: {
          float a = 0, b = 0;
          std::int32_t flag = 0;
          reader.read_mixed(a, b, flag);
          break;
        }
        case 4: {
          std::vector<float> values;
          // The count, choice % 64, ranges from 0 to 63 values.
          reader.read(values, choice % 64);
          break;
        }
        case 5:
          // The run ends once there is no line left to read.
          if (!reader.read_line()) return 0;
          break;
      }
    } catch (const ostrel::fortio::ReadError&) {  // the next read starts on a fresh line
    }
  }
  double value = 0;
  // Up to the first 20 bytes of the text are read as a single column value.
  ostrel::fortio::read_column(text.substr(0, 20), value);
  return 0;
}
