// Text inputs saved by editors that begin them with a UTF-8 byte-order mark: every utility
// reads them as it reads the same files without one, and writes no mark into its outputs.
#include <string>
#include <vector>

#include "inversion_fixture.h"

using namespace ostrel::test;

namespace {

// The three bytes of the UTF-8 byte-order mark.
constexpr std::string_view kMark = "\xEF\xBB\xBF";

TEST(TextInputs, AByteOrderMarkIsNoPartOfTheText) {
  // Dunlin's parameter file: the input folder, its four files, the x and y limits and the output
  // folder.
  const std::string subset = "inv\nmesh\nmodel.sus\ntopo.dat\nmag.obs\n1100 1300\n2000,2120\ncut\n";
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    std::string answers;  // standard input
    // Each output is appended, under its name, to one text per run, so the two runs compare as
    // wholes.
    std::vector<std::string> outputs;
  } runs[] = {
      {"sparrow", {"mesh", "model.sus", "out.sus", "4", "5", "1", "2", "1", "2"}, "", {"out.sus"}},
      {"sparrow", {}, "mesh\nmodel.sus\nout.sus\n4 5\n1 2\n1 2\n", {"out.sus"}},
      {"linnet",
       {"mesh", "model.sus", "out.sus", "1160", "1210", "2045", "2070", "480", "495"},
       "",
       {"out.sus"}},
      {"petrel",
       {"mesh", "model.sus", "mag.obs", "topo.dat", "t1", "2", "4", "2", "3", "1", "2"},
       "",
       {"t1/mesh", "t1/model.sus", "t1/mag.obs", "t1/topo.dat"}},
      {"dunlin",
       {"subset.inp"},
       "",
       {"cut/mesh", "cut/model.sus", "cut/mag.obs", "cut/topo.dat", "cut/magsen3d.inp",
        "cut/maginv3d.inp"}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.program) + (run.answers.empty() ? "" : " answering"));
    // Indexed by the bool `marked`: [0] holds the run without the mark, [1] the run with it.
    std::string outputs[2];
    for (const bool marked : {false, true}) {
      InversionFixture inversion;
      std::filesystem::create_directory(inversion / "inv");
      // Every fixture input is rewritten in place and copied to "inv", with the mark prefixed only
      // on the marked pass.
      for (const char* name :
           {"mesh", "model.sus", "mag.obs", "topo.dat", "magsen3d.inp", "maginv3d.inp"}) {
        const std::string text = inversion.file(name);
        write_file(inversion / name, marked ? std::string(kMark) + text : text);
        write_file(inversion / "inv" / name, marked ? std::string(kMark) + text : text);
      }
      write_file(inversion / "subset.inp", marked ? std::string(kMark) + subset : subset);
      // Answers get the mark only when there are answers to send, so a run driven by arguments
      // alone gets empty input.
      const std::string answers =
          run.answers.empty() || !marked ? run.answers : std::string(kMark) + run.answers;
      const ProgramResult result = inversion.run(run.program, run.arguments, answers);
      ASSERT_EQ(result.exit_code, 0) << marked << result.out << result.err;
      for (const auto& name : run.outputs) outputs[marked] += name + ":\n" + inversion.file(name);
    }
    // The marked run must write exactly the bytes of the unmarked one, and no output may contain
    // the mark.
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[1].find(kMark), std::string::npos);
  }
}

}  // namespace
