#include "inversion_fixture.h"

namespace ostrel::test {

InversionFixture::InversionFixture() {
  for (const char* name : kFixtureFiles)
    std::filesystem::copy_file(data_path("utilities") / name, folder_ / name);
}

ProgramResult InversionFixture::run(std::string_view program, const std::vector<std::string>& arguments,
                                    std::string_view standard_input, std::string_view where) const {
  const auto folder = where.empty() ? folder_.path() : folder_ / where;
  return run_program(program_path(program), arguments, standard_input, folder);
}

std::string expected(std::string_view name) {
  return read_file(data_path("utilities/expected") / name);
}

}  // namespace ostrel::test
