/*
 * Saves a definition under the name chosen in the dialog: ".inp" is added to a name without an
 * extension, an existing file is kept if the user answers No, and the name joins the recent list
 * only after the writer succeeds.
 */
#include "kestrel/definition/definition_file_commands.h"

#include "common/error_message.h"
#include "common/folders.h"
#include "common/path_text.h"
#include "common/prompt.h"
#include "kestrel/definition/definition_file_writer.h"

namespace ostrel::kestrel {

int save_definition_file(std::string fname, inversion_definition& current, recent_file_list& recent,
                         const SettingsStore& store, Prompt& messages,
                         point_transformer* transformer) {
  if (file_extension(fname).empty()) fname += ".inp";
  if (!existing_file_name(fname).empty() &&
      messages.ask("That file already, exists, overwrite?", Buttons::yes_no, Answer::yes) ==
          Answer::no)
    return 1;
  // A name on a drive or a network share has no place on this system.
  const auto path = native_path(fname);
  if (!path) {
    show_error(messages, "writing the parameters file",
               "cannot create '" + fname + "': No such file or directory");
    return -1;
  }
  // The -1 return comes before add_file_to_MRU, so a failed write never reaches the recent list.
  if (save_inversion_parameters(*path, current, messages, transformer) != 0) return -1;
  add_file_to_MRU(recent, fname, store, messages);
  return 0;
}

}  // namespace ostrel::kestrel
