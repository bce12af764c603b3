#pragma once
// HEIF-family photos (".heic", ".heif") through libheif: the primary image or
// its first embedded thumbnail, as RGBA in display orientation.

#include <string>

#include "core/DecodedPhoto.h"

namespace jx {

// The primary image at full size; true when out holds a valid RGBA image.
bool decodeHeifImage(const std::string &path, DecodedPhoto *out);
// The first thumbnail of the primary image at its own size; false when the file has none.
bool decodeHeifThumbnail(const std::string &path, DecodedPhoto *out);
// The primary image's display size (after its rotation) from the file's
// boxes, without decoding; false when libheif cannot read the file.
bool probeHeifSize(const std::string &path, int *outWidth, int *outHeight);

} // namespace jx
