#pragma once
// Makes the file-URL helper of the utils area the QML singleton `PathUtils`
// of module JX (the library toolbar turns picked file URLs into paths).

#include <QtQml/qqml.h>

#include "utils/PathUtils.h"

namespace jx {

struct PathUtilsForeign {
    Q_GADGET
    QML_FOREIGN(jx::PathUtils)
    QML_NAMED_ELEMENT(PathUtils)
    QML_SINGLETON
};

} // namespace jx
