/*
 * Checks grid sizes and byte counts against fixed limits before anything is made or written, and
 * returns the reason for a refusal as a sentence, or nothing when the size is allowed.
 * product_within multiplies the counts without ever overflowing, and sizes_text shows them as "a x
 * b" in the message. The grid checks differ only in the limit they use and in the words of their
 * message. free_space_refusal asks the file system how much room the target folder has.
 */
#include "common/size_limits.h"

#include <system_error>

#include "common/number_format.h"

namespace ostrel {
namespace {

// The product of positive counts, or nothing when one is below 1 or it passes `most`.
std::optional<std::int64_t> product_within(std::initializer_list<std::int64_t> counts,
                                           std::int64_t most) {
  std::int64_t product = 1;
  for (const std::int64_t count : counts) {
    // Dividing before multiplying keeps product * count within `most` without overflow, since
    // count <= most / product implies it: with most 4194304 and 2048 columns, rows of 2048 pass,
    // while 2049 exceed 4194304 / 2048 = 2048 and are refused.
    if (count < 1 || count > most / product) return std::nullopt;
    product *= count;
  }
  return product;
}

std::string sizes_text(std::initializer_list<std::int64_t> counts) {
  std::string text;
  for (const std::int64_t count : counts) {
    if (!text.empty()) text += " x ";
    text += integer_text(count);
  }
  return text;
}

}  // namespace

std::optional<std::string> grid_size_refusal(std::int64_t columns, std::int64_t rows) {
  // An engaged optional tests true, so any product within the limit means no refusal.
  if (product_within({columns, rows}, kMostGridNodes)) return std::nullopt;
  return "a grid of " + sizes_text({columns, rows}) + " nodes is outside the 1 to " +
         integer_text(kMostGridNodes) + " nodes a grid may have";
}

std::optional<std::string> working_grid_size_refusal(std::int64_t columns, std::int64_t rows) {
  if (product_within({columns, rows}, kMostWorkingGridNodes)) return std::nullopt;
  return "a grid of " + sizes_text({columns, rows}) + " nodes is outside the 1 to " +
         integer_text(kMostWorkingGridNodes) + " nodes a working grid may have";
}

std::optional<std::string> read_grid_size_refusal(std::int64_t columns, std::int64_t rows) {
  // A grid read from a file shares the working-grid limit; only the wording of the message
  // differs.
  if (product_within({columns, rows}, kMostWorkingGridNodes)) return std::nullopt;
  return "a grid of " + sizes_text({columns, rows}) + " nodes is outside the 1 to " +
         integer_text(kMostWorkingGridNodes) + " nodes a grid read from a file may have";
}

std::optional<std::string> free_space_refusal(double bytes, const std::filesystem::path& folder) {
  std::error_code error;
  // An empty folder stands for the current directory, both here and in the message.
  const auto space =
      std::filesystem::space(folder.empty() ? std::filesystem::path(".") : folder, error);
  // A failed space query refuses nothing; the negated comparison also lets a NaN byte count
  // through.
  if (error || !(bytes > static_cast<double>(space.available))) return std::nullopt;
  return "the " + integer_text(static_cast<long long>(bytes)) +
         " bytes to be written are more than the " +
         integer_text(static_cast<long long>(space.available)) + " bytes free in " +
         (folder.empty() ? std::string(".") : folder.string());
}

}  // namespace ostrel
