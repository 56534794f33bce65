#include "kestrel/writer/generated_file.h"

#include "kestrel/files/file_common.h"

namespace ostrel::kestrel {

std::string write_generated_file(const std::filesystem::path& path, std::string_view text) {
  output_file file(path);
  file.write(text);
  return file.commit();
}

}  // namespace ostrel::kestrel
