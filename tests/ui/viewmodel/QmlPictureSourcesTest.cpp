// Every picture the QML module loads is in the module and decodes: the
// paths its files spell out (an icon file name, with or without the folder
// it is joined to), the names composed at run time (the transition markers
// on a main-track junction, the clip bubble's and the project menu's icons),
// each looked up where the module's resources put it. A missing picture
// shows as an empty or white box with no error, so only a walk like this
// finds one.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include "project/DateTexts.h"
#include "project/TransitionCatalog.h"

namespace {

const QString kModuleRoot = QStringLiteral(":/qt/qml/JX/");
const QString kComponents = QStringLiteral(":/qt/qml/JX/resources/components/");

struct QmlFile {
    QString name;
    QString text;
};

// The module's QML files, read from its resources as the engine reads them.
const std::vector<QmlFile> &qmlFiles() {
    static const std::vector<QmlFile> files = [] {
        std::vector<QmlFile> out;
        QDirIterator it(kModuleRoot, {QStringLiteral("*.qml")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) out.push_back({f.fileName(), QString::fromUtf8(f.readAll())});
        }
        return out;
    }();
    return files;
}

// The string literals of a QML text.
QStringList literalsOf(const QString &text) {
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    QStringList out;
    for (auto m = literal.globalMatch(text); m.hasNext();) out << m.next().captured(1);
    return out;
}

bool isPictureName(const QString &s) {
    static const QRegularExpression picture(QStringLiteral(R"(^[^\s"]*[^./\s][^\s"]*\.(svg|png|webp|jpe?g|gif)$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return picture.match(s).hasMatch();
}

// A picture resolves when it is a resource that decodes to an image of some size.
bool decodes(const QString &resource) {
    if (!QFile::exists(resource)) return false;
    QImageReader reader(resource);
    const QImage image = reader.read();
    return !image.isNull() && image.width() > 0 && image.height() > 0;
}

// The folders QML joins picture names to: every literal folder ("editor/",
// "editor/transportbar/") any file of the module spells out.
const QStringList &iconFolders() {
    static const QStringList folders = [] {
        QSet<QString> set{QString()};
        static const QRegularExpression folder(QStringLiteral(R"(^[a-z][\w/%-]*/$)"));
        for (const QmlFile &f : qmlFiles())
            for (const QString &lit : literalsOf(f.text))
                // A folder spelt as a URL ("project%20trash/") names the folder with a space.
                if (folder.match(lit).hasMatch()) set.insert(QUrl::fromPercentEncoding(lit.toUtf8()));
        return QStringList(set.begin(), set.end());
    }();
    return folders;
}

QString resolve(const QString &name) {
    if (name.startsWith(QLatin1String("qrc:"))) return decodes(name.mid(3)) ? name : QString();
    for (const QString &folder : iconFolders())
        if (decodes(kComponents + folder + name)) return kComponents + folder + name;
    if (decodes(kModuleRoot + name)) return kModuleRoot + name;
    return {};
}

TEST(QmlPictureSources, TheModuleHasItsQmlFilesAndIconFolders) {
    ASSERT_GT(qmlFiles().size(), 50u) << "the module's QML files are not in the resources";
    EXPECT_TRUE(iconFolders().contains(QStringLiteral("editor/transportbar/")));
}

// Every picture name a QML file spells out: the clip toolbar's cells, the
// transport bar's buttons, the sheets' and dialogs' icons, the badges.
TEST(QmlPictureSources, EveryPictureNamedInAQmlFileResolves) {
    int checked = 0;
    for (const QmlFile &f : qmlFiles()) {
        for (const QString &lit : literalsOf(f.text)) {
            if (!isPictureName(lit)) continue;
            ++checked;
            EXPECT_FALSE(resolve(lit).isEmpty()) << f.name.toStdString() << " loads \"" << lit.toStdString()
                                                 << "\", which is not in the module (or does not decode)";
        }
    }
    EXPECT_GT(checked, 80) << "the walk found too few picture names to be reading the files";
}

// Names composed from data: the folder, the names and where they come from.
struct ComposedNames {
    const char *what;
    QString folder;
    QStringList names;
};

// The literals inside every `key: <expression>` of a file, up to the next
// comma or brace: `icon: lock ? "lock" : "unlock"` gives both names.
QStringList valuesOfKey(const QString &fileName, const QString &key) {
    QStringList out;
    for (const QmlFile &f : qmlFiles()) {
        if (!f.name.endsWith(QLatin1Char('/') + fileName)) continue;
        const QRegularExpression expr(key + QStringLiteral(R"(:\s*([^,}\n]*))"));
        for (auto m = expr.globalMatch(f.text); m.hasNext();) out << literalsOf(m.next().captured(1));
    }
    return out;
}

// Every icon name `nameOf` gives for a type of any family at a junction, the
// head or the tail.
QStringList transitionIconNames(std::string (*nameOf)(int typeWire, int kindWire)) {
    QStringList out;
    for (int family = 0; family < jx::TransitionFamily::kCount; ++family)
        for (jx::TransitionType type : jx::transitionFamilyVariants(family))
            for (int kind = 0; kind <= 2; ++kind)
                if (const std::string name = nameOf(type, kind); !name.empty()) out << QString::fromStdString(name);
    out.removeDuplicates();
    return out;
}

QStringList transitionMarkerNames() { return transitionIconNames(jx::transitionTrackIconBasename); }

QStringList withSvg(QStringList names) {
    for (QString &n : names) n += QStringLiteral(".svg");
    return names;
}

TEST(QmlPictureSources, EveryComposedPictureNameResolves) {
    const std::vector<ComposedNames> table = {
        {"transition marker on a junction, the head or the tail", QStringLiteral("editor/transition/track/"),
         transitionMarkerNames()},
        {"transition sheet tile", QStringLiteral("editor/transition/panel/"),
         withSvg(transitionIconNames(jx::transitionPanelIconBasename))},
        {"clip bubble, dark look", QStringLiteral("editor/trackbubble/black/"),
         withSvg(valuesOfKey(QStringLiteral("TrackBubbleMenu.qml"), QStringLiteral("icon")))},
        {"clip bubble, light look", QStringLiteral("editor/trackbubble/white/"),
         withSvg(valuesOfKey(QStringLiteral("TrackBubbleMenu.qml"), QStringLiteral("icon")))},
        {"project card menu", QStringLiteral("home/projectmenupopup/"),
         withSvg(valuesOfKey(QStringLiteral("ProjectMenuPopup.qml"), QStringLiteral("actionId")))},
    };
    for (const ComposedNames &row : table) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(row.names.isEmpty()) << "no names found";
        for (const QString &name : row.names)
            EXPECT_TRUE(decodes(kComponents + row.folder + name))
                << (row.folder + name).toStdString() << " is not in the module (or does not decode)";
    }
    // Every transition that can stand on a junction has a marker of its own.
    EXPECT_GE(transitionMarkerNames().size(), 42);
}

} // namespace
