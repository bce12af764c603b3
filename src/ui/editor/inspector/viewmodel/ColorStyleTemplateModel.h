#pragma once
// The colour styles the text colour panel offers: the user's own templates
// (newest first, kept in the settings store under "textColorStyleTemplates")
// followed by the built-in presets read from the program's resources. Every
// row has a small swatch picture (a "T" in the style's fill and stroke) in
// the cache folder "jx/color-style-templates", named after the row's id.
// GUI thread only.

#include <QAbstractListModel>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace jx {

struct ColorStyleTemplate {
    QString id;
    bool isDefault = false;
    uint32_t fillColor = 0xFFFFFFFFu;
    bool borderEnabled = false;
    uint32_t strokeColor = 0xFF000000u;
    double strokeWidth = 6.0;
    bool shadowEnabled = false;
    uint32_t shadowColor = 0xFF000000u;
    int shadowBlur = 50;
    double shadowOffsetX = 0.0;
    double shadowOffsetY = 1.2;
    bool backgroundEnabled = false;
    uint32_t backgroundColor = 0xFF000000u;
    int backgroundRadius = 0;
    double backgroundPaddingX = 0.0;
    double backgroundPaddingY = 0.0;
    double backgroundOffsetX = 0.0;
    double backgroundOffsetY = 0.0;
};

// Whether `style` (a text's colour fields) shows as the template `t`: colours
// compare by RGB and whole opacity percent, stroke widths rounded, box
// paddings and offsets to a tenth; parts switched off are not compared.
bool colorStyleMatches(const ColorStyleTemplate &t, const ColorStyleTemplate &style);

class ColorStyleTemplateModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by InspectorViewModel")

public:
    enum Role { SwatchUrlRole = Qt::UserRole + 1, BackgroundEnabledRole, BackgroundColorRole, IsDefaultRole };

    static constexpr const char *kSettingsKey = "textColorStyleTemplates";
    static constexpr const char *kPresetsResource = ":/qt/qml/JX/resources/styles/text-color-style-presets.json";

    // Loads the stored templates and the presets (from `presetsPath`) and
    // renders every swatch.
    explicit ColorStyleTemplateModel(QObject *parent = nullptr,
                                     const QString &presetsPath = QString::fromLatin1(kPresetsResource));

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A copy of the row; defaults (with a warning) outside the list.
    ColorStyleTemplate at(int row) const;
    // Adds a user template as row 0 under a fresh id, renders it and saves.
    void prepend(ColorStyleTemplate t);
    // Removes a user template row with its swatch file and saves; presets and
    // rows outside the list are refused with a warning.
    bool removeAt(int row);
    // The first row that `style` matches, or -1.
    int match(const ColorStyleTemplate &style) const;

    static QString swatchPath(const ColorStyleTemplate &t);
    static void renderSwatch(const ColorStyleTemplate &t);

private:
    void load(const QString &presetsPath);
    void save() const;

    QVector<ColorStyleTemplate> rows_;
};

} // namespace jx
