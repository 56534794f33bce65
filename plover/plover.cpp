#include "plover/plover.h"

#include <unistd.h>

#include <optional>
#include <string_view>

#include "conprog/console.h"
#include "conprog/file_names.h"
#include "conprog/utility_mesh.h"
#include "fileio/byte_file.h"
#include "fortio/free_format.h"
#include "fortio/text_files.h"
#include "plover/misfit_grids.h"
#include "plover/misfit_table.h"

namespace ostrel::plover {

using conprog::Console;
using conprog::Stop;
using fortio::FreeRecord;

namespace {

constexpr const char* kBanner[] = {
    " This program reads observed and modelled UBC",
    " inversion data files and generates a data file",
    " with the misfit errors for the modelled data.",
};
constexpr const char* kUsage[] = {" Command line usage : ",
                                  "   Plover actual modelled dataout {mesh}"};
constexpr std::string_view kObservedPrompt = " Enter name of the observed data file : ";
constexpr std::string_view kModelledPrompt = " Enter name of the model data file : ";
constexpr std::string_view kOutputPrompt = " Enter name of output data file : ";
constexpr std::string_view kMeshPrompt = " Enter name of mesh file : ";
constexpr const char* kNoDataFile = " The specified data file does not exist";
constexpr const char* kNoModelFile = " The specified model data file does not exist";
constexpr const char* kNoMeshFile = " The specified mesh file does not exist";
constexpr const char* kCountsDiffer = " data files do not have the same number of data";
constexpr const char* kFlagsDiffer = " data files do not have the same dir flag";
constexpr const char* kLocationsDiffer = " data locations do not agree on line : ";
constexpr const char* kReadError = " error reading data file on line : ";
constexpr double kFurthestApart = 5.0;  // observed and modelled positions of one datum

struct FileNames {
  std::string observed, modelled, output, mesh;  // mesh empty: no grids
};

FileNames get_file_names(Console& console) {
  FileNames names;
  names.observed = conprog::get_file_name(console, 1, kObservedPrompt);
  conprog::check_input_name(names.observed, kNoDataFile);
  names.modelled = conprog::get_file_name(console, 2, kModelledPrompt);
  conprog::check_input_name(names.modelled, kNoModelFile);
  names.output =
      conprog::get_output_name(console, 3, kOutputPrompt, {names.observed, names.modelled});
  // Three names on the command line mean no mesh.
  if (console.argument_count() != 3) names.mesh = conprog::get_file_name(console, 4, kMeshPrompt);
  if (!names.mesh.empty()) {
    conprog::check_input_name(names.mesh, kNoMeshFile);
    conprog::refuse_replacing_inputs({names.output}, {names.mesh});
    // The gridding writes its log "minc.log" into the working folder beside the grids.
    std::vector<std::string> grids{"minc.log"};
    for (const MisfitGrid& grid : misfit_grids) grids.emplace_back(grid.name);
    conprog::refuse_replacing_inputs(grids,
                                     {names.observed, names.modelled, names.mesh, names.output});
  }
  return names;
}

bool is_magnetic(std::string_view name) {
  return name.find("MAG") != std::string_view::npos || name.find("mag") != std::string_view::npos;
}

void report_mesh(Console& console, const conprog::UtilityMesh& mesh) {
  console.empty_line();
  console.line(" total mesh limits: ");
  console.empty_line();
  console.record(
      FreeRecord().text(" x mesh range : ").number(mesh.xnode(4)).number(mesh.xnode(mesh.NX - 3)));
  console.record(
      FreeRecord().text(" y mesh range : ").number(mesh.ynode(4)).number(mesh.ynode(mesh.NY - 3)));
  console.record(
      FreeRecord().text(" z mesh range : ").number(mesh.znode(mesh.NZ - 3)).number(mesh.znode(1)));
}

// The point file of the misfits, under a name of this process in the working folder;
// removed whatever way the run ends.
class ScratchPoints {
 public:
  // Positions are written measured from the frame of the grid window.
  explicit ScratchPoints(const GridWindow& window)
      : path_("~tmpdat." + std::to_string(::getpid()) + ".tmp"), window_(window) {
    file_.emplace(path_);
  }
  ~ScratchPoints() {
    file_.reset();
    remove_quietly(path_);
  }
  ScratchPoints(const ScratchPoints&) = delete;
  ScratchPoints& operator=(const ScratchPoints&) = delete;

  void add(const Misfit& misfit) {
    append_point_record(file_->buffer(), misfit, window_.frame_x, window_.frame_y);
    file_->flush_if_full();
  }
  void close() { file_->close(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  GridWindow window_;
  std::optional<fortio::OutputFile> file_;
};

// Compares the data, writes the table and, with a mesh, the grids. Returns the exit
// status of a run that got as far as the data.
int compare_data(Console& console, const FileNames& names) {
  // One run at a time writes beside the table and the grids.
  std::vector<std::filesystem::path> written{conprog::folder_of_output(names.output)};
  if (!names.mesh.empty()) written.emplace_back(".");
  conprog::hold_output_folders(console, written);
  const bool magnetic = is_magnetic(names.observed) || is_magnetic(names.modelled);
  std::optional<GridWindow> window;
  if (!names.mesh.empty()) {
    const conprog::UtilityMesh mesh =
        conprog::read_mesh(names.mesh, conprog::AllocationMessages::Platform);
    check_mesh_size(mesh);
    report_mesh(console, mesh);
    window = grid_window(mesh);
    check_grid_size(*window);
  }

  ubc::ObservationFileReader observed(conprog::native_path(names.observed), names.observed,
                                      "observed data", ubc::HeaderForm::comment_lines);
  ubc::ObservationFileReader modelled(conprog::native_path(names.modelled), names.modelled,
                                      "modelled data", ubc::HeaderForm::comment_lines);
  std::int32_t observed_flag = 0, modelled_flag = 0;
  if (magnetic) observed_flag = observed.read_magnetic_header(1);
  const std::int32_t count = observed.read_count();
  if (magnetic) modelled_flag = modelled.read_magnetic_header(observed_flag);
  if (modelled.read_count() != count) throw Stop(kCountsDiffer);
  if (modelled_flag != observed_flag) throw Stop(kFlagsDiffer);
  const bool with_directions = magnetic && observed_flag != 1;

  fortio::OutputFile table(conprog::native_path(names.output));
  std::optional<ScratchPoints> points;
  std::optional<StationSpread> stations;
  if (window) {
    points.emplace(*window);
    stations.emplace(*window);
  }
  table.line(misfit_table_header);
  // Worked in 64 bits; shown, as the distance of two positions, to the digits of a 32-bit
  // real.
  double chi = 0.0;
  for (std::int32_t i = 1; i <= count; ++i) {
    const Result<Datum> o = observed.read_observed(with_directions);
    const Result<Datum> m = o ? modelled.read_modelled(with_directions) : o;  // the first failure
    if (!m) {
      table.close();
      // The datum's number, then the file, its line and what it holds there.
      console.record(FreeRecord()
                         .text(kReadError)
                         .number(i)
                         .text(std::string(" (") + m.failure().what() + ")"));
      return 1;
    }
    const double apart = distance(*o, *m);
    if (apart > kFurthestApart) {
      table.close();
      console.record(FreeRecord().text(kLocationsDiffer).number(i));
      console.record(FreeRecord().number(o->x).number(o->y).number(o->z));
      console.record(FreeRecord().number(m->x).number(m->y).number(m->z));
      console.record(FreeRecord().number(static_cast<float>(apart)));
      return 1;
    }
    const Misfit misfit = compare(*o, *m);
    append_misfit_row(table.buffer(), misfit);
    table.buffer().push_back('\n');
    table.flush_if_full();
    if (points) {
      points->add(misfit);
      stations->add(misfit.x, misfit.y);
    }
    chi += misfit.zscore * misfit.zscore;
  }
  table.close();
  if (points) points->close();
  console.record(FreeRecord().text(" number of data points : ").number(count));
  console.record(FreeRecord().text(" Chi value : ").number(static_cast<float>(chi)));
  if (!window) return 0;

  console.line(magnetic ? " Gridding mag data" : " Gridding density data");
  // A failed grid fails the run: the table, the grids and the log of an earlier run stay.
  grid_misfits(*window, points->path(), *stations);
  return 0;
}

}  // namespace

int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  Console console(options.arguments, in, out);
  int status = 0;
  const int stopped = conprog::run_dialogue(console, err, [&] {
    for (const char* line : kBanner) console.line(line);
    console.empty_line();
    for (const char* line : kUsage) console.line(line);
    console.empty_line();
    const FileNames names = get_file_names(console);
    status = compare_data(console, names);
  });
  return stopped != 0 ? stopped : status;
}

}  // namespace ostrel::plover
