#pragma once
// Makes the region guess of the utils area the QML singleton `RegionHelper`
// of module JX (the contact page picks its channel list by region).

#include <QtQml/qqml.h>

#include "utils/RegionHelper.h"

namespace jx {

struct RegionHelperForeign {
    Q_GADGET
    QML_FOREIGN(jx::RegionHelper)
    QML_NAMED_ELEMENT(RegionHelper)
    QML_SINGLETON
};

} // namespace jx
