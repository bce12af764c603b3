#pragma once
// The user's region as the Linux locale environment states it.

#include <string>

namespace jx::platform {

// Territory code ("CN", "HK", ...) of the first non-empty value among LC_ALL,
// LC_ADDRESS and LANG, in that order (the order in which they override each
// other); empty when that value names no territory ("C", "POSIX", "en").
std::string localeTerritoryFromEnvironment();

// The territory part of one locale value such as "zh_CN.UTF-8@euro".
std::string territoryOfLocaleValue(const std::string &value);

// The value that decides the address region: LC_ALL, else LC_ADDRESS, else LANG.
std::string effectiveAddressLocale(const char *lcAll, const char *lcAddress, const char *lang);

} // namespace jx::platform
