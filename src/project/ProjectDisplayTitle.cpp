#include "project/ProjectDisplayTitle.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "utils/I18nManager.h"

namespace jx {

QString projectDisplayTitle(const ProjectBrief &brief, const QString &projectDir) {
    return projectDisplayTitle(brief, projectDir, I18nManager::instance()->language());
}

QString projectDisplayTitle(const ProjectBrief &brief, const QString &projectDir, const QString &language) {
    if (!brief.name.empty()) return QString::fromStdString(brief.name);
    if (brief.createTimeMs > 0) {
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(brief.createTimeMs);
        const QLocale locale(language.isEmpty() ? QStringLiteral("en") : language);
        // Languages whose short date reads naturally keep their own form.
        static const QStringList shortDateLanguages = {QStringLiteral("zh_CN"), QStringLiteral("zh"),
                                                       QStringLiteral("zh_TW"), QStringLiteral("ja"),
                                                       QStringLiteral("ko"),    QStringLiteral("th"),
                                                       QStringLiteral("hi")};
        if (shortDateLanguages.contains(language)) return locale.toString(created.date(), QLocale::ShortFormat);
        return locale.toString(created.date(), QStringLiteral("MMM d, yyyy"));
    }
    QString dir = QDir::fromNativeSeparators(projectDir);
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    return QFileInfo(dir).fileName();
}

} // namespace jx
