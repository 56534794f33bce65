/*
 * Writes the whole text through an OutputFile, and only a write that returns reaches commit.
 */
#include "kestrel/writer/generated_file.h"

#include "fileio/output_file.h"

namespace ostrel::kestrel {

void write_generated_file(const std::filesystem::path& path, std::string_view text) {
  OutputFile file(path);
  file.write(text);
  file.commit();
}

}  // namespace ostrel::kestrel
