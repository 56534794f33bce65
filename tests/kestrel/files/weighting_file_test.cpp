/*
 * Checks write_weighting_files in three ways: its output against a stored reference file, its line
 * layout when a mesh count is 1 or the weight list is longer than the layers, and its failures. A
 * bad weight list, or a write that runs past the file size limit, must raise an OwnMessage and
 * leave no file behind.
 */
#include "kestrel/files/weighting_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_message.h"
#include "files_test_support.h"
#include "support/failure_text.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

TEST(WeightingFile, WritesTheFourBlocksKeepingWeightsAsTyped) {
  test::ScratchFolder folder;
  // The reference file in the test data holds the exact expected bytes, CRLF line ends included,
  // so any change to spacing, digits or line ends breaks this comparison.
  write_weighting_files(2, "16, 8", folder / "w.dat", 3, 2, 4);
  EXPECT_EQ(test::read_file(folder / "w.dat"),
            test::read_file(test::data_path("kestrel/files/w.dat")));
}

TEST(WeightingFile, EdgeCountsAndLongLists) {
  test::ScratchFolder folder;
  // More weights than layers: only the top ones are used. One column along x: no wx lines.
  write_weighting_files(2, "16,8,4,2,1", folder / "w.dat", 1, 2, 2);
  EXPECT_EQ(test::read_file(folder / "w.dat"),
            " 1 1\r\n 1 1\r\n"  // ws
            " 16 8\r\n"         // wy: one row of faces
            " 1\r\n 1\r\n");    // wz
  // One layer: every wz line is empty.
  write_weighting_files(2, "3", folder / "w.dat", 2, 1, 1);
  EXPECT_EQ(test::read_file(folder / "w.dat"), " 1\r\n 1\r\n 3\r\n\r\n\r\n");
}

TEST(WeightingFile, RefusesABadWeightBeforeOpeningTheFile) {
  for (const char* weights : {"4,0,2", "4,x", "4,,2", "4,-1"}) {
    // Each case gets a fresh folder, so a file left by an earlier case cannot hide a file wrongly
    // created by this one.
    test::ScratchFolder folder;
    EXPECT_EQ(test::thrown_text<OwnMessage>(
                  [&] { write_weighting_files(2, weights, folder / "w.dat", 2, 2, 2); }),
              "The weighting definitions are not valid for weight 2")
        << weights;
    EXPECT_FALSE(std::filesystem::exists(folder / "w.dat"));
  }
  test::ScratchFolder folder;
  std::string message;
  // 50 x 50 x 50 cells run well past the 1000-byte limit partway through the write. The message
  // wraps the system's own error text, and the partly written file must be gone afterwards.
  test::with_file_size_limit(1000, [&] {
    message = test::thrown_text<OwnMessage>(
        [&] { write_weighting_files(2, "1", folder / "w.dat", 50, 50, 50); });
  });
  EXPECT_FALSE(std::filesystem::exists(folder / "w.dat"));
  EXPECT_EQ(message,
            "An error occurred while setting up the weighting matrix: "
            "cannot write '" +
                (folder / "w.dat").string() + "': File too large");
}

}  // namespace
}  // namespace ostrel::kestrel
