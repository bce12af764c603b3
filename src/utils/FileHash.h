#pragma once
// Content digests of files.

#include <string>

#include <QString>

namespace jx {

// SHA-256 of the file's bytes as 64 lower-case hex characters, streamed
// without holding the file in memory; empty when the file cannot be opened
// (a missing file or a folder).
std::string fileSha256Hex(const QString &path);

} // namespace jx
