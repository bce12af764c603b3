#include "utils/RegionHelper.h"

#include <QLocale>

#include "platform/LocaleRegion.h"
#include "utils/Log.h"

namespace jx {

RegionHelper::RegionHelper(QObject *parent) : QObject(parent) {}
RegionHelper::~RegionHelper() = default;

bool RegionHelper::isChinaRegion() { return isChinaRegionFor(platform::localeTerritoryFromEnvironment()); }

bool RegionHelper::isChinaRegionFor(const std::string &environmentTerritory) {
    if (!environmentTerritory.empty()) return environmentTerritory == "CN";
    SPDLOG_WARN("RegionHelper: no region in LC_ALL/LC_ADDRESS/LANG, falling back to QLocale::system()");
    return QLocale::system().territory() == QLocale::China;
}

} // namespace jx
