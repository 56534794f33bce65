/*
 * Writes and reads the cluster settings file. cluster_settings_text builds the whole text as CR LF
 * lines. save_cluster_settings removes the old file and writes that text through OutputFile,
 * committing only after the write. read_cluster_settings checks the header, reads the 25 fixed
 * lines by position, then gathers the remaining non-blank lines into the server list. Boxes are
 * set only after every value has parsed, so a failed read changes none of them.
 */
#include "heron/records/cluster_settings_file.h"

#include <cmath>
#include <optional>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "failure/failure.h"
#include "fileio/output_file.h"
#include "fileio/text_file.h"
#include "fileio/text_line_reader.h"

namespace ostrel::heron {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "Gantry_Controller settings V1.0";
constexpr std::string_view kHeaderStart = "Gantry";
constexpr std::string_view kBadFormat = "The specified file does not have the correct format";
constexpr std::string_view kReadFailed = "An error occurred while reading the settings: ";
constexpr int kFixedLines = 25;
// The largest signed 32-bit value; a larger magnitude is refused before rounding.
constexpr double kLargestValue = 2147483647.0;

// Returns the value of a numeric line of the file rounded halves to even, or throws naming
// the line.
double rounded_value(std::string_view text, const fs::path& file, int line) {
  const auto value = parse_number(text);
  if (!value || std::fabs(*value) > kLargestValue) {
    throw Failure("line " + integer_text(line) + " does not hold a whole number", file, line);
  }
  // Under the default rounding mode this rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
  return std::nearbyint(*value);
}

}  // namespace

std::string cluster_settings_text(const ClusterRunSettings& settings,
                                  std::string_view server_list) {
  std::string text;
  const auto line = [&text](std::string_view value) {
    text += value;
    text += "\r\n";
  };
  const auto entry = [&](std::string_view key, std::string_view value) {
    line("");
    line(key);
    line(value);
  };
  line(kHeader);
  entry("Job ID", settings.job_text);
  entry("Work Drive", settings.work_drive);
  entry("Work Folder", settings.work_folder);
  // Local Path and Folder Share Name are trimmed when written; the other values are written as
  // given.
  entry("Local Path", trim_blanks(settings.inversion_folder));
  entry("Folder Share Name", trim_blanks(settings.network_share));
  entry("Max Tasks", integer_text(settings.max_tasks));
  entry("Use RPC", yes_no_text(settings.use_rpc ? 1 : 0));
  line("");
  line("ServerList");
  line(trim_blanks(server_list));
  return text;
}

void save_cluster_settings(const fs::path& file, const ClusterRunSettings& settings,
                           std::string_view server_list) {
  std::error_code error;
  // Any error from removing the old file is ignored here.
  fs::remove(file, error);
  const std::string text = cluster_settings_text(settings, server_list);
  // Throws FileError ("cannot create '<file>': <reason>"); a failed write leaves no part.
  OutputFile out(file);
  out.write(text);
  out.commit();
}

int read_cluster_settings(const fs::path& file, const SettingsBoxes& boxes, Prompt& prompt) {
  try {
    auto opened = TextFile::open_if_readable(file);
    if (!opened) throw Failure("cannot open '" + file.string() + "'", file);
    TextFile& in = *opened;
    if (!starts_with_text(read_line_if_not_eof(in), kHeaderStart)) {
      prompt.show_message(kBadFormat);
      return -1;
    }
    std::string lines[kFixedLines + 1];
    for (int n = 2; n <= kFixedLines; ++n) {
      // A file that ends early throws into the catch below, which shows the message and returns
      // before any box is set.
      if (in.at_end()) throw Failure("the file ends before line " + integer_text(n), file, n);
      lines[n] = read_line_if_not_eof(in);
    }
    const double job = rounded_value(lines[4], file, 4);
    const double max_tasks = rounded_value(lines[19], file, 19);
    std::string server_list = lines[25];
    while (!in.at_end()) {
      const std::string line = read_line_if_not_eof(in);
      if (trim_blanks(line).empty()) continue;
      server_list += "\r\n" + line;
    }
    boxes.job_id.set_text(format_number(job, "000000"));
    boxes.work_drive.set_text(lines[7]);
    boxes.work_folder.set_text(lines[10]);
    boxes.network_share.set_text(lines[16]);
    boxes.max_tasks.set_text(integer_text(static_cast<long long>(max_tasks)));
    // Only the exact text "Yes" checks the box; any other value unchecks it.
    boxes.use_rpc.set_checked(lines[22] == "Yes");
    boxes.server_list.set_text(server_list);
    return 0;
  } catch (const std::exception& error) {
    prompt.show_message(std::string(kReadFailed) + error.what());
    return -1;
  }
}

}  // namespace ostrel::heron
