#include "platform/LocaleRegion.h"

#include <cstdlib>

namespace jx::platform {

std::string territoryOfLocaleValue(const std::string &value) {
    // language[_territory][.codeset][@modifier]
    const std::size_t end = value.find_first_of(".@");
    const std::string name = value.substr(0, end);
    const std::size_t underscore = name.find('_');
    if (underscore == std::string::npos) return {};
    return name.substr(underscore + 1);
}

std::string effectiveAddressLocale(const char *lcAll, const char *lcAddress, const char *lang) {
    for (const char *value : {lcAll, lcAddress, lang})
        if (value && *value) return value;
    return {};
}

std::string localeTerritoryFromEnvironment() {
    return territoryOfLocaleValue(
        effectiveAddressLocale(std::getenv("LC_ALL"), std::getenv("LC_ADDRESS"), std::getenv("LANG")));
}

} // namespace jx::platform
