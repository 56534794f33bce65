// The size of an image that FreeImage does not recognise, through Qt's image reader.
#pragma once

namespace ostrel::images {

// Makes the raster readers measure such images through QImageReader.
void install_qt_image_size_fallback();

}  // namespace ostrel::images
