#include "FontListModel.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <set>

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QRawFont>

#include "utils/Log.h"

namespace jx {

namespace {

// Searched in this order: the longer words before the ones they contain.
struct Word {
    const char *text;
    int value;
};
constexpr Word kWeights[] = {{"EXTRABLACK", 950}, {"ULTRABLACK", 950}, {"EXTRABOLD", 800}, {"ULTRABOLD", 800},
                             {"SEMIBOLD", 600},   {"DEMIBOLD", 600},   {"SEMILIGHT", 350}, {"DEMILIGHT", 350},
                             {"EXTRALIGHT", 200}, {"ULTRALIGHT", 200}, {"BLACK", 900},     {"HEAVY", 900},
                             {"BOLD", 700},       {"MEDIUM", 500},     {"LIGHT", 300},     {"THIN", 100},
                             {"HAIRLINE", 100}};
constexpr Word kStretches[] = {{"ULTRACONDENSED", 1}, {"EXTRACONDENSED", 2}, {"SEMICONDENSED", 4},
                               {"CONDENSED", 3},      {"ULTRAEXPANDED", 9},  {"EXTRAEXPANDED", 8},
                               {"SEMIEXPANDED", 6},   {"EXPANDED", 7}};

template <size_t N> int firstWord(const QString &key, const Word (&words)[N], int fallback) {
    for (const Word &w : words)
        if (key.contains(QLatin1String(w.text))) return w.value;
    return fallback;
}

// A glyph of "A" at 20 px with some ink: fonts that draw nothing (or only
// boxes of nothing) for Latin text are of no use in the list.
bool hasInk(const QString &family) {
    QFont font(family);
    font.setPixelSize(20);
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Latin);
    if (!raw.isValid()) return true;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("A"));
    if (glyphs.isEmpty()) return true;
    // Pixel antialiasing: subpixel maps may come back with 32-bit pixels,
    // whose first width bytes would cover a quarter of the row.
    const QImage map = raw.alphaMapForGlyph(glyphs.first(), QRawFont::PixelAntialiasing);
    if (map.height() <= 0) return false;
    const int width = std::min<qsizetype>(map.width(), map.bytesPerLine());
    for (int y = 0; y < map.height(); ++y) {
        const uchar *row = map.constScanLine(y);
        for (int x = 0; x < width; ++x)
            if (row[x] > 20) return true;
    }
    return false;
}

// The family of the font file that draws `family`, so that two names of one
// physical font list once.
QString physicalFamilyOf(const QString &family, const QList<QFontDatabase::WritingSystem> &systems) {
    const QFont font(family);
    QString name;
    const bool cjk = systems.contains(QFontDatabase::SimplifiedChinese) ||
                     systems.contains(QFontDatabase::TraditionalChinese) ||
                     systems.contains(QFontDatabase::Japanese) || systems.contains(QFontDatabase::Korean);
    if (cjk) {
        const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
        if (raw.isValid()) name = raw.familyName();
    }
    if (name.isEmpty()) name = QRawFont::fromFont(font, QFontDatabase::Any).familyName();
    return name;
}

} // namespace

std::tuple<int, int, int> fontVariantSortKey(const QString &variant, const QString &family) {
    QString key = variant;
    if (variant.size() >= 3 && variant.startsWith(QLatin1String("S:"))) {
        key = variant.mid(2);
    } else if (variant.size() >= 3 && variant.startsWith(QLatin1String("F:"))) {
        key = variant.mid(2);
        const QString prefix = family + QLatin1Char(' ');
        if (key.startsWith(prefix)) key = key.mid(prefix.size());
    }
    key = key.toUpper();
    const int slant = key.contains(QLatin1String("ITALIC")) || key.contains(QLatin1String("OBLIQUE")) ||
                              key.contains(QLatin1String("INCLINED"))
                          ? 1
                          : 0;
    return {firstWord(key, kWeights, 400), firstWord(key, kStretches, 0), slant};
}

FontListModel::FontListModel(QObject *parent) : FontListModel(&FontListModel::collectInstalledFamilies, parent) {}

FontListModel::FontListModel(FamilyCollector collector, QObject *parent)
    : QAbstractListModel(parent), collector_(std::move(collector)) {}

std::vector<FontFamilySource> FontListModel::collectInstalledFamilies() {
    std::vector<FontFamilySource> out;
    std::set<QString> physical;
    for (const QString &name : QFontDatabase::families()) {
        if (name.isEmpty() || name.front() == QLatin1Char('@') || name.front().isDigit() ||
            name.endsWith(QLatin1String("SubsetUI")))
            continue;
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(name);
        if (systems.isEmpty() || (systems.size() == 1 && systems.first() == QFontDatabase::Symbol)) continue;
        if (!hasInk(name)) continue;
        const QString file = physicalFamilyOf(name, systems);
        if (!file.isEmpty() && !physical.insert(file).second) continue;
        out.push_back({name, QFontDatabase::styles(name), systems.contains(QFontDatabase::Latin)});
    }
    return out;
}

void FontListModel::collect() {
    allFamilies_ = collector_ ? collector_() : std::vector<FontFamilySource>{};
    entries_.clear();
    std::vector<bool> taken(allFamilies_.size(), false);
    for (size_t i = 0; i < allFamilies_.size(); ++i) {
        if (taken[i]) continue;
        const FontFamilySource &src = allFamilies_[i];
        FamilyEntry e{src.name, {}, src.styles, src.supportsLatin};
        // Sub-families follow their family directly in the ascending list.
        const QString prefix = src.name + QLatin1Char(' ');
        QStringList subFamilies;
        for (size_t j = i + 1; j < allFamilies_.size() && allFamilies_[j].name.startsWith(prefix); ++j) {
            subFamilies << allFamilies_[j].name;
            taken[j] = true;
        }
        if (!subFamilies.isEmpty()) {
            // A style that a sub-family stands for (Black beside Arial Black)
            // shows once, as the sub-family.
            for (const QString &style : src.styles) {
                if (style.isEmpty()) continue;
                const bool shadowed = std::any_of(subFamilies.begin(), subFamilies.end(), [&](const QString &sub) {
                    return sub.mid(prefix.size()) == style;
                });
                if (!shadowed) e.variants << QStringLiteral("S:") + style;
            }
            for (const QString &sub : subFamilies) e.variants << QStringLiteral("F:") + sub;
            e.hasSubFamilies = true;
        } else {
            for (const QString &style : src.styles)
                if (!style.isEmpty()) e.variants << style;
            e.hasPlainStyles = !src.styles.isEmpty();
        }
        std::stable_sort(e.variants.begin(), e.variants.end(), [&](const QString &a, const QString &b) {
            return fontVariantSortKey(a, e.name) < fontVariantSortKey(b, e.name);
        });
        entries_.push_back(std::move(e));
    }
    SPDLOG_DEBUG("FontListModel: {} usable families, {} rows", allFamilies_.size(), entries_.size());
}

const FontListModel::FamilyEntry *FontListModel::entryOf(const QString &family) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const FamilyEntry &e) { return e.name == family; });
    return it == entries_.end() ? nullptr : &*it;
}

int FontListModel::familyRowOf(const QString &family) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].type == QLatin1String("family") && rows_[i].family == family) return static_cast<int>(i);
    return -1;
}

void FontListModel::rebuild(const QString &filter, const QString &expandedFamily) try {
    if (allFamilies_.empty()) collect();
    if (!built_ || filter != filter_) {
        beginResetModel();
        rows_.clear();
        filter_ = filter;
        expandedFamily_.clear();
        built_ = true;
        for (const FamilyEntry &e : entries_) {
            bool pass = filter.isEmpty() || e.name.contains(filter, Qt::CaseInsensitive);
            for (qsizetype i = 0; !pass && i < e.variants.size(); ++i) {
                const QString &v = e.variants[i];
                // The S:/F: prefixes are bookkeeping, never matched.
                const QString text = e.hasSubFamilies && v.size() > 2 ? v.mid(2) : v;
                pass = text.contains(filter, Qt::CaseInsensitive);
            }
            if (pass)
                rows_.push_back({QStringLiteral("family"), e.name, QString(), static_cast<int>(e.variants.size()),
                                 e.supportsLatin, false, QString()});
        }
        endResetModel();
    }
    if (expandedFamily == expandedFamily_) return;
    if (!expandedFamily_.isEmpty()) {
        const int row = familyRowOf(expandedFamily_);
        const FamilyEntry *e = entryOf(expandedFamily_);
        if (row >= 0 && e && !e->variants.isEmpty()) {
            const int n = static_cast<int>(e->variants.size());
            beginRemoveRows({}, row + 1, row + n);
            rows_.erase(rows_.begin() + row + 1, rows_.begin() + row + 1 + n);
            endRemoveRows();
        }
    }
    if (!expandedFamily.isEmpty()) expand(expandedFamily);
    expandedFamily_ = expandedFamily;
} catch (...) {
    reportEntryFailure("FontListModel::rebuild");
}

void FontListModel::expand(const QString &family) {
    const int row = familyRowOf(family);
    const FamilyEntry *e = entryOf(family);
    if (row < 0 || !e || e->variants.isEmpty()) return;
    const int n = static_cast<int>(e->variants.size());
    std::vector<Row> added;
    for (int i = 0; i < n; ++i) {
        const QString &v = e->variants[i];
        Row r{QStringLiteral("variant"), e->name, v, 0, e->supportsLatin, true, QString()};
        if (e->hasSubFamilies && v.startsWith(QLatin1String("S:"))) {
            r.style = v.mid(2);
        } else if (e->hasSubFamilies) {
            r.family = v.mid(2);
            r.style = r.family.mid(e->name.size() + 1);
            r.isStyleVariant = false;
        }
        r.position = n == 1       ? QStringLiteral("only")
                     : i == 0     ? QStringLiteral("first")
                     : i == n - 1 ? QStringLiteral("last")
                                  : QStringLiteral("middle");
        added.push_back(std::move(r));
    }
    beginInsertRows({}, row + 1, row + n);
    rows_.insert(rows_.begin() + row + 1, added.begin(), added.end());
    endInsertRows();
}

QString FontListModel::defaultStyleFor(const QString &family) const try {
    const FamilyEntry *e = entryOf(family);
    if (!e || !(e->hasPlainStyles || e->hasSubFamilies) || e->styles.isEmpty()) return {};
    for (const char *preferred : {"Regular", "Medium"})
        if (e->styles.contains(QLatin1String(preferred), Qt::CaseInsensitive)) return QLatin1String(preferred);
    return e->styles.first();
} catch (...) {
    reportEntryFailure("FontListModel::defaultStyleFor");
    return {};
}

int FontListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FontListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.model() != this || index.column() < 0 || index.row() < 0 ||
        index.row() >= static_cast<int>(rows_.size()))
        return {};
    const Row &r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case ItemTypeRole: return r.type;
    case ItemFamilyRole: return r.family;
    case ItemStyleRole: return r.style;
    case ItemStyleCountRole: return r.styleCount;
    case ItemSupportsLatinRole: return r.supportsLatin;
    case ItemIsStyleVariantRole: return r.isStyleVariant;
    case ItemVariantPositionRole: return r.position;
    default: return {};
    }
}

QHash<int, QByteArray> FontListModel::roleNames() const {
    return {{ItemTypeRole, "itemType"},
            {ItemFamilyRole, "itemFamily"},
            {ItemStyleRole, "itemStyle"},
            {ItemStyleCountRole, "itemStyleCount"},
            {ItemSupportsLatinRole, "itemSupportsLatin"},
            {ItemIsStyleVariantRole, "itemIsStyleVariant"},
            {ItemVariantPositionRole, "itemVariantPosition"}};
}

} // namespace jx
