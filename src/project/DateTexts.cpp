#include "project/DateTexts.h"

#include <array>
#include <string_view>

namespace jx {

namespace {

QLocale englishLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

std::string utf8(const QString &s) { return s.toStdString(); }

// (hours:minutes, AM/PM marker) of a date-time, in English.
std::pair<std::string, std::string> englishClock(const QDateTime &dateTime) {
    return splitAtLastSpace(utf8(englishLocale().toString(dateTime, QStringLiteral("hh:mm AP"))));
}

std::string englishMonthDay(const QDateTime &dateTime) {
    const QLocale en = englishLocale();
    return utf8(en.toString(dateTime, QStringLiteral("MMM")).toUpper()) + " " +
           utf8(en.toString(dateTime, QStringLiteral("dd")));
}

struct IconRow {
    int type;
    std::string_view name; // panel name; the track stem is "small_" + name
};

constexpr std::array<IconRow, 38> kIconRows = {{
    {1, "fade_black"},
    {2, "fade_white"},
    {3, "dissolve"},
    {4, "dissolve_2"},
    {5, "flood_light"},
    {6, "blur"},
    {7, "pixelate"},
    {8, "blink"},
    {20, "zoom_blur"},
    {21, "zoom_blur_reverse"},
    {30, "zoom_out_left"},
    {31, "zoom_in_right"},
    {40, "shake_to_bottom_left"},
    {41, "shake_to_top_right"},
    {42, "shake_to_top_left"},
    {43, "shake_to_bottom_right"},
    {50, "shake_to_left"},
    {51, "shake_to_right"},
    {52, "shake_to_top"},
    {53, "shake_to_bottom"},
    {60, "circle_crop_in"},
    {61, "circle_crop_out"},
    {70, "push_to_left"},
    {71, "push_to_right"},
    {72, "push_to_top"},
    {73, "push_to_bottom"},
    {80, "rotate_blur_reverse"},
    {81, "rotate_blur"},
    {90, "spin_right"},
    {91, "spin_left"},
    {100, "slide_to_left"},
    {101, "slide_to_right"},
    {102, "slide_to_top"},
    {103, "slide_to_bottom"},
    {110, "wipe_from_right"},
    {111, "wipe_from_left"},
    {112, "wipe_from_bottom"},
    {113, "wipe_from_top"},
}};

// Panel name of a wire type; the open/close pair depends on the kind.
std::string iconName(int typeWire, int kindWire) {
    if (typeWire == 9) return kindWire == 1 ? "vertical_open" : "vertical_close";
    if (typeWire == 10) return kindWire == 1 ? "horizontal_open" : "horizontal_close";
    for (const IconRow &row : kIconRows)
        if (row.type == typeWire) return std::string(row.name);
    return {};
}

} // namespace

QLocale dateTextLocale() {
    const QStringList languages = QLocale::system().uiLanguages();
    if (!languages.isEmpty()) return QLocale(languages.first());
    return QLocale::system();
}

std::pair<std::string, std::string> splitAtLastSpace(const std::string &text) {
    const auto pos = text.rfind(' ');
    if (pos == std::string::npos) return {text, std::string()};
    return {text.substr(0, pos), text.substr(pos + 1)};
}

std::string formatDateText(int titleType, const QDateTime &dateTime, const QLocale &locale) {
    if (!dateTime.isValid()) return {};
    switch (titleType) {
    case 1:
        return utf8(locale.toString(dateTime, QStringLiteral("d"))) + "\n" +
               utf8(locale.toString(dateTime, QStringLiteral("MMMM")).toUpper());
    case 2:
        return utf8(locale.toString(dateTime, QStringLiteral("MMMM"))) + "\n" +
               utf8(locale.toString(dateTime, QStringLiteral("d")));
    case 3: {
        const auto [clock, marker] = englishClock(dateTime);
        const auto colon = clock.find(':');
        if (colon == std::string::npos) return clock;
        return clock.substr(0, colon) + "\n" + clock.substr(colon + 1) + "\n" + englishMonthDay(dateTime);
    }
    case 4: {
        const auto [clock, marker] = englishClock(dateTime);
        return marker.empty() ? clock : clock + "\n" + marker;
    }
    default: return {};
    }
}

std::string formatDateTextLine(int titleType, const QDateTime &dateTime, const QLocale &locale) {
    if (!dateTime.isValid()) return {};
    switch (titleType) {
    case 1:
    case 2:
        return utf8(locale.toString(dateTime, QStringLiteral("MMMM")).toUpper()) + " " +
               utf8(locale.toString(dateTime, QStringLiteral("d")));
    case 3: return englishClock(dateTime).first + " " + englishMonthDay(dateTime);
    case 4: {
        const auto [clock, marker] = englishClock(dateTime);
        return marker.empty() ? clock : clock + " " + marker;
    }
    default: return {};
    }
}

std::string transitionPanelIconBasename(int typeWire, int kindWire) {
    if (typeWire == 1000) return "none";
    return iconName(typeWire, kindWire);
}

std::string transitionTrackIconStem(int typeWire, int kindWire) {
    const std::string name = iconName(typeWire, kindWire);
    return name.empty() ? std::string() : "small_" + name;
}

std::string transitionTrackIconBasename(int typeWire, int kindWire) {
    return withTransitionIconExtension(transitionTrackIconStem(typeWire, kindWire));
}

std::string withTransitionIconExtension(const std::string &stem) {
    if (stem.empty()) return {};
    for (std::string_view prefix : {"small_shake", "small_rotate", "small_spin"})
        if (stem.compare(0, prefix.size(), prefix) == 0) return stem + ".png";
    return stem + ".svg";
}

} // namespace jx
