#pragma once
// Whether a JPEG file decodes whole. Qt's reader, like most viewers, paints a
// truncated or damaged JPEG with grey where the data ran out and reports
// success; the import asks here first so such a file is refused with a reason
// instead of becoming a grey picture.

#include <string>

namespace jx {

struct JpegIntegrity {
    bool isJpeg = false;  // the file starts with the JPEG start-of-image marker
    bool damaged = false; // the decoder met missing or corrupt data
    std::string detail;   // the decoder's own words for the first fault
};

// Decodes the file at one eighth of its size (the entropy data is still read
// in full) and collects libjpeg's data warnings. Any thread.
JpegIntegrity checkJpegIntegrity(const std::string &path);

} // namespace jx
