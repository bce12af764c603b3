#pragma once
// The title a project shows in lists: its name, else its creation date in
// the user-interface language, else its folder's name.

#include <QString>

#include "project/ProjectBrief.h"

namespace jx {

QString projectDisplayTitle(const ProjectBrief &brief, const QString &projectDir);
// The same with the language given (a UI language code such as "en", "ja").
QString projectDisplayTitle(const ProjectBrief &brief, const QString &projectDir, const QString &language);

} // namespace jx
