// Avocet's setup file: every record read, echoed to the log and checked.
#include <cstdint>
#include <sstream>
#include <string_view>

#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "fortio/list_reader.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The log is opened on an empty file named setup.log beside the other inputs.
  const auto log_file = ostrel::fuzz::input_file(data, 0, "setup.log");
  std::ostringstream console;
  // Records echoed to the log land in this in-memory stream.
  ostrel::avocet::RunLog log(console);
  log.open(log_file);
  ostrel::avocet::Setup setup;
  // Stop and ReadError are the expected ways out of a refused setup file; any other exception
  // leaves the function and reaches the fuzzer.
  try {
    ostrel::avocet::read_setup(std::string_view(reinterpret_cast<const char*>(data), size), setup,
                               log);
  } catch (const ostrel::avocet::Stop&) {
  } catch (const ostrel::fortio::ReadError&) {
  }
  // The log is closed whether reading finished or threw.
  log.close();
  return 0;
}
