#include "plover/misfit_table.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "fortio/edit_fields.h"

namespace ostrel::plover {

static_assert(std::endian::native == std::endian::little,
              "point records are written as the machine holds its floats");

Misfit compare(const Datum& observed, const Datum& modelled) {
  Misfit misfit{observed.x, observed.y, observed.z, observed.value, modelled.value, 0.0f, 0.0f};
  misfit.difference = observed.value - modelled.value;
  misfit.zscore = misfit.difference / observed.error;
  return misfit;
}

float distance(const Datum& observed, const Datum& modelled) {
  const float dx = observed.x - modelled.x;
  const float dy = observed.y - modelled.y;
  const float dz = observed.z - modelled.z;
  return std::sqrt(dy * dy + dx * dx + dz * dz);
}

void append_misfit_row(std::string& line, const Misfit& m) {
  fortio::put_fixed(line, m.x, 10, 1);
  fortio::put_fixed(line, m.y, 10, 1);
  fortio::put_fixed(line, m.z, 10, 1);
  fortio::put_fixed(line, m.actual, 12, 2);
  fortio::put_fixed(line, m.modelled, 12, 2);
  fortio::put_fixed(line, m.difference, 12, 4);
  fortio::put_fixed(line, m.zscore, 12, 4);
}

void append_point_record(std::string& bytes, const Misfit& m) {
  const float record[7] = {m.x, m.y, m.z, m.actual, m.modelled, m.difference, m.zscore};
  bytes.append(reinterpret_cast<const char*>(record), sizeof record);
}

}  // namespace ostrel::plover
