// Where the file dialogs open and what a typed entry means.

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ui/theme/FileDialogFolders.h"

namespace jx {
namespace {

class FileDialogFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        QSettings().remove(QStringLiteral("fileDialog"));
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("clips/day one"));
        QFile(dir.path() + QStringLiteral("/clips/a.mp4")).open(QIODevice::WriteOnly);
        QFile(dir.path() + QStringLiteral("/clips/b c.mp4")).open(QIODevice::WriteOnly);
    }
    void TearDown() override { QSettings().remove(QStringLiteral("fileDialog")); }
    QString at(const QString &rel) const { return QDir::cleanPath(dir.path() + QLatin1Char('/') + rel); }

    QTemporaryDir dir;
    FileDialogFolders folders;
};

TEST_F(FileDialogFoldersTest, EachKindStartsInItsStandardFolderThenInTheLastOneUsed) {
    const struct {
        const char *kind;
        QStandardPaths::StandardLocation location;
    } kinds[] = {{"video", QStandardPaths::MoviesLocation},
                 {"picture", QStandardPaths::PicturesLocation},
                 {"audio", QStandardPaths::MusicLocation},
                 {"subtitle", QStandardPaths::DocumentsLocation},
                 {"other", QStandardPaths::HomeLocation}};
    for (const auto &k : kinds) {
        const QString standard = QStandardPaths::writableLocation(k.location);
        QDir().mkpath(standard);
        EXPECT_EQ(folders.startFolder(QString::fromLatin1(k.kind)), QDir::cleanPath(standard)) << k.kind;
    }
    folders.rememberFolder(QStringLiteral("video"), at(QStringLiteral("clips")));
    EXPECT_EQ(folders.startFolder(QStringLiteral("video")), at(QStringLiteral("clips")));
    EXPECT_NE(folders.startFolder(QStringLiteral("audio")), at(QStringLiteral("clips"))) << "kept per kind";

    // A folder that went away is not offered; one that never existed is not kept.
    folders.rememberFolder(QStringLiteral("video"), at(QStringLiteral("nowhere")));
    EXPECT_EQ(folders.startFolder(QStringLiteral("video")), at(QStringLiteral("clips")));
    QDir(at(QStringLiteral("clips"))).removeRecursively();
    EXPECT_EQ(folders.startFolder(QStringLiteral("video")),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)));
}

TEST_F(FileDialogFoldersTest, TypedEntriesResolveAgainstTheShownFolder) {
    const QString clips = at(QStringLiteral("clips"));
    struct Case {
        QString typed;
        QStringList paths;
        QList<bool> dirs;
        QList<bool> exist;
    } cases[] = {
        {QStringLiteral("a.mp4"), {at(QStringLiteral("clips/a.mp4"))}, {false}, {true}},
        {QStringLiteral("  b c.mp4 "), {at(QStringLiteral("clips/b c.mp4"))}, {false}, {true}},
        {QStringLiteral("\"a.mp4\" \"b c.mp4\""),
         {at(QStringLiteral("clips/a.mp4")), at(QStringLiteral("clips/b c.mp4"))},
         {false, false},
         {true, true}},
        {QStringLiteral("day one"), {at(QStringLiteral("clips/day one"))}, {true}, {true}},
        {QStringLiteral(".."), {dir.path()}, {true}, {true}},
        {at(QStringLiteral("clips/a.mp4")), {at(QStringLiteral("clips/a.mp4"))}, {false}, {true}},
        {QStringLiteral("missing.mp4"), {at(QStringLiteral("clips/missing.mp4"))}, {false}, {false}},
        {QStringLiteral("~"), {QDir::homePath()}, {true}, {true}},
        {QStringLiteral("   "), {}, {}, {}},
    };
    for (const Case &c : cases) {
        const QVariantList got = folders.resolveTyped(c.typed, clips);
        ASSERT_EQ(got.size(), c.paths.size()) << c.typed.toStdString();
        for (int i = 0; i < got.size(); ++i) {
            const QVariantMap entry = got[i].toMap();
            EXPECT_EQ(entry.value(QStringLiteral("path")).toString(), QDir::cleanPath(c.paths[i])) << c.typed.toStdString();
            EXPECT_EQ(entry.value(QStringLiteral("isDir")).toBool(), c.dirs[i]) << c.typed.toStdString();
            EXPECT_EQ(entry.value(QStringLiteral("exists")).toBool(), c.exist[i]) << c.typed.toStdString();
        }
    }
    EXPECT_EQ(folders.parentFolder(clips), QDir::cleanPath(dir.path()));
    EXPECT_EQ(folders.parentFolder(QStringLiteral("/")), QStringLiteral("/"));
}

} // namespace
} // namespace jx
