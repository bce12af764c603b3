#pragma once
// Whole-file writes that never leave a half-written file behind: the content
// goes to a temporary sibling that is flushed and then renamed over the target.

#include <QByteArray>
#include <QString>

namespace jx {

// Writes content to path atomically, creating missing parent folders. On
// failure the previous file is untouched and errorText (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &content, QString *errorText = nullptr);

} // namespace jx
