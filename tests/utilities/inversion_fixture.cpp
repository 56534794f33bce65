/*
 * Gives each test its own scratch copy of the fixture files, runs the built programs inside it,
 * and compares the folder against a remembered listing to find writes, changes and removals. The
 * listing is taken on construction, so a test that adds or edits files before the run under test
 * must call snapshot() again before expect_unchanged().
 */
#include "inversion_fixture.h"

namespace ostrel::test {

InversionFixture::InversionFixture() {
  for (const char* name : kFixtureFiles)
    std::filesystem::copy_file(data_path("utilities") / name, folder_ / name);
  snapshot();
}

std::map<std::string, std::string> InversionFixture::listing() const {
  std::map<std::string, std::string> files;
  // Recursive, so files in sub-folders such as a tile folder are listed under paths relative to
  // the scratch folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
    const std::string name = std::filesystem::relative(entry.path(), folder_.path()).string();
    // Folders get a marker value instead of bytes, so a new empty folder still shows up as
    // written.
    files[name] = entry.is_regular_file() ? read_file(entry.path()) : std::string("<folder>");
  }
  return files;
}

void InversionFixture::snapshot() { snapshot_ = listing(); }

void InversionFixture::expect_unchanged() const {
  const auto now = listing();
  // The first pass finds entries that are new or whose bytes differ; the second pass finds entries
  // that have disappeared.
  for (const auto& [name, bytes] : now) {
    const auto before = snapshot_.find(name);
    if (before == snapshot_.end())
      ADD_FAILURE() << "'" << name << "' was written";
    else
      EXPECT_EQ(bytes, before->second) << "'" << name << "' was changed";
  }
  for (const auto& [name, bytes] : snapshot_)
    if (!now.contains(name)) ADD_FAILURE() << "'" << name << "' was removed";
}

ProgramResult InversionFixture::run(std::string_view program,
                                    const std::vector<std::string>& arguments,
                                    std::string_view standard_input, std::string_view where) const {
  // An empty `where` runs in the scratch folder itself; otherwise it runs in that sub-folder,
  // which must already exist.
  const auto folder = where.empty() ? folder_.path() : folder_ / where;
  return run_program(program_path(program), arguments, standard_input, folder);
}

void expect_stopped(const ProgramResult& result, std::string_view last_line) {
  EXPECT_EQ(result.exit_code, 1) << last_line;
  // Only the final line of standard output is checked. The error output is added to the failure
  // message to help diagnose a failed check.
  EXPECT_TRUE(result.out.ends_with(std::string(last_line) + "\n"))
      << "expected the last line '" << last_line << "' in\n"
      << result.out << result.err;
}

std::string expected(std::string_view name) {
  return read_file(data_path("utilities/expected") / name);
}

}  // namespace ostrel::test
