// Avocet's use of its own gridding build: the topography lattice and points, what a
// failed topography grid does, method 0's section gridding run as a process, and the
// two routines the executable exports.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <map>
#include <sstream>

#include "avocet/mesh_refinement.h"
#include "avocet/run_log.h"
#include "avocet/section_gridding.h"
#include "avocet/section_workers.h"
#include "avocet/setup_file.h"
#include "avocet/topography_grid.h"
#include "avocet/topography_points.h"
#include "avocet_test_support.h"
#include "failure/failure.h"
#include "fortio/text_files.h"
#include "gridding/minc_failure.h"

namespace {

using ostrel::avocet::test::AvocetRun;
using ostrel::test::ProgramResult;
namespace fs = std::filesystem;

// Runs a test in a fresh working folder.
class InFolder : public ::testing::Test {
 protected:
  // Switches the process's working folder so that files written by relative name land in the
  // scratch folder; TearDown restores the old one before folder_ is destroyed.
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(folder_.path());
  }
  void TearDown() override { fs::current_path(previous_); }
  ostrel::test::ScratchFolder folder_;
  fs::path previous_;
  std::ostringstream console_;
  // Members are built in declaration order, so console_ exists before log_ is built over it.
  ostrel::avocet::RunLog log_{console_};
};

ostrel::avocet::Axis axis(std::vector<double> widths, double origin) {
  ostrel::avocet::Axis a;
  a.MESH = std::move(widths);
  a.build(origin, false);
  return a;
}

// A refined mesh of 30 m cells from `x0`, `y0`.
ostrel::avocet::Refinement refined_from(float x0, float y0) {
  ostrel::avocet::Refinement r;
  // Two 30 m cells on each axis: the refined mesh spans 60 m from x0, y0, which is the "refined
  // mesh at x 0 to 60" in the failure message below.
  r.DXREF = r.DYREF = 30.0f;
  r.MXREF = r.MYREF = 2;
  r.ref.x = axis({30, 30}, x0);
  r.ref.y = axis({30, 30}, y0);
  return r;
}

class AvocetTopographyGrid : public InFolder {};

TEST_F(AvocetTopographyGrid, LatticeEdgesLieWholeSpacingsOutsideTheRefinedMesh) {
  // Each case pairs the refined mesh's first node, used for both x and y, with the west and south
  // edge expected of the lattice, once for a positive start and once for a negative one.
  const struct { float first_node, west; } cases[] = {{1000.0f, 985.0f}, {-1004.0f, -1025.0f}};
  for (const auto& c : cases) {
    ostrel::avocet::TopographyGrid seen;
    // Stands in for the gridder: it records the lattice it is handed and writes a zero-filled grid
    // file of 512 bytes plus 4 per node, so make_topography_grid has a file of the right size to
    // read back.
    const auto gridder = [&seen](const ostrel::avocet::TopographyGrid& g, std::int32_t&) {
      seen = g;
      ostrel::fortio::OutputFile grid(ostrel::avocet::kTopographyGridFile);
      grid.write(std::string(512 + 4 * static_cast<std::size_t>(g.NCOLTOPO) * g.NROWTOPO, '\0'));
      grid.close();
    };
    std::int32_t counter = 0;
    const auto g = ostrel::avocet::make_topography_grid(refined_from(c.first_node, c.first_node),
                                                        log_, gridder, counter);
    // The lattice handed to the gridder has a 10 m spacing, a third of the 30 m refined cells.
    EXPECT_EQ(seen.DELXTOPO, 10.0f);
    EXPECT_EQ(g.XMINTOPO, c.west) << c.first_node;
    EXPECT_EQ(g.YMINTOPO, c.west) << c.first_node;
    // The grid read back holds exactly one value per lattice node.
    EXPECT_EQ(g.GRDTOPO.size(), static_cast<std::size_t>(g.NCOLTOPO) * g.NROWTOPO);
  }
}

// MINC's status 1 (a mask row could not be read) comes with a written grid; only a
// negative status means there is none.
TEST_F(AvocetTopographyGrid, FailedGriddingStopsTheRunAndAnUpdateGridsToo) {
  std::int32_t counter = 0;
  // Makes a gridder for a given status: a negative status throws MincFailure, and any other status
  // writes a grid file just as a success does.
  const auto gridder_giving = [](std::int32_t status) {
    return [status](const ostrel::avocet::TopographyGrid& g, std::int32_t&) {
      if (status < 0) throw ostrel::gridding::MincFailure(status);
      ostrel::fortio::OutputFile grid(ostrel::avocet::kTopographyGridFile);
      grid.write(std::string(512 + 4 * static_cast<std::size_t>(g.NCOLTOPO) * g.NROWTOPO, '\0'));
      grid.close();
    };
  };
  EXPECT_NO_THROW(
      ostrel::avocet::make_topography_grid(refined_from(0, 0), log_, gridder_giving(1), counter));
  // The first call's grid file is removed, so the failing calls cannot find one left behind.
  std::filesystem::remove(ostrel::avocet::kTopographyGridFile);
  try {
    // A negative status must end the run with Stop; reaching ADD_FAILURE means the run went on.
    ostrel::avocet::make_topography_grid(refined_from(0, 0), log_, gridder_giving(-1002), counter);
    ADD_FAILURE() << "a failed gridding went on";
  } catch (const ostrel::avocet::Stop& stop) {
    EXPECT_STREQ(stop.what(), " the topography could not be gridded");
  }
  // The message says where the points and the mesh lie, when the run gives it.
  const std::string place = "its points lie at x 0 to 9, y 0 to 9, the refined mesh at x 0 to 60";
  try {
    // Given the extra place text, the message appends it after a colon instead of ending at
    // "gridded".
    ostrel::avocet::make_topography_grid(refined_from(0, 0), log_, gridder_giving(-1002), counter,
                                         place);
    ADD_FAILURE() << "a failed gridding went on";
  } catch (const ostrel::avocet::Stop& stop) {
    EXPECT_EQ(stop.what(), " the topography could not be gridded: " + place);
  }
  // An update grids too: it compares the topography files it keeps with the grid.
  bool called = false;
  // Records that the gridder ran and then writes a grid as status 0 would; `counter` is the same
  // object that the failing calls were handed.
  const auto watching = [&called, &gridder_giving](const ostrel::avocet::TopographyGrid& g,
                                                   std::int32_t& n) {
    called = true;
    gridder_giving(0)(g, n);
  };
  EXPECT_NO_THROW(
      ostrel::avocet::make_topography_grid(refined_from(0, 0), log_, watching, counter));
  EXPECT_TRUE(called);
}

// at(column, row) counts both from 1 and reads the grid row by row: node (column, row) is
// GRDTOPO[(row - 1) * 3 + column - 1], so (1, 2) is the fourth value, 4, and (3, 2) is the sixth,
// 6.
TEST(AvocetTopographyGridNodes, AreCountedFromOneWithinTheGrid) {
  ostrel::avocet::TopographyGrid g;
  g.NCOLTOPO = 3;
  g.NROWTOPO = 2;
  g.GRDTOPO = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(g.at(1, 1), 1.0f);
  EXPECT_EQ(g.at(3, 1), 3.0f);
  EXPECT_EQ(g.at(1, 2), 4.0f);
  EXPECT_EQ(g.at(3, 2), 6.0f);
  // Column 0 or 4 and row 0 or 3 each lie one step outside the 3 by 2 grid, and each must throw
  // Failure.
  for (const auto& [column, row] :
       {std::pair{0, 1}, std::pair{4, 1}, std::pair{1, 0}, std::pair{1, 3}})
    EXPECT_THROW(g.at(column, row), ostrel::Failure) << column << "," << row;
  g.GRDTOPO.clear();  // an update whose earlier grid could not be read
  // With no values at all, even node (1, 1) throws.
  EXPECT_THROW(g.at(1, 1), ostrel::Failure);
}

TEST_F(AvocetTopographyGrid, ExtremeElevationsAreNotGridded) {
  // Seven points after one header line; only rows 4 and 7 survive, so 99999, -99999, 99999.05,
  // -1.0E30 and -2.0E31 are passed over, while 99999.2 is kept.
  ostrel::test::write_file("topo.txt",
                           "x y z\n"
                           "1 1 99999\n"
                           "2 2 -99999\n"
                           "3 3 99999.05\n"
                           "4 4 99999.2\n"
                           "5 5 -1.0E30\n"
                           "6 6 -2.0E31\n"
                           "7 7 5.0\n");
  ostrel::avocet::Setup setup;
  setup.TOPOF = "topo.txt";
  setup.NHEAD = 1;
  setup.INDX = 1;
  setup.INDY = 2;
  setup.INDZ = 3;
  // The offset is added to each kept elevation: 5.0 becomes 6.0, and 99999.2 becomes 99999.2f +
  // 1.0f.
  setup.TOPO_OFFSET = 1.0f;
  ostrel::avocet::write_topography_points(ostrel::avocet::read_topography_points(setup, 0, 0),
                                          log_);
  const std::string bytes = ostrel::test::read_file(ostrel::avocet::kPointFile);
  // 24 bytes are two points of three 4-byte floats (x, y, z), so points[3] is the second point's
  // x, 7.
  ASSERT_EQ(bytes.size(), 24u);
  float points[6];
  std::memcpy(points, bytes.data(), sizeof points);
  EXPECT_EQ(points[0], 4.0f);
  EXPECT_EQ(points[2], 99999.2f + 1.0f);
  EXPECT_EQ(points[3], 7.0f);
  EXPECT_EQ(points[5], 6.0f);
}

class AvocetSections : public AvocetRun {
 protected:
  // Runs the fixture with model method 0 (the setup line that ends in the method is
  // replaced) and returns the refined model's values.
  std::vector<float> run_method_0(const std::string& setup_name, const std::string& method_line,
                                  const std::string& with_0, const std::string& model) {
    std::string setup = file(setup_name);
    // The method line is sought as a whole line, with a newline on both sides; replace starts at
    // at + 1 to keep the leading newline and swaps in `with_0`.
    const std::size_t at = setup.find("\n" + method_line + "\n");
    EXPECT_NE(at, std::string::npos);
    setup.replace(at + 1, method_line.size(), with_0);
    write("method0.inp", setup);
    const ProgramResult run = avocet({"method0.inp"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    // Method 0 must log both sus passes and leave section.grd behind.
    EXPECT_NE(run.out.find("  sus pass 1: grid along lines of constant x\n"), std::string::npos);
    EXPECT_NE(run.out.find("  sus pass 2: grid along lines of constant y\n"), std::string::npos);
    EXPECT_TRUE(exists("section.grd"));
    const std::string text = file(model);
    std::vector<float> values;
    // Reads one number per line after leading spaces; a last line without a newline is still read,
    // since end falls back to the text's size.
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::size_t first = text.find_first_not_of(' ', start);
      float v = 0;
      const auto parsed = std::from_chars(text.data() + first, text.data() + end, v);
      EXPECT_EQ(parsed.ec, std::errc()) << text.substr(start, end - start);
      values.push_back(v);
      start = end + 1;
    }
    return values;
  }
};

TEST_F(AvocetSections, GravityModelComesOutNonNegativeAndAnEmptySectionAsZero) {
  // Old x column 1 holds no positive density at all: its section cannot be gridded.
  std::string model = file("ubc_grav/gzinv3d.den");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < model.size();) {
    const std::size_t end = model.find('\n', start);
    lines.push_back(model.substr(start, end - start));
    start = end + 1;
  }
  for (int j = 0; j < 10; ++j)
    for (int k = 0; k < 5; ++k) lines[static_cast<std::size_t>(j * 60 + k)] = "-0.5";
  model.clear();
  for (const auto& line : lines) model += line + "\n";
  write("ubc_grav/gzinv3d.den", model);

  const std::vector<float> values =
      run_method_0("grav_setup.inp", "0 3", "0 0", "out_grav/refined.den");
  ASSERT_FALSE(values.empty());
  int positive = 0;
  // Every refined value is at least 0, and some are above 0: the section with nothing to grid
  // comes out as 0, not negative, while the others keep density.
  for (const float v : values) {
    EXPECT_GE(v, 0.0f);
    positive += v > 0.0f;
  }
  EXPECT_GT(positive, 0);
  // The section that could not be gridded is reported as a warning in the run's log.
  EXPECT_NE(file("method0.log").find(" warning: the section at x ="), std::string::npos);
}

TEST_F(AvocetSections, MagneticModelIsNullOnlyWhereTheTopographyMasksIt) {
  const std::vector<float> values =
      run_method_0("mag_setup.inp", "1 1", "1 0", "out_mag/refined.sus");
  ASSERT_FALSE(values.empty());
  // The only value allowed below 0 is -1, and the log must hold no warning at all.
  for (const float v : values) EXPECT_TRUE(v >= 0.0f || v == -1.0f) << v;
  EXPECT_EQ(file("method0.log").find("warning"), std::string::npos);
}

TEST_F(AvocetSections, AStoppedRunLeavesItsFoldersAsItFoundThemAndEndsItsWorkers) {
  std::string setup = file("mag_setup.inp");
  setup.replace(setup.find("\n1 1\n") + 1, 3, "1 0");
  write("method0.inp", setup);
  // An earlier run's folder and working files, which the stopped run replaces in part.
  ASSERT_EQ(avocet({"method0.inp"}).exit_code, 0);
  // Snapshot of the earlier run's files; after each stopped run, every file must be present with
  // the same bytes and no new file may appear.
  const auto before = ostrel::test::folder_tree(here_.path());
  // The section workers' folders, in the temporary folder.
  const auto worker_folders = [] {
    int found = 0;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
      found += entry.path().filename().string().starts_with("avocet-sections-");
    return found;
  };
  // Each moment string is joined to its signal's number to tell run_program_signalled when to send
  // which signal.
  const struct {
    std::string moment;
    int signal;
  } cases[] = {
      {"fork::", SIGTERM},               // a section worker has just started
      {"rename:refined.sus:", SIGHUP},   // the refined model is in place
      {"rename:maginv3d.inp:", SIGINT},  // the first inputs are written
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    const ProgramResult run = ostrel::test::run_program_signalled(
        c.moment + std::to_string(c.signal), ostrel::test::program_path("avocet"), {"method0.inp"},
        {}, here_.path());
    // An exit status of 0 at "fork::" means no worker start was reached, so the signal was never
    // sent; the case is reported and skipped.
    if (run.exit_code == 0 && c.moment == "fork::") {
      ADD_FAILURE() << "no section worker was started on this computer";
      continue;
    }
    // The process must end by the signal itself, after logging the signal's abbreviated name, as
    // in " the run was stopped by SIGTERM".
    EXPECT_EQ(run.signal, c.signal) << run.out;
    EXPECT_NE(run.out.find(std::string(" the run was stopped by SIG") + ::sigabbrev_np(c.signal)),
              std::string::npos)
        << run.out;
    const auto after = ostrel::test::folder_tree(here_.path());
    for (const auto& [name, bytes] : after) {
      const auto was = before.find(name);
      EXPECT_TRUE(was != before.end() && was->second == bytes) << name << " was changed";
    }
    for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name)) << name << " is gone";
    EXPECT_EQ(worker_folders(), 0);
  }
}

// Method 0 on a small mesh, from each solver counter a run can meet, one section after
// another and with worker processes: the same values, lines, counter and files left.
TEST(AvocetSectionWorkers, GiveWhatGriddingInOrderGives) {
  // Old mesh: 6 by 6 cells of 40 m and 5 z cells of 20 m; refined: 12 by 12 cells of 20 m and 10 z
  // cells of 10 m, so each old cell splits into 2 by 2 by 2.
  ostrel::avocet::Refinement r;
  r.old.x = axis(std::vector<double>(6, 40.0), 0.0f);
  r.old.y = axis(std::vector<double>(6, 40.0), 0.0f);
  r.old.z.MESH.assign(5, 20.0f);
  r.old.z.build(100.0f, true);
  r.DXREF = r.DYREF = 20.0f;
  r.DZREF = 10.0f;
  r.MXREF = r.MYREF = 12;
  r.MZREF = 10;
  r.ref.x = axis(std::vector<double>(12, 20.0), 0.0f);
  r.ref.y = axis(std::vector<double>(12, 20.0), 0.0f);
  r.ref.z.MESH.assign(10, 10.0f);
  r.ref.z.build(100.0f, true);
  std::vector<float> SUS(6 * 6 * 5);
  // One value per old cell, 6 * 6 * 5 = 180 of them, each (n * 37 % 23) * 0.001, which spans 0 to
  // 0.022.
  for (std::size_t n = 0; n < SUS.size(); ++n) SUS[n] = static_cast<float>((n * 37) % 23) * 0.001f;
  for (int j = 1; j <= 6; ++j)  // old x column 2 holds nothing to grid
    for (int k = 1; k <= 5; ++k) SUS[ostrel::avocet::cell(6, 5, 2, j, k)] = 0.0f;

  const fs::path previous = fs::current_path();
  // Each start counter is run once with one worker and once with three, each in its own scratch
  // folder; the console text, the log, the three working files, the counter left and the values
  // must all agree.
  for (const std::int32_t start : {0, 1}) {
    std::string seen[2];
    std::int32_t left[2] = {};
    std::vector<float> values[2];
    for (const int workers : {1, 3}) {
      const int run = workers == 1 ? 0 : 1;
      ostrel::test::ScratchFolder folder;
      fs::current_path(folder.path());
      std::ostringstream console;
      ostrel::avocet::RunLog log(console);
      log.open("run.log");
      values[run].resize(static_cast<std::size_t>(12 * 12 * 10));
      left[run] = start;
      ostrel::avocet::regrid_by_sections(r, SUS, values[run], log, left[run], workers);
      log.close();
      seen[run] = console.str();
      for (const char* name : {"run.log", "grddat.dat", "section.grd", "minc.log"})
        seen[run] += std::string(name) + "\n" + ostrel::test::read_file(name);
      // The old working folder comes back before this iteration's scratch folder is destroyed.
      fs::current_path(previous);
    }
    EXPECT_EQ(seen[0], seen[1]) << start;
    EXPECT_NE(seen[0].find(" warning: the section at x ="), std::string::npos);
    EXPECT_EQ(left[0], left[1]) << start;
    ASSERT_EQ(values[0].size(), values[1].size());
    // memcmp compares the floats' bytes, so values that compare equal but differ in bits still
    // count as different.
    EXPECT_EQ(std::memcmp(values[0].data(), values[1].data(), values[0].size() * 4), 0) << start;
  }
}

// A stand-in section whose result and end counter depend on its start counter, run by
// workers one of which dies on its second section: the parent grids what is missing.
TEST(AvocetSectionWorkers, AWorkerThatDiesLeavesItsSectionsToTheParent) {
  const pid_t parent = ::getpid();
  ostrel::avocet::SectionRun run;
  run.count = 14;
  run.values = 1;
  run.grid = [parent](int n, std::int32_t start) {
    if (n == 7 && ::getpid() != parent) ::raise(SIGKILL);
    ostrel::avocet::SectionOutcome outcome;
    // Result and end counter depend on n and the start counter (end is 1 for multiples of 3,
    // otherwise (start + n) % 2), so a wrong start counter for any section changes the text.
    outcome.gridded = n % 4 != 0;
    outcome.values = {static_cast<float>(n * 10 + start)};
    outcome.end_counter = n % 3 == 0 ? 1 : (start + n) % 2;
    return outcome;
  };
  std::string seen[2];
  for (const int workers : {1, 4}) {
    std::string& text = seen[workers == 1 ? 0 : 1];
    // begin and finish are set again for each run so that each run appends to its own string;
    // equal strings mean the same order, outcomes and final counter.
    run.begin = [&text](int n) { text += " begin " + std::to_string(n); };
    run.finish = [&text](int n, const ostrel::avocet::SectionOutcome& outcome) {
      text += " " + std::to_string(n) + ":" + std::to_string(outcome.gridded) + ":" +
              std::to_string(outcome.values.at(0)) + ":" + std::to_string(outcome.end_counter);
    };
    std::int32_t counter = 1;
    ostrel::avocet::run_sections(run, workers, counter);
    text += " left " + std::to_string(counter);
  }
  EXPECT_EQ(seen[0], seen[1]);
}

TEST(AvocetExports, ExecutableExportsItsBuildsMincAndGeorot) {
  // nm -D --defined-only lists the dynamic symbols that the executable defines; " T " marks one in
  // its text section.
  const ProgramResult nm = ostrel::test::run_program(
      "/usr/bin/nm", {"-D", "--defined-only", ostrel::test::program_path("avocet").string()}, {},
      fs::current_path());
  ASSERT_EQ(nm.exit_code, 0) << nm.out;
  EXPECT_NE(nm.out.find(" T MINC\n"), std::string::npos) << nm.out;
  EXPECT_NE(nm.out.find(" T GEOROT\n"), std::string::npos) << nm.out;
}

}  // namespace
