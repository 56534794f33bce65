// The fuzz input as a file: the readers under test take file names.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace ostrel::fuzz {

// A file of this process in the temporary folder holding the given bytes.
inline std::filesystem::path input_file(const std::uint8_t* data, std::size_t size,
                                        const char* name = "input") {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ostrel_fuzz." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / name;
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(file, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(file);
  return path;
}

}  // namespace ostrel::fuzz
