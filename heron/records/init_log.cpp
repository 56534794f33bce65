/*
 * Parses the initialisation log into RunValues by looking for known phrases in each trimmed line.
 * Counts, mesh sizes, the component count, data types and suffixes, and the data file name are
 * taken from the text after the line's first colon. A line holding "Error", or a value that does
 * not parse, ends the reading with a SetupMessage. Lines are read in file order, so the
 * per-component lines use whatever ncomp holds when they are reached.
 */
#include "heron/records/init_log.h"

#include <cmath>
#include <optional>

#include "common/checked_numbers.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"

namespace ostrel::heron {

namespace {

constexpr std::string_view kError =
    "The Pelorus cluster initialisation stage encountered an error: ";
constexpr std::string_view kBadData =
    "The Pelorus cluster initialisation stage did not read the observed data correctly";
constexpr std::string_view kBadComponents =
    "The Pelorus cluster initialisation stage did not read the Number of Components correctly";
constexpr std::string_view kBadDataType =
    "The Pelorus cluster initialisation stage did not correctly specify the data type for "
    "component ";
constexpr std::string_view kBadSuffix =
    "The Pelorus cluster initialisation stage did not correctly specify the data suffix for "
    "component ";
constexpr std::string_view kMissingDataFile =
    "The Pelorus cluster cluster data file does not exist";
constexpr int kMaxComponents = 6;

std::string_view after_colon(std::string_view line) {
  const auto at = line.find(':');
  // Everything after the first colon; a line without a colon gives an empty value.
  return at == std::string_view::npos ? std::string_view{} : line.substr(at + 1);
}

bool holds(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

bool names_data_file(std::string_view line) { return holds(line, "Cluster File"); }

std::string data_file_of(std::string_view line) {
  return std::string(trim_blanks(after_colon(line)));
}

// A count of the log: a number that rounds to a whole number of 0 or more within 32 bits.
std::optional<int> count_of(std::string_view text) {
  const auto value = read_int32(text);
  // Negative values are refused, as is any text read_int32 does not accept.
  if (!value || *value < 0) return std::nullopt;
  return *value;
}

int first_token_number(std::string_view text, int fallback) {
  // A value that does not parse keeps the fallback, which for the mesh sizes is the value passed
  // in.
  return count_of(next_token(text)).value_or(fallback);
}

}  // namespace

void read_init_log(const std::vector<std::string>& lines,
                   const std::filesystem::path& inversion_folder, RunValues& values) {
  // Only these four reset; ncomp, the suffixes and the data file name keep earlier values when the
  // log lacks them.
  values.ndata = values.nx = values.ny = values.nz = 0;
  for (const auto& raw : lines) {
    const std::string_view line = trim_blanks(raw);
    if (line.empty()) continue;
    // Checked before every other phrase, so any line containing "Error", even one that also names
    // a value, ends the reading.
    if (holds(line, "Error")) throw SetupMessage(std::string(kError) + std::string(line));
    if (holds(line, "Number of observed data")) {
      const auto value = count_of(after_colon(line));
      if (!value) throw SetupMessage(std::string(kBadData));
      values.ndata = *value;
    } else if (holds(line, "Number of x cells")) {
      // Only the first token after the colon counts, so any text after the number is ignored.
      values.nx = first_token_number(after_colon(line), values.nx);
    } else if (holds(line, "Number of y cells")) {
      values.ny = first_token_number(after_colon(line), values.ny);
    } else if (holds(line, "Number of z cells")) {
      values.nz = first_token_number(after_colon(line), values.nz);
    } else if (holds(line, "Number of Components")) {
      const auto value = read_int32(after_colon(line));
      if (!value) throw SetupMessage(std::string(kBadComponents));
      values.ncomp = *value;
      // Example: a count of 7 throws Failure, which fails the set-up instead of ending it with a
      // message.
      if (values.ncomp > kMaxComponents || values.ncomp < 0) {
        throw Failure("the initialisation log gives " + integer_text(values.ncomp) +
                      " data components; at most 6 are supported");
      }
    } else if (holds(line, "Data type, restart:")) {
      std::string_view text = after_colon(line);
      // When the value holds a second colon, the tokens start after it; each of the ncomp tokens
      // must be a number, but none is kept.
      if (text.find(':') != std::string_view::npos) text = after_colon(text);
      for (int k = 1; k <= values.ncomp; ++k) {
        if (!parse_number(next_token(text)))
          throw SetupMessage(std::string(kBadDataType) + integer_text(k) + " correctly");
      }
    } else if (holds(line, "Data type:")) {
      std::string_view text = after_colon(line);
      // Resized to ncomp empty entries, then filled in token order; a missing token ends the
      // reading with the component's number.
      values.data_suffix.assign(values.ncomp, {});
      for (int k = 1; k <= values.ncomp; ++k) {
        const std::string_view token = trim_blanks(next_token(text));
        if (token.empty()) throw SetupMessage(std::string(kBadSuffix) + integer_text(k));
        values.data_suffix[k - 1] = std::string(token);
      }
    } else if (names_data_file(line)) {
      const std::string name = data_file_of(line);
      // A "Cluster File" line with nothing after its colon counts as no file made.
      if (name.empty()) throw SetupMessage(std::string(kDataFileNotGenerated));
      values.cluster_data_file = name;
      std::error_code error;
      // A name with a slash is refused, so the file must sit directly in the inversion folder; a
      // check that fails with an error also counts as missing.
      if (name.find('/') != std::string::npos ||
          !std::filesystem::is_regular_file(inversion_folder / name, error)) {
        throw SetupMessage(std::string(kMissingDataFile));
      }
    }
  }
}

std::string data_file_of_init_log(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    // Unlike read_init_log, this looks at untrimmed lines and returns at the first match.
    if (names_data_file(line)) return data_file_of(line);
  }
  return {};
}

}  // namespace ostrel::heron
