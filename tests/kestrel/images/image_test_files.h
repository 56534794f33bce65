// Files the image tests make: small Geosoft grids and FreeImage-written pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::image_files {

// Returns the path of a fixture in tests/data/kestrel/images.
std::filesystem::path fixture(const std::string& name);

// Copies a fixture into the folder (under another name when given); returns the copy.
std::filesystem::path copy_fixture(const std::filesystem::path& folder, const std::string& name,
                                   const std::string& as = {});

// Writes a float grid of columns x rows (values from the south row, value(c, r) = c + 1000 r).
void write_grid(const std::filesystem::path& path, std::int32_t columns, std::int32_t rows,
                float x0, float y0, float dx, float dy);

// Writes a picture: the left half red, the right half blue, as JPEG, PNG or BMP by the
// name's extension.
void write_picture(const std::filesystem::path& path, int width, int height);

// Returns the "~VZ" files left in the temporary folder.
std::vector<std::filesystem::path> temporary_leftovers();

}  // namespace ostrel::image_files
