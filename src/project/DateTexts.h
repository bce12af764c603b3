#pragma once
// Date and time titles of text items (title types 1 to 4) and the icon names
// of transition wire types.

#include <string>
#include <utility>

#include <QDateTime>
#include <QLocale>

namespace jx {

// The first user-interface language of the system, else the system locale.
QLocale dateTextLocale();
// Multi-line text of a date title; empty for other types or an invalid date-time.
std::string formatDateText(int titleType, const QDateTime &dateTime, const QLocale &locale);
// One-line form of the same (timeline labels).
std::string formatDateTextLine(int titleType, const QDateTime &dateTime, const QLocale &locale);
// (text before the last space, text after it); (text, "") without a space.
std::pair<std::string, std::string> splitAtLastSpace(const std::string &text);

std::string transitionPanelIconBasename(int typeWire, int kindWire = 0);
std::string transitionTrackIconStem(int typeWire, int kindWire = 0);
std::string transitionTrackIconBasename(int typeWire, int kindWire = 0);
// ".png" for shake, rotate and spin stems, ".svg" otherwise; empty stays empty.
std::string withTransitionIconExtension(const std::string &stem);

} // namespace jx
