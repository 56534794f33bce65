// kestrel_create run as a process on the two example definitions.
#include <set>

#include "support/test_support.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

const fs::path examples = OSTREL_EXAMPLES_DIR;

std::set<std::string> file_names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(KestrelCreate, WritesTheMagneticExample) {
  ScratchFolder scratch;
  const auto result = run_program(
      program_path("kestrel_create"),
      {(examples / "magnetic" / "ridge_mag.inp").string(), "runs", "ridge"}, {}, scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Checking inversion definitions\n"), std::string::npos);
  EXPECT_TRUE(result.out.ends_with("Inversion processing complete\nOutput complete\n"))
      << result.out;

  const fs::path folder = scratch / "runs" / "ridge";
  EXPECT_EQ(
      file_names(folder),
      (std::set<std::string>{"mag.obs", "mag_weights.inp", "magsen3d.inp", "maginv3d.inp", "mesh",
                             "model.sus", "ridge.inp", "run_inversion.bat", "run_magerror.bat",
                             "run_maginv3d.bat", "run_magsen3d.bat", "topo.dat"}));
  EXPECT_EQ(read_file(folder / "run_inversion.bat"),
            "pfweight mag_weights.inp 2\r\nmagsen3d magsen3d.inp 2\r\nmaginv3d maginv3d.inp 2\r\n");
  EXPECT_TRUE(read_file(folder / "mesh").starts_with("26 26 13\r\n"));
  EXPECT_TRUE(read_file(folder / "mag.obs")
                  .starts_with("65.00 12.00 55000.00\r\n65.00 12.00 1\r\n 100\r\n"));
  EXPECT_TRUE(read_file(folder / "topo.dat").starts_with(" 676 \r\n"));
  EXPECT_TRUE(fs::exists(scratch / "runs" / "inversion.inp"));
}

TEST(KestrelCreate, WritesTheGravityExampleAndAVariationOfIt) {
  ScratchFolder scratch;
  const std::string definition = (examples / "gravity" / "ridge_grav.inp").string();
  auto result = run_program(program_path("kestrel_create"), {definition, "runs", "ridge"}, {},
                            scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  const fs::path folder = scratch / "runs" / "ridge";
  EXPECT_TRUE(fs::exists(folder / "gzinv3d.inp"));
  EXPECT_TRUE(fs::exists(folder / "model.den"));
  EXPECT_TRUE(read_file(folder / "grav.obs").starts_with(" 100\r\n"));

  // A variation lives in a folder of the inversion it varies.
  result = run_program(program_path("kestrel_create"), {definition, "runs/ridge", "alpha", "2"}, {},
                       scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(
      file_names(folder / "alpha"),
      (std::set<std::string>{"alpha.inp", "gzinv3d.inp", "run_gzinv3d.bat", "run_magerror.bat"}));
  EXPECT_EQ(read_file(folder / "alpha" / "run_magerror.bat"),
            "plover ..\\grav.obs gzinv3d.pre error.dat ..\\mesh\r\n");
}

TEST(KestrelCreate, PrintsTheRefusalAndFailsOnABadDefinition) {
  ScratchFolder scratch;
  write_file(scratch / "empty.inp", "Version 3.0\r\n");
  auto result =
      run_program(program_path("kestrel_create"), {"empty.inp", "runs", "x"}, {}, scratch.path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "The specified file was empty\n");

  result = run_program(program_path("kestrel_create"), {"empty.inp", "runs"}, {}, scratch.path());
  EXPECT_EQ(result.exit_code, 2);
}

}  // namespace
}  // namespace ostrel::test
