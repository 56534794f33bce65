// Runs a fuzz target over its corpus without libFuzzer: every file of the folders (or the
// files) named on the command line is fed once to LLVMFuzzerTestOneInput, in name order.
// A target reports a fault by crashing; the input that did it is named on standard error.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/private_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The input under way, for the crash handler (which may only call async-signal-safe code).
char current_input[4096];

void name_failed_input(int signal_number) {
  constexpr char lead[] = "fuzz input that failed: ";
  [[maybe_unused]] auto written = ::write(2, lead, sizeof lead - 1);
  written = ::write(2, current_input, ::strlen(current_input));
  written = ::write(2, "\n", 1);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

std::vector<fs::path> corpus_files(int argc, char** argv) {
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path given = argv[i];
    if (fs::is_directory(given)) {
      std::vector<fs::path> folder;
      for (const auto& entry : fs::directory_iterator(given))
        if (entry.is_regular_file()) folder.push_back(entry.path());
      if (folder.empty()) {
        std::fprintf(stderr, "corpus folder '%s' holds no input\n", given.c_str());
        std::exit(1);
      }
      std::sort(folder.begin(), folder.end());
      files.insert(files.end(), folder.begin(), folder.end());
    } else if (fs::is_regular_file(given)) {
      files.push_back(given);
    } else {
      std::fprintf(stderr, "no corpus file or folder '%s'\n", given.c_str());
      std::exit(1);
    }
  }
  return files;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) {
    std::fprintf(stderr, "cannot read corpus file '%s'\n", path.c_str());
    std::exit(1);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
    return 2;
  }
  // Read the corpus before the private world moves TMPDIR and HOME.
  std::vector<std::pair<fs::path, std::string>> inputs;
  for (const fs::path& file : corpus_files(argc, argv)) inputs.emplace_back(file, read_bytes(file));
  for (const int signal_number : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP})
    ::signal(signal_number, name_failed_input);

  const ostrel::test::PrivateEnvironment environment;
  for (const auto& [file, bytes] : inputs) {
    std::snprintf(current_input, sizeof current_input, "%s", file.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  return 0;
}
