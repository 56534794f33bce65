/*
 * Runs the block-by-block gridding pass and joins the blocks into output rows. PCONTL walks tiers,
 * and the sections within each tier, in order. It hands each block to ICONTL with its origin and
 * the overlap left by earlier blocks, then calls ASSEMB to cut each block to its own part. ASSEMB
 * appends the tier's rows to the grid row file and, when ihwind is positive, data-node codes to
 * the mask file. Section records go through WRBLK and read_section_rows, mask rows through ROWDA.
 * REJONL fits the coarse regional grid from each point once.
 */
#include "gridding/block_assembly.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gridding/point_sorting.h"
#include "gridding/radius_mask.h"
#include "gridding/section_solver.h"

namespace ostrel::gridding {

namespace {

constexpr float regional_slope = 0.1f;
constexpr std::int32_t regional_iterations = 30;

// Records are 1-based and islen 4-byte words long, so record 1 starts at byte 0; with islen 1000,
// record 3 starts at byte 8000.
std::int64_t section_offset(const MincState& s, std::int32_t record) {
  return std::int64_t{record - 1} * s.islen * 4;
}

// Reads `count` rows from `first_row` (1-based) of section-file record `record`.
void read_section_rows(MincState& s, std::int32_t record, std::int32_t first_row,
                       std::int32_t count, void* words) {
  // Each row holds nc words, so row first_row starts (first_row - 1) * nc * 4 bytes into the
  // record.
  s.sections.read_at(section_offset(s, record) + std::int64_t{first_row - 1} * s.nc * 4, words,
                     static_cast<std::size_t>(count) * s.nc * 4);
}

// Writes `nrow` rows of zero codes after the last mask row written.
void PADROW(MincState& s, std::int32_t nrow) {
  // Each padded row is written at the next mask row number; the pre-increment makes the first one
  // row 1.
  std::vector<std::int32_t> zeros(static_cast<std::size_t>(s.mxcq), 0);
  for (std::int32_t r = 0; r < nrow; ++r)
    ROWDA(s, s.mxcq, zeros.data(), false, ++s.mask_rows_written);
}

// Rows that tier `t` contributes to the working lattice, and its first block row.
std::int32_t tier_rows(const MincState& s, std::int32_t t) {
  // The tier counts add up to nro: with nro 100, nr 40, lapovr 10 and four tiers, the counts are
  // 28, 30, 30 and 100 - 90 + 2 = 12. Tier 1 loses its two leading rows and every tier but the
  // last loses its overlap rows.
  if (s.ntier == 1) return s.nro;
  if (t == 1) return s.nr - s.lapovr - 2;
  if (t < s.ntier) return s.nr - s.lapovr;
  return s.nro - (s.ntier - 1) * (s.nr - s.lapovr) + 2;
}

// Cuts each block of tier `t` to its own part and writes the tier's rows: grid rows
// to the grid row file, or (mask_mode) data-node codes to the mask file.
void ASSEMB(MincState& s, std::int32_t t, bool mask_mode) {
  const std::int32_t rows = tier_rows(s, t);
  if (s.profile.check_tier_rows && rows > s.nr) throw MincFailure(minc_error::tier_too_high);
  const std::int32_t first_block_row = t == 1 ? 3 : 1;
  const std::int32_t ncout = mask_mode ? s.mxcq : s.nco;
  const std::int32_t nmax = mask_mode ? s.maxq : s.maxg;
  // Rows are written in chunks sized to fit the work space: with 30 rows and nmax 8, there are 4
  // chunks of 8 rows.
  const std::int32_t chunks = rows / nmax + 1;
  const std::int32_t per_chunk = rows <= nmax ? rows : rows / chunks + 1;
  // Sections start dx columns apart, so every section but the last contributes its columns up to
  // dx and leaves the overlap to the next.
  const std::int32_t dx = s.nc - s.lapovr;

  std::vector<float> grid_rows(mask_mode ? 0 : static_cast<std::size_t>(per_chunk) * ncout);
  std::vector<std::int32_t> mask_rows(mask_mode ? static_cast<std::size_t>(per_chunk) * ncout : 0);
  std::vector<float> block_values(mask_mode ? 0 : static_cast<std::size_t>(per_chunk) * s.nc);
  std::vector<std::int32_t> block_codes(mask_mode ? static_cast<std::size_t>(per_chunk) * s.nc : 0);

  for (std::int32_t done = 0; done < rows;) {
    const std::int32_t count = std::min(per_chunk, rows - done);
    if (mask_mode)
      std::fill(mask_rows.begin(), mask_rows.end(), 0);
    else
      std::fill(grid_rows.begin(), grid_rows.end(), s.dval);

    // Mask rows leave ihwind columns of margin on the left; both margins are zeroed before the row
    // is written.
    std::int32_t out_column = mask_mode ? s.ihwind : 0;  // 0-based
    std::int32_t taken = 0;
    for (std::int32_t sec = 1; sec <= s.nsec; ++sec) {
      // The first section skips two leading columns, as tier 1 skips two rows. The last section
      // takes exactly what remains to reach nco columns.
      const std::int32_t c_first = sec == 1 ? 3 : 1;
      const std::int32_t c_last = sec < s.nsec ? dx : c_first + (s.nco - taken) - 1;
      const std::int32_t width = c_last - c_first + 1;
      if (width <= 0 || c_last > s.nc) break;  // the layout always leaves room
      // Grid values sit in section records 1 to nsec and node codes in records nsec + 1 to 2 *
      // nsec.
      if (mask_mode)
        read_section_rows(s, s.nsec + sec, first_block_row + done, count, block_codes.data());
      else
        read_section_rows(s, sec, first_block_row + done, count, block_values.data());
      for (std::int32_t r = 0; r < count; ++r) {
        const std::size_t out = static_cast<std::size_t>(r) * ncout + out_column;
        const std::size_t in = static_cast<std::size_t>(r) * s.nc + (c_first - 1);
        if (!mask_mode) {
          std::copy_n(block_values.begin() + static_cast<std::ptrdiff_t>(in), width,
                      grid_rows.begin() + static_cast<std::ptrdiff_t>(out));
          continue;
        }
        // Any code other than node_free becomes mask_data_node.
        for (std::int32_t c = 0; c < width; ++c)
          if (block_codes[in + c] != node_free) mask_rows[out + c] = mask_data_node;
        // A data node in the overlap is kept by either block.
        if (sec < s.nsec && block_codes[in + width] != node_free)
          mask_rows[out + width] = mask_data_node;
      }
      out_column += width;
      taken += width;
    }

    for (std::int32_t r = 0; r < count; ++r) {
      if (mask_mode) {
        // The last chunk may hold more rows than are still needed. Writing stops once the top
        // padding plus nro rows exist, or nro grid rows in grid mode.
        if (s.mask_rows_written >= s.ihwind + s.nro) break;
        std::int32_t* row = mask_rows.data() + static_cast<std::size_t>(r) * ncout;
        std::fill_n(row, s.ihwind, 0);
        std::fill_n(row + ncout - s.ihwind, s.ihwind, 0);
        ROWDA(s, ncout, row, false, ++s.mask_rows_written);
      } else {
        if (s.grid_rows_written >= s.nro) break;
        s.grid_rows.write(grid_rows.data() + static_cast<std::size_t>(r) * ncout,
                          static_cast<std::size_t>(ncout) * 4);
        ++s.grid_rows_written;
      }
    }
    done += count;
  }
}

}  // namespace

void WRBLK(MincState& s, std::int32_t iloc, std::int32_t n, const void* words) {
  s.sections.write_at(section_offset(s, iloc), words, static_cast<std::size_t>(n) * 4);
}

void ROWDA(MincState& s, std::int32_t n, std::int32_t* codes, bool read, std::int32_t irow) {
  // Record irow begins at irow * imlen * 4 bytes. Its first word is written as zero and skipped on
  // read, and the n codes follow it.
  const std::int64_t offset = std::int64_t{irow} * s.imlen * 4;
  if (read) {
    s.mask.read_at(offset + 4, codes, static_cast<std::size_t>(n) * 4);
    return;
  }
  std::vector<std::int32_t> record(static_cast<std::size_t>(n) + 1, 0);
  std::copy_n(codes, n, record.begin() + 1);
  s.mask.write_at(offset, record.data(), record.size() * 4);
}

void REJONL(MincState& s) {
  // zg, iqd and b are cleared in full before their first nodes are reused for the regional grid.
  std::fill(s.zg.begin(), s.zg.end(), 0.0f);
  std::fill(s.iqd.begin(), s.iqd.end(), 0);
  std::fill(s.b.begin(), s.b.end(), 0.0f);

  // Coarse spacing: from 4 nodes up until the regional grid fits.
  s.mdel = 4;
  // gx and gy are the extent of the whole lattice in fine nodes, less one.
  const std::int32_t gx = (s.nc - s.lapovr) * (s.nsec - 1) + s.nc - 1;
  const std::int32_t gy = (s.nr - s.lapovr) * (s.ntier - 1) + s.nr - 1;
  // The coarse spacing grows until the grid fits in regional_nodes. With gx 199, gy 99 and a limit
  // of 1000: spacing 4 gives 56 by 31 nodes (1736), 5 gives 46 by 26 (1196), and 6 gives 40 by 23
  // (920), which fits.
  for (;;) {
    s.mc = gx / s.mdel + 7;
    s.mr = gy / s.mdel + 7;
    if (std::int64_t{s.mc} * s.mr <= s.profile.regional_nodes) break;
    ++s.mdel;
  }
  const std::size_t nodes = static_cast<std::size_t>(s.mc) * s.mr;
  // Each coarse node uses six words of b.
  std::fill_n(s.b.begin(), 6 * nodes, 0.0f);
  s.rg.assign(nodes, s.dval);
  std::fill_n(s.iqd.begin(), nodes, 0);

  // Every point once: overlap copies are left out by their position.
  std::vector<float> kept(static_cast<std::size_t>(s.npb3));
  const float step_x = static_cast<float>(s.nc - s.lapovr);
  const float step_y = static_cast<float>(s.nr - s.lapovr);
  const auto mdel = static_cast<float>(s.mdel);
  for (std::int32_t t = 1; t <= s.ntier; ++t)
    for (std::int32_t sec = 1; sec <= s.nsec; ++sec)
      follow_chain(s, (t - 1) * s.nsec + sec, [&](std::int32_t count) {
        std::int32_t words = 0;
        for (std::int32_t p = 0; p < 3 * count; p += 3) {
          const float x = s.xyz[p], y = s.xyz[p + 1];
          // A point inside an overlap is counted only by the block whose upper edge it lies below.
          // The last section and the last tier take the rest.
          if (!(x <= static_cast<float>(sec) * step_x || sec == s.nsec)) continue;
          if (!(y <= static_cast<float>(t) * step_y || t == s.ntier)) continue;
          // Fine node 1 maps to coarse coordinate 3; with spacing 4, x = 9 becomes 5.
          kept[words++] = (x - 1.0f) / mdel + 3.0f;
          kept[words++] = (y - 1.0f) / mdel + 3.0f;
          kept[words++] = s.xyz[p + 2];
        }
        if (words > 0)
          ASSIGN(regional_slope, 0.0f, 0.0f, s.mc, s.mr, s.b.data(), words, kept.data());
      });

  BWTS(1, regional_slope, 0.0f, s.mc, s.mr, s.rg.data(), s.iqd.data(), s.b.data());
  std::vector<float> work_column(static_cast<std::size_t>(s.mr));
  // A negative result from GRIDR ends the run as a MincFailure carrying that code.
  const std::int32_t fault = GRIDR(s.mc, s.mr, s.rg.data(), work_column.data(), s.dval);
  if (fault < 0) throw MincFailure(fault);
  CURVMN(s.rg.data(), s.iqd.data(), s.b.data(), s.mc, s.mr, s.epsm, regional_iterations,
         s.profile.stop_when_diverging, s.solver_counter);
  // Coarse node c lies at fine node (c - 3) * mdel + 1, so coarse node 1 is at 1 - 2 * mdel.
  s.irxo = s.iryo = 1 - 2 * s.mdel;
}

void PCONTL(MincState& s) {
  const std::int32_t ng = s.nc * s.nr;
  s.grid_rows_written = s.mask_rows_written = 0;
  // maxg is the number of output rows that fit in the work words left after one block, and is at
  // least 1. For example, 100000 work words with a 100 by 100 block and nco 500 give 180 rows.
  s.maxg = std::max(1, (s.profile.work_words - ng) / s.nco);
  const std::int32_t dx = s.nc - s.lapovr, dy = s.nr - s.lapovr;
  float byo = 0.0f;
  if (s.ihwind > 0) {
    s.maxq = std::max(1, (s.profile.work_words - ng) / s.mxcq);
    // The mask file gets ihwind zero rows above the data here and ihwind more below it at the end.
    // maxq is set only in this case, which is why mask assembly also depends on ihwind.
    PADROW(s, s.ihwind);
  }
  for (std::int32_t t = 1; t <= s.ntier; ++t) {
    float bxo = 0.0f;
    for (std::int32_t sec = 1; sec <= s.nsec; ++sec) {
      s.log.block_header();
      // From tier 2 on, three rows starting at row nr - lapovr + 1 of section record sec are read
      // into zb. This happens before ICONTL runs for that section.
      if (t > 1) read_section_rows(s, sec, s.nr - s.lapovr + 1, 3, s.zb.data());
      ICONTL(s, sec, t, bxo, byo);
      // Three columns from column nc - lapovr + 1 of each block row are kept in zl for the next
      // section; the last section keeps none.
      if (sec < s.nsec)
        for (std::int32_t r = 0; r < s.nr; ++r)
          std::copy_n(s.zg.begin() + static_cast<std::ptrdiff_t>(r) * s.nc + (s.nc - s.lapovr), 3,
                      s.zl.begin() + static_cast<std::ptrdiff_t>(r) * 3);
      bxo += static_cast<float>(dx);
    }
    // A tier is assembled only after all its sections have been gridded, because ASSEMB reads
    // every section record of the tier.
    ASSEMB(s, t, false);
    if (s.ihwind > 0) ASSEMB(s, t, true);
    byo += static_cast<float>(dy);
  }
  if (s.ihwind > 0) PADROW(s, s.ihwind);
}

}  // namespace ostrel::gridding
