/*
 * Registers a size reader for images FreeImage does not recognise: QImageReader is asked for the
 * size, and an invalid size, as for an unreadable file, gives nothing.
 */
#include "kestrel/images/qt/qt_image_size.h"

#include <QImageReader>
#include <QString>

#include "kestrel/images/raster_picture.h"

namespace ostrel::images {

void install_qt_image_size_fallback() {
  set_image_size_fallback(
      [](std::string_view name) -> std::optional<std::pair<std::int32_t, std::int32_t>> {
        // The length is passed explicitly because a string_view need not end in a null.
        QImageReader reader(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        const QSize size = reader.size();
        if (!size.isValid()) return std::nullopt;
        return std::pair{static_cast<std::int32_t>(size.width()),
                         static_cast<std::int32_t>(size.height())};
      });
}

}  // namespace ostrel::images
