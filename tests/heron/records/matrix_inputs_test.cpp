// The record of what a matrix was made from: which files the cluster input names, what
// counts as a change, the record's form, the judgement of matrix files by their records and
// the ending that sets a result aside without writing over an earlier one.
#include "heron/records/matrix_inputs.h"

#include <gtest/gtest.h>

#include <map>

#include "fileio/file_digest.h"
#include "support/test_support.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

namespace fs = std::filesystem;
using Kind = MatrixInput::Kind;

// 64 characters is the length of a SHA-256 digest in hex, and the filler tells the digests apart.
std::string digest_of(char filler) { return std::string(64, filler); }

TEST(MatrixInputs, GathersTheClusterInputTheFilesItNamesAndTheDataFile) {
  ScratchFolder folder;
  fs::create_directories(folder / "data");
  // The input names mesh twice, data\mag.obs with a backslash, and topo.dat with a note after '!'.
  // It also has lines (null, 2 1 0, daub2) for which no file is written.
  const std::string input =
      "mesh\r\ndata\\mag.obs\r\nnull\r\ntopo.dat  ! the topography\r\n2 1 0\r\ndaub2\r\nmesh\r\n";
  write_file(folder / "pelorus.inp", input);
  write_file(folder / "mesh", "10 8 4\n");
  write_file(folder / "data" / "mag.obs", "2\n0 0 1 10 1\n");
  write_file(folder / "topo.dat", "1\n0 0 0\n");
  write_file(folder / "pelorus_job_000003.dat", "the data\n");
  // The expected order is the cluster input first, then the named files in the order first named,
  // each once, with '/' for '\' and the note cut off, then the job's data file.
  const MatrixInputs expected{
      {Kind::input, "pelorus.inp", sha256_hex(input)},
      {Kind::named, "mesh", sha256_hex("10 8 4\n")},
      {Kind::named, "data/mag.obs", sha256_hex("2\n0 0 1 10 1\n")},
      {Kind::named, "topo.dat", sha256_hex("1\n0 0 0\n")},
      {Kind::data, "pelorus_job_000003.dat", sha256_hex("the data\n")},
  };
  EXPECT_EQ(gather_matrix_inputs(folder.path(), "pelorus_job_000003.dat"), expected);
  fs::remove(folder / "pelorus_job_000003.dat");
  // Without the data file, gathering throws FileError instead of leaving the file out.
  EXPECT_THROW(gather_matrix_inputs(folder.path(), "pelorus_job_000003.dat"), FileError);
}

TEST(MatrixInputs, NamesWhatDiffers) {
  // Differences are joined with ", " in the order of the inputs, and the data file is called the
  // cluster data file, not named.
  const MatrixInputs before{
      {Kind::input, "pelorus.inp", digest_of('1')},
      {Kind::named, "mesh", digest_of('2')},
      {Kind::named, "mag.obs", digest_of('3')},
      {Kind::data, "pelorus_job_000003.dat", digest_of('4')},
  };
  // A data file under another job's name with the same digest counts as no change, so only its
  // content is compared.
  const struct {
    const char* name;
    MatrixInputs now;
    const char* difference;
  } cases[] = {
      {"the same", before, ""},
      {"another job's data file of the same content",
       {before[0], before[1], before[2], {Kind::data, "pelorus_job_000004.dat", digest_of('4')}},
       ""},
      {"the cluster input",
       {{Kind::input, "pelorus.inp", digest_of('9')}, before[1], before[2], before[3]},
       "pelorus.inp differs"},
      {"the mesh, and a topography now named",
       {before[0],
        {Kind::named, "mesh", digest_of('9')},
        before[2],
        {Kind::named, "topo.dat", digest_of('5')},
        before[3]},
       "mesh differs, topo.dat is new"},
      {"observations no longer named", {before[0], before[1], before[3]}, "mag.obs is gone"},
      {"the data file's content",
       {before[0], before[1], before[2], {Kind::data, "pelorus_job_000003.dat", digest_of('9')}},
       "the cluster data file differs"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(inputs_difference(before, each.now), each.difference);
  }
}

TEST(MatrixInputs, ReadsItsRecordBackAndRefusesAnotherText) {
  const MatrixInputs inputs{{Kind::input, "pelorus.inp", digest_of('a')},
                            {Kind::named, "my mesh", digest_of('b')},
                            {Kind::data, "pelorus_job_000003.dat", digest_of('c')}};
  // The record read back from its own text must equal what was written, including a name with a
  // space.
  const auto read = parse_matrix_inputs(matrix_inputs_text(inputs));
  ASSERT_TRUE(read) << read.failure().what();
  EXPECT_EQ(*read, inputs);

  const std::string header = "Inputs the matrix was made from (SHA-256)\r\n";
  const struct {
    std::string text;
    const char* fault;
  } faults[] = {
      {"", "its first line is not \"Inputs the matrix was made from (SHA-256)\""},
      {"corvex\r\n", "its first line is not \"Inputs the matrix was made from (SHA-256)\""},
      {header + "named " + digest_of('b').substr(1) + " mesh\r\n",
       "line 2 is not \"<input|named|data> <SHA-256> <file name>\""},
      {header + "input " + digest_of('a') + " pelorus.inp\r\nmesh " + digest_of('b') + " mesh\r\n",
       "line 3 is not \"<input|named|data> <SHA-256> <file name>\""},
      {header + "named " + digest_of('B') + " mesh\r\n",
       "line 2 is not \"<input|named|data> <SHA-256> <file name>\""},
      {header + "data " + digest_of('c') + "\r\n",
       "line 2 is not \"<input|named|data> <SHA-256> <file name>\""},
  };
  for (const auto& each : faults) {
    SCOPED_TRACE(each.text);
    const auto refused = parse_matrix_inputs(each.text);
    ASSERT_FALSE(refused);
    EXPECT_STREQ(refused.failure().what(), each.fault);
  }
}

// Every matrix needs its own .inputs record that equals the present inputs, and a .partial matrix
// is judged by the record named without .partial.
TEST(MatrixInputs, JudgesMatrixFilesByTheirRecords) {
  const MatrixInputs now{{Kind::input, "pelorus.inp", digest_of('1')},
                         {Kind::data, "pelorus_job_000004.dat", digest_of('2')}};
  MatrixInputs other = now;
  other[0].digest = digest_of('7');
  using Verdict = InputsVerdict::Kind;
  const struct {
    const char* name;
    std::vector<std::string> matrices;
    std::map<std::string, std::string> records;
    Verdict verdict;
    std::string why;
  } cases[] = {
      {"no record at all",
       {"corvex_a.mtx", "corvex_b.mtx"},
       {},
       Verdict::unrecorded,
       "corvex_a.mtx.inputs"},
      {"each recorded alike",
       {"corvex_a.mtx", "corvex_b.mtx"},
       {{"corvex_a.mtx.inputs", matrix_inputs_text(now)},
        {"corvex_b.mtx.inputs", matrix_inputs_text(now)}},
       Verdict::same,
       ""},
      {"set aside by a batch run, with the record of its own name",
       {"corvex.mtx.partial"},
       {{"corvex.mtx.inputs", matrix_inputs_text(now)}},
       Verdict::same,
       ""},
      {"one record missing",
       {"corvex_a.mtx", "corvex_b.mtx"},
       {{"corvex_a.mtx.inputs", matrix_inputs_text(now)}},
       Verdict::differs,
       "its record corvex_b.mtx.inputs is missing"},
      {"one of other input",
       {"corvex_a.mtx", "corvex_b.mtx"},
       {{"corvex_a.mtx.inputs", matrix_inputs_text(now)},
        {"corvex_b.mtx.inputs", matrix_inputs_text(other)}},
       Verdict::differs,
       "pelorus.inp differs"},
      {"a record that is no record",
       {"corvex.mtx"},
       {{"corvex.mtx.inputs", "corvex\r\n"}},
       Verdict::differs,
       "corvex.mtx.inputs cannot be read: its first line is not \"Inputs the matrix was made "
       "from (SHA-256)\""},
  };
  // With no record at all the verdict is unrecorded and names the first record looked for, while
  // one record missing among others makes the verdict differs.
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    ScratchFolder folder;
    std::vector<fs::path> matrices;
    for (const auto& name : each.matrices) {
      write_file(folder / name, "parts\n");
      matrices.push_back(folder / name);
    }
    for (const auto& [name, text] : each.records) write_file(folder / name, text);
    const InputsVerdict verdict = judge_matrix_inputs(matrices, now);
    EXPECT_EQ(verdict.kind, each.verdict);
    EXPECT_EQ(verdict.why, each.why);
  }
}

TEST(MatrixInputs, TakesAnEndingThatNoneOfTheFilesHasYet) {
  ScratchFolder folder;
  const std::vector<std::string> names{"corvex.mtx", "pelorus_job_000003_assembly.dat"};
  EXPECT_EQ(free_ending_number(folder.path(), names), 1);
  // Ending 1 is taken by one file and ending 2 by the other, so 3 is the first number that neither
  // file has.
  write_file(folder / "corvex.mtx.other_input_1", "");
  write_file(folder / "pelorus_job_000003_assembly.dat.other_input_2", "");
  EXPECT_EQ(free_ending_number(folder.path(), names), 3);
  // The ending for a number is .other_input_ followed by that number, as in the file names above.
  EXPECT_EQ(other_input_ending(3), ".other_input_3");
}

}  // namespace
