#pragma once
// The fonts a text item can use, for the font panel: one row per family and,
// below the one family the panel has expanded, one row per style variant.
// Families whose names extend another family's name by a space and a word
// ("Arial Black" after "Arial") show as variants of that family, not as rows
// of their own. The families are collected from the font database once per
// model, at the first rebuild; later rebuilds only filter and expand.
// GUI thread only.

#include <functional>
#include <tuple>
#include <vector>

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace jx {

// One usable family as the font database describes it.
struct FontFamilySource {
    QString name;
    QStringList styles; // the database's style names, unsorted
    bool supportsLatin = false;
};

// (weight, stretch, slant) that a style or sub-family name spells; variants
// sort by it. `family` is stripped from a sub-family name first.
std::tuple<int, int, int> fontVariantSortKey(const QString &variant, const QString &family);

class FontListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by InspectorViewModel")

public:
    enum Role {
        ItemTypeRole = Qt::UserRole + 1,
        ItemFamilyRole,
        ItemStyleRole,
        ItemStyleCountRole,
        ItemSupportsLatinRole,
        ItemIsStyleVariantRole,
        ItemVariantPositionRole,
    };

    // The usable families in the database's ascending order.
    using FamilyCollector = std::function<std::vector<FontFamilySource>()>;

    // Collects from the platform font database (collectInstalledFamilies).
    explicit FontListModel(QObject *parent = nullptr);
    FontListModel(FamilyCollector collector, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows of the families that match `filter` (name or a variant, ignoring
    // case), with `expandedFamily`'s variants below its row. The same filter
    // keeps the rows and only moves the expansion.
    Q_INVOKABLE void rebuild(const QString &filter, const QString &expandedFamily);
    // "Regular", else "Medium" (when the family has such a style, in any
    // case), else its first style; empty for an unknown family.
    Q_INVOKABLE QString defaultStyleFor(const QString &family) const;

    // Every family of the font database that draws Latin or other real text:
    // no vertical ("@") or digit-led names, no UI subsets, no symbol-only
    // fonts, none whose "A" has no ink, one name per physical font.
    static std::vector<FontFamilySource> collectInstalledFamilies();

private:
    struct FamilyEntry {
        QString name;
        QStringList variants; // plain styles, or "S:" styles and "F:" sub-families
        QStringList styles;
        bool supportsLatin = false;
        bool hasPlainStyles = false;
        bool hasSubFamilies = false;
    };
    struct Row {
        QString type;
        QString family;
        QString style;
        int styleCount = 0;
        bool supportsLatin = false;
        bool isStyleVariant = false;
        QString position;
    };

    void collect();
    const FamilyEntry *entryOf(const QString &family) const;
    int familyRowOf(const QString &family) const;
    void expand(const QString &family);

    FamilyCollector collector_;
    std::vector<FontFamilySource> allFamilies_;
    std::vector<FamilyEntry> entries_;
    std::vector<Row> rows_;
    QString filter_;
    QString expandedFamily_;
    bool built_ = false;
};

} // namespace jx
