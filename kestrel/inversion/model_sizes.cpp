// Each file is read as the console programs read models (ubc/model_file_reader.h), so a file
// that they would refuse, a value too few or too many, is refused here too.
#include "kestrel/inversion/model_sizes.h"

#include <cstdint>
#include <new>
#include <vector>

#include "common/number_format.h"
#include "fileio/file_error.h"
#include "fortio/list_reader.h"
#include "kestrel/inversion/model_copies.h"
#include "ubc/model_file_reader.h"

namespace ostrel::kestrel {
namespace {

std::string count_text(std::uint64_t count) { return integer_text(static_cast<long long>(count)); }

std::string values_text(std::uint64_t count) {
  return count_text(count) + (count == 1 ? " value" : " values");
}

// The value counts a file of the form holds on the mesh, the first the plain one.
std::vector<std::uint64_t> counts_of(model_form form, std::uint64_t nx, std::uint64_t ny,
                                     std::uint64_t nz) {
  const std::uint64_t cells = nx * ny * nz;
  switch (form) {
    case model_form::bounds:
      return {cells, 2 * cells};
    case model_form::weights:
      return {cells + (nx - 1) * ny * nz + nx * (ny - 1) * nz + nx * ny * (nz - 1)};
    default:
      return {cells};
  }
}

// What the mesh takes, after "where ": "the mesh has 8 cells".
std::string mesh_takes(model_form form, const std::vector<std::uint64_t>& counts) {
  if (form == model_form::bounds)
    return "the mesh has " + count_text(counts[0]) + " cells (a bound a cell, or a lower and an " +
           "upper one: " + count_text(counts[0]) + " or " + count_text(counts[1]) + " values)";
  if (form == model_form::weights)
    return "the weights of the mesh's cells and of the faces between them are " +
           count_text(counts[0]);
  return "the mesh has " + count_text(counts[0]) + " cells";
}

std::optional<std::string> refusal_of(const named_model& model,
                                      const std::vector<std::uint64_t>& counts) {
  const std::string lead = "The " + model.what + " file " + model.text;
  const auto path = source_of(model);
  std::optional<fortio::ReadError> first;
  try {
    std::vector<float> values;
    for (const std::uint64_t count : counts) {
      values.assign(count, 0.0f);
      try {
        ubc::read_model_values(path, values);
        return std::nullopt;
      } catch (const fortio::ReadError& error) {
        if (!first) first = error;
      }
    }
    const std::size_t held = ubc::count_model_values(path);
    // A value that is no number among those the mesh takes is named where it stands.
    if (first->kind() == fortio::ReadError::Kind::BadValue && held < counts.front())
      return lead + " cannot be read: line " + integer_text(first->line()) + ": " + first->what();
    return lead + " holds " + values_text(held) + " where " + mesh_takes(model.form, counts) +
           ": it is a model of another mesh";
  } catch (const FileError& error) {
    return lead + " cannot be read: " + error.what();
  } catch (const std::bad_alloc&) {
    return lead + " cannot be read: there is not enough memory for its " +
           count_text(counts.back()) + " values";
  }
}

}  // namespace

std::optional<std::string> model_size_refusal(const inversion_definition& d,
                                              const checked_values& checked, int nx, int ny,
                                              int nz) {
  for (const named_model& model : models_named_by_folder(d, checked)) {
    if (model.form == model_form::table) continue;
    const auto counts = counts_of(model.form, static_cast<std::uint64_t>(nx),
                                  static_cast<std::uint64_t>(ny), static_cast<std::uint64_t>(nz));
    if (auto refusal = refusal_of(model, counts)) return refusal;
  }
  return std::nullopt;
}

}  // namespace ostrel::kestrel
