#include "utils/I18nManager.h"

#include <algorithm>
#include <cstring>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QVariantMap>

#include "utils/Log.h"

namespace {

struct LanguageRow {
    const char *code;
    const char *nativeName;
};

// Fixed order: validation and the language list both follow it.
constexpr LanguageRow kLanguages[] = {
    {"de", "Deutsch"},
    {"en", "English"},
    {"es", "Español"},
    {"fr", "Français"},
    {"hi", "हिन्दी"},
    {"id", "Bahasa Indonesia"},
    {"it", "Italiano"},
    {"ja", "日本語"},
    {"ko", "한국어"},
    {"pl", "Polski"},
    {"pt", "Português"},
    {"ru", "Русский"},
    {"th", "ไทย"},
    {"tr", "Türkçe"},
    {"uk", "Українська"},
    {"vi", "Tiếng Việt"},
    {"zh_CN", "简体中文"},
    {"zh_TW", "繁體中文"},
};

const QStringList &supportedList() {
    static const QStringList codes = [] {
        QStringList list;
        for (const auto &row : kLanguages) list << QString::fromUtf8(row.code);
        return list;
    }();
    return codes;
}

const QMap<QString, QString> &nativeNames() {
    static const QMap<QString, QString> names = [] {
        QMap<QString, QString> map;
        for (const auto &row : kLanguages) map.insert(QString::fromUtf8(row.code), QString::fromUtf8(row.nativeName));
        return map;
    }();
    return names;
}

// Languages moved to the end of the language list.
const QStringList &languageListTail() {
    static const QStringList tail{QStringLiteral("ja"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW"),
                                  QStringLiteral("ko")};
    return tail;
}

void appendUnique(QStringList &list, const QString &value) {
    if (!list.contains(value)) list << value;
}

QStringList pakNamesForCandidate(const QString &candidate) {
    QStringList names;
    if (!candidate.isEmpty()) names << candidate;
    const QString code = I18nManager::matchSupportedCode(candidate);
    if (!code.isEmpty() && !names.contains(code)) names << code;
    return names;
}

bool tryLoadPak(const QString &name, const QString &folder, const I18nManager::PakLoader &loader,
                I18nManager::Table &table) {
    const QString resourcePath = QStringLiteral(":/jx/locales/%1.pak").arg(name);
    if (QFile::exists(resourcePath) && loader(resourcePath, table)) {
        SPDLOG_INFO("Loaded translations from resource: {}", resourcePath);
        return true;
    }
    const QString diskPath = QStringLiteral("%1/%2.pak").arg(folder, name);
    if (QFile::exists(diskPath) && loader(diskPath, table)) {
        SPDLOG_INFO("Loaded translations from disk: {}", diskPath);
        return true;
    }
    return false;
}

quint32 readU32(const char *p) {
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

} // namespace

I18nManager *I18nManager::instance() {
    static I18nManager *manager = new I18nManager();
    return manager;
}

I18nManager::I18nManager(QObject *parent) : QObject(parent) {}

bool I18nManager::isSupportedLanguage(const QString &code) { return supportedList().contains(code); }

QStringList I18nManager::supportedCodes() { return supportedList(); }

void I18nManager::appendTagVariants(const QString &tagIn, QStringList &target) {
    QString tag = tagIn;
    tag.replace(QLatin1Char('-'), QLatin1Char('_'));
    appendUnique(target, tag);
    const QStringList parts = tag.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() == 3) appendUnique(target, parts[0] + QLatin1Char('_') + parts[2]);
    if (parts.size() > 1) appendUnique(target, parts[0]);
}

QString I18nManager::matchSupportedCode(const QString &tag) {
    for (const QString &code : supportedList())
        if (code.compare(tag, Qt::CaseInsensitive) == 0) return code;
    const QStringList parts = tag.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    const QString language = parts.value(0).toLower();
    if (language == QLatin1String("zh")) {
        // A script part decides before any region.
        for (int i = 1; i < parts.size(); ++i) {
            if (parts[i].compare(QLatin1String("Hans"), Qt::CaseInsensitive) == 0) return QStringLiteral("zh_CN");
            if (parts[i].compare(QLatin1String("Hant"), Qt::CaseInsensitive) == 0) return QStringLiteral("zh_TW");
        }
        if (parts.size() > 1) {
            const QString region = parts.last().toUpper();
            if (region == QLatin1String("CN")) return QStringLiteral("zh_CN");
            if (region == QLatin1String("TW") || region == QLatin1String("HK") || region == QLatin1String("MO"))
                return QStringLiteral("zh_TW");
        }
    }
    for (const QString &code : supportedList())
        if (code.compare(language, Qt::CaseInsensitive) == 0) return code;
    return QString();
}

QStringList I18nManager::supportedCodesForTag(const QString &tagIn) {
    QStringList result;
    QString tag = tagIn.trimmed();
    if (tag.isEmpty()) return result;
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    QStringList variants;
    appendTagVariants(tag, variants);
    for (const QString &variant : variants) {
        const QString code = matchSupportedCode(variant);
        if (!code.isEmpty()) appendUnique(result, code);
    }
    return result;
}

QStringList I18nManager::localeCandidatesFrom(const QStringList &uiLanguages, const QString &localeName) {
    QStringList tags = uiLanguages;
    if (tags.isEmpty()) tags << localeName;
    QStringList candidates;
    for (const QString &tag : tags) appendTagVariants(tag, candidates);
    appendUnique(candidates, QStringLiteral("en"));
    SPDLOG_INFO("System locale: {} | UI: {} | candidates: {}", localeName,
                uiLanguages.isEmpty() ? localeName : uiLanguages.first(), candidates.join(QStringLiteral(", ")));
    return candidates;
}

QStringList I18nManager::buildLocaleCandidates() {
    const QLocale system = QLocale::system();
    return localeCandidatesFrom(system.uiLanguages(), system.name());
}

void I18nManager::initialize(const QString &uiLanguageOverride, const QString &localesDir) {
    initializeWith(uiLanguageOverride, localesDir, [] { return buildLocaleCandidates(); });
}

void I18nManager::initializeWith(const QString &uiLanguageOverride, const QString &localesDir,
                                 const std::function<QStringList()> &systemCandidates) {
    active_.clear();
    english_.clear();
    language_ = QStringLiteral("en");

    QStringList raw;
    if (!uiLanguageOverride.isEmpty() && isSupportedLanguage(uiLanguageOverride)) {
        SPDLOG_INFO("UI language override from preferences: {}", uiLanguageOverride);
        raw << uiLanguageOverride;
    } else {
        if (!uiLanguageOverride.isEmpty())
            SPDLOG_WARN("Ignoring unsupported UI language override '{}'; following system locale",
                        uiLanguageOverride);
        raw = systemCandidates();
    }

    candidates_.clear();
    for (const QString &candidate : raw)
        for (const QString &code : supportedCodesForTag(candidate)) appendUnique(candidates_, code);
    appendUnique(candidates_, QStringLiteral("en"));

    const QString folder = localesDir.isEmpty()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/../resources/locales")
                               : localesDir;
    const PakLoader loader = [this](const QString &path, Table &table) { return loadPak(path, table); };

    bool loaded = false;
    for (const QString &candidate : raw) {
        if (matchSupportedCode(candidate) == QLatin1String("en")) break;
        for (const QString &name : pakNamesForCandidate(candidate)) {
            if (name == QLatin1String("en")) continue;
            if (tryLoadPak(name, folder, loader, active_)) {
                language_ = name;
                loaded = true;
                break;
            }
        }
        if (loaded) break;
    }

    if (loaded) {
        tryLoadPak(QStringLiteral("en"), folder, loader, english_);
    } else {
        tryLoadPak(QStringLiteral("en"), folder, loader, active_);
        language_ = QStringLiteral("en");
        SPDLOG_INFO("No non-English translation found; running in English");
    }
}

bool I18nManager::loadPak(const QString &path, Table &table) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SPDLOG_ERROR("Failed to open pak: {}", path);
        return false;
    }
    const QByteArray data = file.readAll();
    const char *bytes = data.constData();
    // Sizes and offsets are 64-bit; every length is compared with what is
    // left (len > size - offset) so that no sum can wrap.
    const quint64 size = quint64(data.size());

    if (size < 6 || std::memcmp(bytes, "PAK", 3) != 0) {
        SPDLOG_ERROR("Invalid pak header: {}", path);
        return false;
    }
    const quint16 version = quint16(quint8(bytes[4]) | (quint16(quint8(bytes[5])) << 8));
    if (version != 1) SPDLOG_WARN("Unknown pak version {}: {}", version, path);

    const char *terminator = static_cast<const char *>(std::memchr(bytes + 6, 0, size_t(size - 6)));
    if (!terminator) {
        SPDLOG_ERROR("Pak missing language terminator: {}", path);
        return false;
    }
    const quint64 tagEnd = quint64(terminator - bytes);
    const QString tag = QString::fromUtf8(bytes + 6, qsizetype(tagEnd - 6));
    quint64 offset = tagEnd + 1;
    if (size - offset < 4) {
        SPDLOG_ERROR("Pak truncated before entry count: {}", path);
        return false;
    }
    const quint32 count = readU32(bytes + offset);
    offset += 4;
    // Every entry takes at least 8 bytes, so never reserve for more than fit.
    table.reserve(qsizetype(std::min<quint64>(count, (size - offset) / 8)) + table.size());

    auto readString = [&](QString &out) {
        if (size - offset < 4) return false;
        const quint32 len = readU32(bytes + offset);
        offset += 4;
        if (len > size - offset) return false;
        out = QString::fromUtf8(bytes + offset, qsizetype(len));
        offset += len;
        return true;
    };
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        QString text;
        if (!readString(key) || !readString(text)) {
            SPDLOG_WARN("Pak truncated at entry {}: {}", i, path);
            break;
        }
        table.insert(key, text);
    }
    SPDLOG_INFO("Loaded {} translations ({}, {})", table.size(), tag, path);
    return true;
}

QString I18nManager::tr(const QString &key, const QString &fallback) const {
    auto it = active_.constFind(key);
    if (it != active_.constEnd()) return it.value();
    it = english_.constFind(key);
    if (it != english_.constEnd()) return it.value();
    SPDLOG_WARN("i18n key not found: '{}' (lang={})", key, language_);
    return fallback.isEmpty() ? key : fallback;
}

QString I18nManager::trLinkify(const QString &key, const QString &linkKey, const QString &url) const {
    const QString text = tr(key, QString());
    const QString link = tr(linkKey, QString());
    const qsizetype at = link.isEmpty() ? -1 : text.indexOf(link, 0, Qt::CaseInsensitive);
    if (at < 0) return text.toHtmlEscaped();
    return text.left(at).toHtmlEscaped() +
           QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text.mid(at, link.size()).toHtmlEscaped()) +
           text.mid(at + link.size()).toHtmlEscaped();
}

QVariantList I18nManager::supportedLanguages() {
    QStringList ordered;
    for (const QString &code : supportedList())
        if (!languageListTail().contains(code)) ordered << code;
    ordered << languageListTail();
    QVariantList list;
    for (const QString &code : ordered) {
        QVariantMap entry;
        entry.insert(QStringLiteral("code"), code);
        entry.insert(QStringLiteral("nativeName"), nativeNames().value(code, code));
        list << entry;
    }
    return list;
}

QStringList I18nManager::candidatesForTag(const QString &tag) { return instance()->candidatesForTagImpl(tag); }

QStringList I18nManager::candidatesForTagImpl(const QString &tagIn) const {
    const QString trimmed = tagIn.trimmed();
    if (trimmed.isEmpty() && !candidates_.isEmpty()) return candidates_;
    QString tag = trimmed.isEmpty() ? language_ : trimmed;
    if (tag.isEmpty()) tag = QStringLiteral("en");
    QStringList codes = supportedCodesForTag(tag);
    appendUnique(codes, QStringLiteral("en"));
    return codes;
}

QString I18nManager::canonicalCode(const QString &tag) {
    const QStringList codes = supportedCodesForTag(tag);
    if (!codes.isEmpty()) return codes.first();
    QString result = tag.trimmed();
    result.replace(QLatin1Char('-'), QLatin1Char('_'));
    return result;
}
