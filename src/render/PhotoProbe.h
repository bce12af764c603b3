#pragma once
// The one question every part asks of a still picture before it uses it:
// can it be shown, and how big is it as displayed. It knows the formats the
// photo loader decodes (Qt's readers, SVG, HEIC/HEIF through libheif, camera
// RAW through LibRaw, whatever FFmpeg reads), so a file the loader can draw is
// never refused at import, and a file whose decoder reports missing or
// corrupt data is refused instead of being shown grey.
//
// Free functions without state: safe on any thread, concurrently.

#include <string>

#include <QImage>

namespace jx {

struct PhotoProbe {
    enum class Status { Ok, Unreadable, Damaged };
    Status status = Status::Unreadable;
    int width = 0;  // as displayed (EXIF / container rotation applied)
    int height = 0;
    std::string detail; // why it failed, in the reader's or decoder's words

    bool ok() const { return status == Status::Ok && width > 0 && height > 0; }
};

// Size from the file's header where the format has one; a decode only where
// it has not (SVG: the default size, 1080 x 1080 when none).
PhotoProbe probePhoto(const std::string &path);

// The picture as a QImage whose long edge is at most maxLongEdge (0: no
// bound), through the same decoders as the loader; null when none reads it.
QImage loadPhotoImage(const std::string &path, int maxLongEdge);

} // namespace jx
