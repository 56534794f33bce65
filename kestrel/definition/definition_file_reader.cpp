#include "kestrel/definition/definition_file_reader.h"

#include <cstring>
#include <utility>

#include "common/folders.h"
#include "common/number_format.h"
#include "common/prompt.h"
#include "fileio/text_line_reader.h"
#include "kestrel/definition/definition_file_keys.h"
#include "kestrel/definition/definition_file_sections.h"
#include "kestrel/definition/definition_file_v1_reader.h"
#include "kestrel/definition/model_names.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view read_failed = "An error occured while reading the parameters: ";
constexpr std::string_view file_empty = "The specified file was empty";

// Returns the version of the file from its first non-empty line, which it consumes: the
// number after "Version " rounded to a whole number, 0 when the line does not begin "Ver".
int read_version(TextFile& file) {
  std::string line;
  while (line.empty() && !file.at_end()) line = std::string(trim_blanks(read_text_line(file)));
  if (!starts_with_text(line, "Ver")) return 0;
  return to_whole_number(leading_value(line.size() > 8 ? std::string_view(line).substr(8) : ""));
}

// Says why the file could not be read: "cannot open '<name>': <reason>" when it did not open.
std::string file_failure_text(const FileError& failure) {
  if (failure.operation() == "open" && failure.error_number() != 0)
    return "cannot open '" + failure.path().string() +
           "': " + std::strerror(failure.error_number());
  return failure.what();
}

// A file named relative to the definition, and not found from the current folder, is taken
// from beside the definition: a file dialog never moves the current folder, so a
// definition read from elsewhere keeps finding the files that lie beside it.
void take_file_beside(const std::filesystem::path& folder, std::string& name) {
  const std::string trimmed(trim_blanks(name));
  const auto native = native_path(trimmed);
  std::error_code error;
  if (trimmed.empty() || !native || !native->is_relative() ||
      std::filesystem::is_regular_file(*native, error))
    return;
  const std::filesystem::path beside = (folder / *native).lexically_normal();
  if (std::filesystem::is_regular_file(beside, error)) name = beside.string();
}

// The data files and every model file the definition names (a model text that is "null" or
// a value names none).
void take_files_beside(const std::filesystem::path& definition, inversion_definition& d) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(definition, error).parent_path();
  if (error) return;
  for (std::string& name : d.data_files) take_file_beside(folder, name);
  for (std::string* model : {&d.initial_model, &d.reference_model, &d.weighting_model,
                             &d.model_bounds[0], &d.model_bounds[1], &d.rock_property_model})
    if (is_file_value(*model)) take_file_beside(folder, *model);
}

}  // namespace

int read_inversion_parameter_file(const std::filesystem::path& fname, int group,
                                  inversion_definition& loaded, Prompt& messages,
                                  const definition_file_services& services) {
  // The file is read into a copy, so that a failure leaves the definition as it was.
  inversion_definition read = loaded;
  try {
    TextFile file(fname);
    const int version = read_version(file);
    if (file.at_end()) {
      messages.show_message(file_empty, {}, MessageIcon::exclamation);
      return -1;
    }
    if (version < 2)
      detail::read_inversion_parameters_V1(file, group, read, services, fname.string());
    else
      detail::read_inversion_parameters(file, version, read);
    detail::read_definition_sections(file, group, read, services.transformer);
    take_files_beside(fname, read);
  } catch (const detail::definition_file_given_up&) {
    return -1;
  } catch (const detail::definition_file_rejected& rejected) {
    messages.show_message(rejected.what(), {}, MessageIcon::exclamation);
    return -1;
  } catch (const FileError& failure) {
    messages.show_message(std::string(read_failed) + file_failure_text(failure), {},
                          MessageIcon::critical);
    return -1;
  } catch (const Failure& error) {
    messages.show_message(std::string(read_failed) + error.what(), {}, MessageIcon::critical);
    return -1;
  }
  loaded = std::move(read);
  return 0;
}

}  // namespace ostrel::kestrel
