#include "gridding/minc.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "gridding/block_assembly.h"
#include "gridding/block_layout.h"
#include "gridding/geosoft_grid.h"
#include "gridding/grid_rotation.h"
#include "gridding/minc_state.h"
#include "gridding/point_sorting.h"
#include "gridding/radius_mask.h"

namespace ostrel::gridding {

namespace {

// The working frame turns by the angle with this value of pi, a little short of the float
// nearest pi (3.1415927); GEOROT turns the grid back with its own, 3.141593. Both are the
// values the library has always used, and the rotated grids depend on them.
constexpr float pi_for_rotation = 3.1415925f;
constexpr std::int32_t min_iteration_request = 32;
constexpr std::int32_t mask_header_words = 7;
constexpr std::int32_t min_mask_record_words = 30;

// The scratch files of one call, removed when the call ends however it ends. Their
// names begin with "~" and carry the process id, so that runs of two processes in one
// folder keep apart.
class ScratchFiles {
 public:
  ~ScratchFiles() {
    for (const auto& path : names_) remove_quietly(path);
  }
  std::filesystem::path name(std::string_view stem) {
    names_.push_back("~" + std::string(stem) + "." + std::to_string(::getpid()) + ".tmp");
    return names_.back();
  }

 private:
  std::vector<std::filesystem::path> names_;
};

// The point file name: the text before a NUL at position 2 or later, else the text
// without trailing blanks, which must be at least 2 characters.
std::optional<std::filesystem::path> point_file_name(std::string_view text) {
  const std::size_t nul = text.find('\0', 1);
  if (nul != std::string_view::npos) return std::filesystem::path(std::string(text.substr(0, nul)));
  const std::size_t end = text.find_last_not_of(' ');
  const std::size_t length = end == std::string_view::npos ? 0 : end + 1;
  if (length < 2 || text.substr(0, length).find('\0') != std::string_view::npos)
    return std::nullopt;
  return std::filesystem::path(std::string(text.substr(0, length)));
}

// The working rotation: within -45..45 degrees (a lattice turned by a multiple of 90
// degrees is the same lattice), and 0 below 2 degrees.
float working_rotation(float grdrot) {
  float angle = std::fmod(grdrot, 360.0f);
  if (angle > 180.0f) angle -= 180.0f;
  if (angle < -180.0f) angle += 180.0f;
  if (angle > 90.0f) angle -= 90.0f;
  if (angle < -90.0f) angle += 90.0f;
  if (angle > 45.0f) angle -= 90.0f;
  if (angle < -45.0f) angle += 90.0f;
  return std::fabs(angle) < 2.0f ? 0.0f : angle;
}

void write_parameter_lines(MincLog& log, const MincRequest& rq) {
  log.x_origin(framed(rq.xoi, rq.frame_x));
  log.y_origin(framed(rq.yoi, rq.frame_y));
  log.parameter(" x cell size ", rq.delxi, 4);
  log.y_cell_size(rq.delyi);
  log.parameter(" num columns  ", static_cast<float>(rq.nci), 0);
  log.parameter(" num rows ", static_cast<float>(rq.nri), 0);
  log.parameter(" z channel ", static_cast<float>(rq.izchani), 0);
  log.parameter(" max chan ", static_cast<float>(rq.maxchn), 0);
  log.parameter(" search radius ", rq.radiusi, 3);
  log.rotation_angle(rq.grdrot);
  log.parameter(" null data ", rq.dvali, 3);
}

// Arguments that no lattice or point record can be made of.
void check_request(const MincRequest& rq) {
  const bool lattice_ok = rq.nci >= 1 && rq.nri >= 1 && std::isfinite(rq.xoi) &&
                          std::isfinite(rq.yoi) && std::isfinite(rq.frame_x) &&
                          std::isfinite(rq.frame_y) && std::isfinite(rq.delxi) && rq.delxi > 0.0f &&
                          std::isfinite(rq.delyi) && rq.delyi > 0.0f && std::isfinite(rq.grdrot);
  if (!lattice_ok) throw MincFailure(minc_error::lattice_too_narrow);
  if (rq.maxchn < 1 || rq.izchani < 1 || rq.izchani > rq.maxchn)
    throw MincFailure(minc_error::bad_point_file);
}

ByteFile open_points(const MincRequest& rq) {
  const auto name = point_file_name(rq.datfil);
  if (!name) throw MincFailure(minc_error::bad_point_file);
  return ByteFile(*name, ByteFile::Mode::read);
}

// Sets up the working lattice: cell units, and in a rotated frame the data extent.
void set_frame(MincState& s, const MincRequest& rq) {
  s.xscale = rq.delxi;
  s.yscale = rq.delyi;
  s.del = 1.0f;
  s.izchan = rq.izchani;
  s.maxchn = rq.maxchn;
  s.iglog = rq.iglog;
  s.dval = rq.dvali;
  s.slope = 0.1f;
  const bool radius_fits = static_cast<float>(rq.nci) * rq.delxi >= rq.radiusi &&
                           static_cast<float>(rq.nri) * rq.delyi >= rq.radiusi;
  s.radius = radius_fits || !s.profile.wide_radius_disables_mask ? rq.radiusi / s.xscale : 0.0f;
  if (!std::isfinite(s.radius)) s.radius = 0.0f;

  s.rotang = working_rotation(rq.grdrot);
  if (s.rotang == 0.0f) {
    s.srot = 0.0f;
    s.crot = 1.0f;
    s.xo = rq.xoi / s.xscale;
    s.yo = rq.yoi / s.yscale;
    s.nc = rq.nci;
    s.nr = rq.nri;
    return;
  }
  s.xorig = rq.xoi + static_cast<float>(rq.nci) * rq.delxi / 2.0f;
  s.yorig = rq.yoi + static_cast<float>(rq.nri) * rq.delyi / 2.0f;
  s.srot = std::sin(s.rotang * pi_for_rotation / 180.0f);
  s.crot = std::cos(s.rotang * pi_for_rotation / 180.0f);
  s.points = open_points(rq);
  const Extent extent = RNGDAT(s);
  s.points.close();
  if (!(extent.xmin < extent.xmax) || !(extent.ymin < extent.ymax))
    throw MincFailure(minc_error::bad_point_file);
  // A data extent of this many cells could never be laid out in blocks.
  constexpr float largest_extent = 1.0e9f;
  if (std::fabs(extent.xmin) > largest_extent || std::fabs(extent.xmax) > largest_extent ||
      std::fabs(extent.ymin) > largest_extent || std::fabs(extent.ymax) > largest_extent)
    throw MincFailure(minc_error::too_many_blocks);
  s.xo = static_cast<float>(static_cast<std::int32_t>(extent.xmin)) - 1.0f;
  s.yo = static_cast<float>(static_cast<std::int32_t>(extent.ymin)) - 1.0f;
  s.nc = static_cast<std::int32_t>(std::round(extent.xmax + 1.0f - s.xo)) + 1;
  s.nr = static_cast<std::int32_t>(std::round(extent.ymax + 1.0f - s.yo)) + 1;
}

// A working lattice wider or higher than the most blocks can cover is refused before
// any size is derived from it (the padded and mask lattices would overflow).
void check_lattice_size(const MincState& s) {
  const std::int64_t most_nodes = std::int64_t{s.profile.max_blocks} * (s.profile.strip_words / 3);
  if (s.nc > most_nodes || s.nr > most_nodes) throw MincFailure(minc_error::too_many_blocks);
}

// The half window of the radius mask, reduced when its passes would not fit the work area.
void set_half_window(MincState& s) {
  if (s.slope != 0.0f) s.slope = 1.0f / std::fabs(s.slope);
  if (s.radius < 0.0f) s.radius = 0.0f;
  s.nco = s.nc;
  s.nro = s.nr;
  s.mxc = s.nco + 4;
  s.mxr = s.nro + 4;
  const double wanted = std::fabs(s.radius / s.del) + s.profile.half_window_rounding;
  s.ihwind = static_cast<std::int32_t>(std::min(wanted, 1.0e8));
  const std::int64_t work = s.profile.work_words;
  bool reduced = false;
  if ((2 * std::int64_t{s.ihwind} + 3) * (2 * std::int64_t{s.ihwind} + s.nco) > work) {
    // The largest h with (2h + 3)(2h + nco) within the work area.
    const double b = 2.0 * s.nco + 6.0, c = 3.0 * s.nco - static_cast<double>(work);
    s.ihwind = std::max(0, static_cast<std::int32_t>((std::sqrt(b * b - 16.0 * c) - b) / 8.0));
    s.radius = static_cast<float>(s.ihwind) * s.del;
    reduced = true;
  }
  s.log.parameter(" half window ", static_cast<float>(s.ihwind), 0);
  if (reduced && s.radius > 0.0f) s.log.parameter(" radius used ", s.radius, 3);
}

void create_mask_file(MincState& s, const std::filesystem::path& name) {
  s.mxcq = 2 * s.ihwind + s.nco;
  s.mxrq = 2 * s.ihwind + s.nro;
  s.imlen = std::max(s.mxcq + 1, min_mask_record_words);
  {
    ByteFile mask(name, ByteFile::Mode::create);
    std::int32_t words[mask_header_words] = {s.mxcq, s.mxrq, 1};
    const float header_reals[4] = {s.xo - static_cast<float>(s.ihwind), s.del,
                                   s.yo - static_cast<float>(s.ihwind), s.del};
    std::memcpy(&words[3], header_reals, sizeof header_reals);
    mask.write(words, sizeof words);
    // The header is followed by zero codes for the whole lattice.
    mask.resize((mask_header_words + std::int64_t{s.mxrq} * s.mxcq) * 4);
    mask.close();
  }
  s.mask = ByteFile(name, ByteFile::Mode::read_write);
  s.log.parameter(" total columns ", static_cast<float>(s.mxcq), 0);
  s.log.parameter(" total rows ", static_cast<float>(s.mxrq), 0);
}

void apply_layout(MincState& s, const std::optional<BlockLayout>& layout) {
  if (!layout) throw MincFailure(minc_error::no_block_shape);
  s.nc = layout->nc;
  s.nr = layout->nr;
  s.nsec = layout->nsec;
  s.ntier = layout->ntier;
}

// Chooses the blocks, their overlap and the point-chain record size.
void lay_out_blocks(MincState& s, const MincRequest& rq) {
  const GriddingProfile& p = s.profile;
  apply_layout(s, PRTISH(p.work_words, p.strip_words, s.mxc, s.mxr, s.lapovr, p));
  if (std::int64_t{s.nsec} * s.ntier == 1) {
    s.lapovr = 1;
  } else if (p.narrow_grid_overlap && (rq.nci <= 10 || rq.nri <= 10)) {
    // The overlap would not fit a narrow grid; a narrow side in one block always fits.
    s.lapovr = 5;
    apply_layout(s, PRTISH(p.work_words, p.strip_words, s.mxc, s.mxr, s.lapovr, p));
    if (rq.nci <= 5 || rq.nri <= 5) throw MincFailure(minc_error::lattice_too_narrow);
  }
  const std::int64_t blocks = std::int64_t{s.nsec} * s.ntier;
  if (blocks > p.max_blocks) throw MincFailure(minc_error::too_many_blocks);
  const auto points = std::min<std::int64_t>(p.work_words / (3 * blocks), p.max_record_points);
  s.npb3 = static_cast<std::int32_t>(3 * points);
  if (blocks == 1) s.lapovr = 1;
  s.log.parameter(" number tiers ", static_cast<float>(s.ntier), 0);
  s.log.parameter(" sections/tier ", static_cast<float>(s.nsec), 0);
  s.log.parameter(" columns/block ", static_cast<float>(s.nc), 0);
  s.log.parameter(" rows/block ", static_cast<float>(s.nr), 0);
}

// Blanks the unsupported nodes into the clipped grid file; returns 1 when a mask row
// could not be read (the grid is still written), else 0.
std::int32_t clip_to_radius(MincState& s, const std::filesystem::path& clipped_name) {
  const std::int32_t window = 2 * s.ihwind + 1;
  const std::int32_t removed = RADREM(s, s.npmin, s.mxcq, window);
  if (removed < 0) throw MincFailure(removed);
  const std::int32_t marked = RADMSK(s, s.npmin, s.mxcq, window);
  if (marked < 0) throw MincFailure(marked);
  RADCLP(s, window);
  s.clipped = ByteFile(clipped_name, ByteFile::Mode::create);
  TEMPLAT(s, s.ihwind + 1, s.ihwind + 1, mask_unsupported, s.dval, s.mxcq, s.mxrq, s.nco, s.nro);
  s.mask.close();
  return marked;
}

// The grid writing of the working lattice's rows, in request units.
GeooutRequest grid_output(const MincState& s, const MincRequest& rq, ByteFile& rows,
                          std::string_view grdout) {
  GeooutRequest out;
  out.source = RowSource::scratch_file;
  out.rows_file = &rows;
  out.outfil = grdout;
  out.nc = s.nco;
  out.nr = s.nro;
  out.xo = s.xo * s.xscale;
  out.yo = s.yo * s.yscale;
  out.frame_x = rq.frame_x;
  out.frame_y = rq.frame_y;
  out.delx = rq.delxi;
  out.dely = rq.delyi;
  out.iglog = rq.iglog;
  out.idir = rq.idir;
  out.dval = s.dval;
  out.signed_log_scale = s.profile.signed_log_scale;
  return out;
}

// The resampling of the grid of the rotated working frame onto the requested lattice.
GeorotRequest back_rotation(const MincState& s, const MincRequest& rq, const std::string& grdout,
                            std::string_view grdfin, GridRange range) {
  GeorotRequest rotation;
  rotation.infile = grdout;
  rotation.outfil = grdfin;
  rotation.delxi = rq.delxi;
  rotation.delyi = rq.delyi;
  rotation.xi = s.xo * s.xscale;
  rotation.yi = s.yo * s.yscale;
  rotation.nci = s.nco;
  rotation.nri = s.nro;
  rotation.delxo = rq.delxi;
  rotation.delyo = rq.delyi;
  rotation.xo = rq.xoi;
  rotation.yo = rq.yoi;
  rotation.frame_x = rq.frame_x;
  rotation.frame_y = rq.frame_y;
  rotation.nco = rq.nci;
  rotation.nro = rq.nri;
  rotation.rotang = s.rotang;
  rotation.xornew = s.xorig;
  rotation.yornew = s.yorig;
  rotation.idir = rq.idir;
  rotation.header_range = range;
  rotation.measure_range = true;  // the range of the grid actually written
  rotation.row_pause_ms = s.profile.resample_row_pause_ms;
  return rotation;
}

// Sorts the points into block chains, then solves the regional grid and every block
// into the grid row file.
void solve_blocks(MincState& s, const MincRequest& rq, ScratchFiles& scratch) {
  s.chains = ByteFile(scratch.name("mincir"), ByteFile::Mode::create);
  s.irlen = s.npb3 + 2;
  s.points = open_points(rq);
  SEQDAT(s, s.del, s.xo - 2.0f * s.del, s.yo - 2.0f * s.del);
  s.points.close();
  s.sections = ByteFile(scratch.name("mincsb"), ByteFile::Mode::create);
  s.islen = s.nc * s.nr;
  s.sections.resize(std::int64_t{s.ihwind > 0 ? 2 : 1} * s.nsec * s.islen * 4);
  REJONL(s);
  PCONTL(s);
  s.sections = ByteFile();
  s.chains = ByteFile();
}

// Writes the output grid: blanked when a radius is in force, resampled when rotated.
// Returns 1 when a mask row could not be read, else 0.
std::int32_t write_output(MincState& s, const MincRequest& rq, ScratchFiles& scratch,
                          std::filesystem::path& final_output, GridRange& range) {
  std::int32_t status = 0;
  const std::string grdfin = output_grid_name(rq.outfil);
  const std::string grdout = s.rotang != 0.0f ? scratch.name("mincrt").string() : grdfin;
  ByteFile* rows = &s.grid_rows;
  if (s.ihwind >= s.profile.min_clip_half_window) {
    status = clip_to_radius(s, scratch.name("minctm"));
    rows = &s.clipped;
  }
  if (s.rotang == 0.0f) final_output = grdout;
  range = GEOOUT(grid_output(s, rq, *rows, grdout));
  s.clipped = ByteFile();
  s.grid_rows = ByteFile();

  if (s.rotang != 0.0f) {
    const GeorotRequest rotation = back_rotation(s, rq, grdout, grdfin, range);
    final_output = output_grid_name(grdfin);
    range = s.profile.resample != nullptr ? s.profile.resample(rotation) : GEOROT(rotation);
  }
  return status;
}

MincResult run(MincState& s, const MincRequest& rq, ScratchFiles& scratch,
               std::filesystem::path& final_output) {
  write_parameter_lines(s.log, rq);
  check_request(rq);
  set_frame(s, rq);
  check_lattice_size(s);
  set_half_window(s);
  s.grid_rows = ByteFile(scratch.name("mincgr"), ByteFile::Mode::create);
  if (s.ihwind > 0) create_mask_file(s, scratch.name("mincms"));
  lay_out_blocks(s, rq);
  solve_blocks(s, rq, scratch);
  MincResult result;
  result.mask_row_unread = write_output(s, rq, scratch, final_output, result.range) != 0;
  s.log.close();
  return result;
}

// Rethrows the exception being handled as the failure of the run.
[[noreturn]] void fail_run() {
  try {
    throw;
  } catch (const MincFailure&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw MincFailure("there is not enough memory", {});
  } catch (const Failure& failure) {
    throw MincFailure(failure.what(), failure.file());
  } catch (const std::exception& failure) {
    throw MincFailure(failure.what(), {});
  }
}

}  // namespace

MincResult MINC(const MincRequest& rq, std::int32_t& solver_counter,
                const GriddingProfile& profile) {
  MincState s(profile);
  s.solver_counter = solver_counter;
  s.nim = profile.caller_sets_iterations && rq.iterations >= min_iteration_request
              ? rq.iterations
              : profile.default_iterations;
  s.epsm = profile.tolerance;
  s.npmin = 1;
  s.lapovr = 10;

  ScratchFiles scratch;
  std::filesystem::path final_output;
  try {
    s.zg.assign(static_cast<std::size_t>(profile.block_nodes), 0.0f);
    s.iqd.assign(static_cast<std::size_t>(profile.block_nodes), 0);
    s.b.assign(6 * static_cast<std::size_t>(std::max(profile.block_nodes, profile.regional_nodes)),
               0.0f);
    s.zl.assign(static_cast<std::size_t>(profile.strip_words), 0.0f);
    s.zb.assign(static_cast<std::size_t>(profile.strip_words), 0.0f);
    s.xyz.assign(3 * static_cast<std::size_t>(profile.max_record_points), 0.0f);
    s.log.open(std::string(rq.log_file));
    const MincResult result = run(s, rq, scratch, final_output);
    solver_counter = s.solver_counter;
    return result;
  } catch (...) {
    solver_counter = s.solver_counter;
    if (!final_output.empty()) remove_quietly(final_output);
    fail_run();
  }
}

}  // namespace ostrel::gridding
