/*
 * Finds a raster image's georeference companion by trying candidate names beside it.
 * split_image_name splits the path into folder, stem and extension; first_existing tries the stem
 * plus each ending in order through find_file_case_blind, which checks the exact name before
 * scanning the folder. find_world_file tries the image's full name plus "w" first, then a list of
 * endings chosen by the upper-cased extension.
 */
#include "kestrel/images/world_file_search.h"

#include <array>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "common/text_helpers.h"
#include "kestrel/images/geotiff_reader.h"

namespace ostrel::images {

namespace fs = std::filesystem;

namespace {

struct Split {
  std::string folder, base, extension;  // folder without its separator, base name, extension
};

Split split_image_name(std::string_view image) {
  const fs::path p{std::string(image)};
  Split s;
  // A bare file name has no parent path, so "." keeps the folder scan pointed at the working
  // folder.
  s.folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
  s.base = p.stem().string();
  // extension() keeps its dot, so "map.jpg" gives "jpg".
  s.extension = p.has_extension() ? p.extension().string().substr(1) : std::string{};
  return s;
}

std::string first_existing(const Split& s, std::initializer_list<const char*> endings) {
  for (const char* ending : endings) {
    std::string found = find_file_case_blind(s.folder, s.base + ending);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace

std::string find_file_case_blind(std::string_view folder, std::string_view name) {
  std::error_code error;
  const fs::path dir{std::string(folder)};
  const fs::path exact = dir / std::string(name);
  if (fs::is_regular_file(exact, error)) return exact.string();
  // An error opening or stepping through the folder ends the scan and gives empty.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (equal_case_blind(it->path().filename().string(), name) && it->is_regular_file(error))
      return it->path().string();
  }
  return {};
}

std::string find_world_file(std::string_view image) {
  const Split s = split_image_name(image);
  const std::string own = fs::path{std::string(image)}.filename().string();
  // For "map.jpg" this tries "map.jpgw" before any ending of the list.
  if (std::string found = find_file_case_blind(s.folder, own + "w"); !found.empty()) return found;
  const std::string e = upper_case(s.extension);
  if (e == "JPG")
    return first_existing(s, {".jpw", ".jgw", ".jpgw", ".tab", ".hdr", ".egb", ".grf"});
  if (e == "BMP")
    return first_existing(s, {".bpw", ".bmw", ".bmpw", ".tab", ".hdr", ".egb", ".grf"});
  if (e == "GIF")
    return first_existing(s, {".gfw", ".giw", ".gifw", ".tab", ".hdr", ".egb", ".grf"});
  if (e == "PNG") return first_existing(s, {".tab", ".hdr", ".egb", ".grf"});
  if (e == "TGA") return first_existing(s, {".tgw", ".tgaw", ".tab", ".hdr", ".egb", ".grf"});
  // Matches both TIF and TIFF; a TIFF georeferenced by its own tags needs no companion.
  if (e.starts_with("TIF")) {
    const auto tags = read_geotiff_tags(GeoTiffMode::georeference, fs::path{std::string(image)});
    if (tags && tags->georeferenced) return std::string(image);
    std::string found =
        first_existing(s, {".tfw", ".tiw", ".tifw", ".tiffw", ".tab", ".hdr", ".grf", ".egb"});
    // Unlike the other kinds, a TIFF without a companion yields its own name rather than empty.
    return found.empty() ? std::string(image) : found;
  }
  return {};
}

}  // namespace ostrel::images
