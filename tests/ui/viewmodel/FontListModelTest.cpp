// The font list: family rows with sub-families folded in as variants, the
// style order, filtering and expansion, and the default style of a family.
// The families come from a fixed list here; FontFixtureTest reads real fonts.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>

#include <cstdio>
#include <filesystem>

#include "support/TestEnvironment.h"
#include "ui/editor/inspector/viewmodel/FontListModel.h"

namespace jx::test {
namespace {

QStringList list(std::initializer_list<const char *> items) {
    QStringList out;
    for (const char *i : items) out << QString::fromUtf8(i);
    return out;
}

std::vector<FontFamilySource> arialSet() {
    return {{"Arial", list({"Regular", "Italic", "Bold", "Bold Italic", "Black"}), true},
            {"Arial Black", list({"Regular"}), true},
            {"Arial Narrow", list({"Regular", "Bold"}), true},
            {"Bahnschrift", list({"Light", "Regular", "SemiBold"}), true},
            {"Book Face", list({"Book", "Medium"}), false},
            {"Heavy Face", list({"Light", "Heavy"}), true}};
}

QStringList column(const FontListModel &m, int role) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r), role).toString();
    return out;
}

TEST(FontListModel, SubFamiliesFoldIntoTheirFamilyInStyleOrder) {
    FontListModel model(arialSet, nullptr);
    model.rebuild(QString(), QString());
    EXPECT_EQ(column(model, FontListModel::ItemFamilyRole),
              list({"Arial", "Bahnschrift", "Book Face", "Heavy Face"}));
    EXPECT_EQ(model.data(model.index(0), FontListModel::ItemStyleCountRole).toInt(), 6);

    model.rebuild(QString(), QStringLiteral("Arial"));
    ASSERT_EQ(model.rowCount(), 10);
    QStringList styles, families, positions, kinds;
    for (int r = 1; r <= 6; ++r) {
        styles << model.data(model.index(r), FontListModel::ItemStyleRole).toString();
        families << model.data(model.index(r), FontListModel::ItemFamilyRole).toString();
        positions << model.data(model.index(r), FontListModel::ItemVariantPositionRole).toString();
        kinds << (model.data(model.index(r), FontListModel::ItemIsStyleVariantRole).toBool() ? "style" : "family");
    }
    // The database's Black shows once: as the sub-family Arial Black.
    EXPECT_EQ(styles, list({"Regular", "Narrow", "Italic", "Bold", "Bold Italic", "Black"}));
    EXPECT_EQ(families, list({"Arial", "Arial Narrow", "Arial", "Arial", "Arial", "Arial Black"}));
    EXPECT_EQ(kinds, list({"style", "family", "style", "style", "style", "family"}));
    EXPECT_EQ(positions, list({"first", "middle", "middle", "middle", "middle", "last"}));
    EXPECT_EQ(model.data(model.index(1), FontListModel::ItemTypeRole).toString(), "variant");
    EXPECT_FALSE(model.data(model.index(10), FontListModel::ItemTypeRole).isValid());
}

TEST(FontListModel, StyleOrderTable) {
    struct Case {
        const char *variant;
        int weight, stretch, slant;
    } cases[] = {{"SemiBold Italic", 600, 0, 1}, {"SemiCondensed", 400, 4, 0}, {"Condensed", 400, 3, 0},
                 {"Light", 300, 0, 0},           {"Regular", 400, 0, 0},      {"Medium", 500, 0, 0},
                 {"ExtraBlack", 950, 0, 0},      {"Hairline Oblique", 100, 0, 1},
                 {"S:Bold", 700, 0, 0},          {"F:Arial Black", 900, 0, 0}, {"F:Arial Narrow", 400, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        EXPECT_EQ(fontVariantSortKey(QString::fromUtf8(c.variant), QStringLiteral("Arial")),
                  std::make_tuple(c.weight, c.stretch, c.slant));
    }
}

TEST(FontListModel, FilterAndExpansionNotifyOnlyWhatChanged) {
    FontListModel model(arialSet, nullptr);
    model.rebuild(QString(), QStringLiteral("Arial"));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    model.rebuild(QString(), QStringLiteral("Arial"));
    EXPECT_EQ(resets.count() + inserts.count() + removes.count(), 0);

    // Black reaches Arial through its sub-family; the new filter expands again.
    model.rebuild(QStringLiteral("bLaCk"), QStringLiteral("Arial"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(model.rowCount(), 7);
    model.rebuild(QStringLiteral("bLaCk"), QStringLiteral("Bahnschrift")); // no row under this filter
    EXPECT_EQ(removes.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    model.rebuild(QStringLiteral("bLaCk"), QString());
    EXPECT_EQ(removes.count(), 1);

    model.rebuild(QStringLiteral("S:"), QString()); // prefixes are never matched
    EXPECT_EQ(model.rowCount(), 0);
    model.rebuild(QStringLiteral("semibold"), QString());
    EXPECT_EQ(column(model, FontListModel::ItemFamilyRole), list({"Bahnschrift"}));
}

TEST(FontListModel, DefaultStyleTable) {
    FontListModel model([] {
        return std::vector<FontFamilySource>{{"A", list({"Light", "regular", "Bold"}), true},
                                             {"B", list({"Book", "Medium"}), true},
                                             {"C", list({"Light", "Heavy"}), true},
                                             {"D", {}, true}};
    }, nullptr);
    model.rebuild(QString(), QString());
    EXPECT_EQ(model.defaultStyleFor("A"), "Regular");
    EXPECT_EQ(model.defaultStyleFor("B"), "Medium");
    EXPECT_EQ(model.defaultStyleFor("C"), "Light");
    EXPECT_EQ(model.defaultStyleFor("D"), "");
    EXPECT_EQ(model.defaultStyleFor("Nope"), "");
}

// Lists the installed fonts as the model shows them, one row a line with
// DejaVu Sans expanded. Runs in a child whose fontconfig sees the fixture only.
int listInstalledFonts() {
    int argc = 1;
    char name[] = "fonts";
    char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FontListModel model;
    model.rebuild(QString(), QStringLiteral("DejaVu Sans"));
    for (int r = 0; r < model.rowCount(); ++r) {
        const auto at = [&](int role) { return model.data(model.index(r), role).toString().toStdString(); };
        std::printf("%s|%s|%s|%s\n", at(FontListModel::ItemTypeRole).c_str(), at(FontListModel::ItemFamilyRole).c_str(),
                    at(FontListModel::ItemStyleRole).c_str(), at(FontListModel::ItemStyleCountRole).c_str());
    }
    return 0;
}
const bool listInstalledFontsRegistered = registerChildMain("font-list", &listInstalledFonts);

// Copies a few faces of Debian's DejaVu package into a private font folder.
TEST(FontListModel, FixtureFontSetListsFamiliesWithTheirSubFamily) {
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu";
    const char *faces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSansMono.ttf",
                           "DejaVuSerif.ttf", "DejaVuSerif-Italic.ttf"};
    TempDir dir;
    std::filesystem::create_directories(dir / "fonts");
    for (const char *face : faces) {
        if (!std::filesystem::exists(source / face)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        std::filesystem::copy_file(source / face, dir / "fonts" / face);
    }
    writeFile(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" +
                                      (dir / "fonts").string() + "</dir><cachedir>" + (dir / "cache").string() +
                                      "</cachedir></fontconfig>\n");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JX_TEST_CHILD"), QStringLiteral("font-list"));
    env.insert(QStringLiteral("FONTCONFIG_FILE"), QString::fromStdString((dir / "fonts.conf").string()));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Mono follows Sans in the ascending list, so it is one of Sans's variants.
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(),
              list({"family|DejaVu Sans||4", "variant|DejaVu Sans|Book|0", "variant|DejaVu Sans Mono|Mono|0",
                    "variant|DejaVu Sans|Oblique|0", "variant|DejaVu Sans|Bold|0", "family|DejaVu Serif||2"})
                  .join(QLatin1Char('\n'))
                  .toStdString());
}

} // namespace
} // namespace jx::test
