#include "avocet/avocet.h"

#include <istream>
#include <new>
#include <ostream>
#include <system_error>

#include "avocet/console_texts.h"
#include "avocet/earlier_run.h"
#include "avocet/input_files.h"
#include "avocet/mesh_refinement.h"
#include "avocet/model_regridding.h"
#include "avocet/observed_data.h"
#include "avocet/refined_output.h"
#include "avocet/run_log.h"
#include "avocet/section_gridding.h"
#include "avocet/setup_file.h"
#include "avocet/tile_layout.h"
#include "avocet/tile_scripts.h"
#include "avocet/topography_points.h"
#include "avocet/update_data_check.h"
#include "conprog/console.h"
#include "conprog/file_names.h"
#include "conprog/model_values.h"
#include "fileio/run_files.h"
#include "fortio/edit_fields.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"

namespace ostrel::avocet {
namespace {

constexpr std::string_view kNoFileName = " no file name supplied";
constexpr std::string_view kNoSetupFile = " the specified input parameter file does not exist";

// Returns the text that the console shows, as a free-format line, for the failure that
// ended a run.
std::string failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Stop& stop) {
    return stop.what();
  } catch (const fortio::ReadError& error) {
    return "read error on line " + std::to_string(error.line()) + ": " + error.what();
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& other) {
    return other.what();
  }
}

class Program {
 public:
  Program(const Options& options, std::istream& in, std::ostream& out)
      : options_(options), in_(in), log_(out) {}

  void run() {
    print_banner(log_);
    std::string name;
    if (options_.arguments.empty()) {
      log_.prompt(" Enter name of input parameter file : ");
      name = conprog::trim_trailing_blanks(answer());
      if (name.empty()) throw Stop(std::string(kNoFileName));
    } else {
      name = conprog::trim_trailing_blanks(options_.arguments[0]);
    }
    if (!name.empty() && (name[0] == '?' || name[0] == '-')) {
      print_help(log_, [this](std::string_view pause) {
        log_.prompt(pause);
        answer();
      });
      return;
    }
    read_update_switch();
    setup_path_ = conprog::native_path(name);
    const auto& setup_path = setup_path_;
    if (!std::filesystem::is_regular_file(conprog::input_file_status(setup_path)))
      throw Stop(std::string(kNoSetupFile));
    log_.console_free(" Reading paramters");
    const fortio::InputText setup_text(setup_path);
    // Every file the run writes from here on goes again when it fails or is stopped; the
    // log that says why stays.
    RunFiles files;
    // One run at a time writes beside the log and the working files; the output folder is
    // held once the setup names it.
    hold_folders({log_path(setup_path).parent_path(), "."});
    files.spare(log_path(setup_path));
    try {
      log_.open(log_path(setup_path));
      try {
        read_setup(setup_text.view(), s_, log_);
      } catch (const fortio::ReadError& error) {
        throw Stop("read error in the setup file '" + name + "' on line " +
                   std::to_string(error.line()) + ": " + error.what());
      }
      log_.console_free(" Finished reading paramters");
      log_.both("");
      refine();
    } catch (const std::exception&) {
      end_log_with(failure_text(std::current_exception()));
      throw;
    }
    files.keep();
  }

 private:
  std::string answer() {
    std::string line;
    if (!std::getline(in_, line)) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  // Ends the log of a failed run with the message the console shows, so that the log says
  // why the run ended. A check of the setup file has closed it after its own text. A log
  // that cannot take the line leaves the console to say it.
  void end_log_with(const std::string& message) {
    try {
      if (log_.is_open()) log_.log_free(message);
    } catch (const std::exception&) {
    }
    log_.close();
  }

  void hold_folders(std::vector<std::filesystem::path> folders) {
    for (auto& folder : folders)
      if (folder.empty()) folder = ".";
    conprog::hold_output_folders(folders, [this](std::string_view line) {
      log_.console_free(line);
      log_.flush_console();
    });
  }

  void read_update_switch() {
    s_.UPDATE = false;
    if (options_.arguments.size() != 2) return;
    const std::string& a = options_.arguments[1];
    if (a.rfind("-u", 0) == 0 || a == "U")
      s_.UPDATE = true;
    else
      log_.console_free(" invalid input parameter ignored: " + conprog::trim_trailing_blanks(a));
  }

  void log_sizes() {
    const std::string lines[] = {
        fortio::Record().a(" Refined x cell size : ").f(r_.DXREF, 8, 1).str(),
        fortio::Record().a(" Refined y cell size : ").f(r_.DYREF, 8, 1).str(),
        fortio::Record().a(" Refined z cell size : ").f(r_.DZREF, 8, 1).str(),
    };
    for (const auto& line : lines) log_.log(line);
    log_.both("");
  }

  void refine() {
    // Names, old mesh and layout: everything that can refuse the run comes before the
    // output folder is made.
    const InversionFiles f = read_inversion_names(s_, log_);
    r_.old = read_old_mesh(in_folder(s_.UBCD, f.MESHF).string());
    plan_refinement(s_, r_, log_);
    TileLayout t = plan_tiles(s_, r_, log_);
    build_refined_mesh(s_, r_);
    // A run without a datum, or whose data all miss the refined mesh, is refused here; an
    // update writes no data, but compares them with the data files it keeps.
    const ObservedData data = read_observed_data(s_);
    refuse_data_outside_refined_area(s_, r_, data);
    TopographyPoints topography;
    if (s_.has_topography()) {
      topography = read_topography_points(s_, gridding_offset(r_.ref.x.node(1)),
                                          gridding_offset(r_.ref.y.node(1)));
      refuse_topography_off_mesh(s_, topography, r_.ref);
    }
    RunFiles::make_folder(conprog::native_path(s_.DATAD));
    hold_folders({conprog::native_path(s_.DATAD)});
    log_sizes();
    if (s_.has_topography()) write_topography_points(topography, log_);

    std::vector<float> SUS(r_.old.x.MESH.size() * r_.old.y.MESH.size() * r_.old.z.MESH.size());
    conprog::read_model(f.SUSF, SUS);
    if (s_.UPDATE) {
      check_tiles_for_update(s_, f, r_, t);
      check_data_for_update(s_, f, r_, t, data);
    }

    write_output_inputs(s_);
    report_tiles(s_, r_, t, log_);
    name_other_tiles(s_, t, log_);
    // An update keeps the tiles' files as they are.
    int tiles_set_aside = 0;
    if (!s_.UPDATE) {
      tiles_set_aside = set_aside_parted_tiles(s_, f, r_, t, log_);
      clear_tile_folders(s_, f, t, log_);
    }
    for (int i = 1; i <= t.x.count; ++i)
      for (int j = 1; j <= t.y.count; ++j) write_tile_inputs(s_, tile_folder_name(i, j));

    log_.console("");
    TopographyGrid g;
    if (s_.has_topography())
      g = make_topography_grid(r_, log_,
                               options_.gridder ? options_.gridder : default_topography_gridder(),
                               solver_counter_, topography_place(topography, r_.ref));
    if (s_.UPDATE) check_topography_for_update(s_, f, r_, t, g);
    // An update keeps the refined model: it is refused unless that is the one this setup
    // gives.
    const std::vector<float> SUSREF = regrid_model(SUS, g);
    if (s_.UPDATE) check_model_for_update(s_, f, SUSREF);
    if (!s_.UPDATE) {
      const std::string merged = merged_model_note(s_, tiles_set_aside > 0);
      write_refined_model(s_, f, r_, SUSREF, log_);
      if (!merged.empty()) log_.both(merged);
    }
    list_tile_boundaries(r_, t, log_);
    log_.both(" output step 2: write out refined tile batch files ");
    log_.both("");
    write_tile_scripts(s_, f, t);
    if (!s_.UPDATE) write_data_and_tiles(s_, f, r_, t, g, data, log_);
    log_.close();
  }

  // The old model on the refined mesh, masked with the topography.
  std::vector<float> regrid_model(std::vector<float>& SUS, const TopographyGrid& g) {
    if (s_.has_topography()) fill_air(r_, SUS);
    std::vector<float> SUSREF(static_cast<std::size_t>(r_.MXREF) * r_.MYREF * r_.MZREF);
    if (s_.INTMTH == 0)
      regrid_by_sections(r_, SUS, SUSREF, log_, solver_counter_);
    else
      regrid_directly(s_, r_, SUS, SUSREF, log_);
    if (s_.has_topography()) mask_with_topography(s_, r_, g, SUSREF, log_);
    return SUSREF;
  }

  const Options& options_;
  std::istream& in_;
  RunLog log_;
  Setup s_;
  Refinement r_;
  std::filesystem::path setup_path_;
  // The gridding build's solver counter, carried from the topography grid to the sections.
  std::int32_t solver_counter_ = 0;
};

}  // namespace

int run(const Options& options, std::istream& in, std::ostream& out) {
  Program program(options, in, out);
  RunLog console(out);
  try {
    program.run();
    return 0;
  } catch (const std::exception&) {
    console.console_free(failure_text(std::current_exception()));
  }
  return 1;
}

}  // namespace ostrel::avocet
