#pragma once
// Every user-visible text of the UI, looked up by key in one language for the
// whole run. The texts come from ".pak" locale packs (one per language) in the
// resources under ":/jx/locales/" or in a folder on disk; English serves every
// key that the active pack lacks.
//
// Pack format (little-endian, no padding):
//   "PAK" 0x00 | u16 version (1) | language tag UTF-8 + 0x00 | u32 count |
//   count x (u32 key length, key bytes, u32 text length, text bytes)

#include <functional>

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class I18nManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language CONSTANT)

public:
    using Table = QHash<QString, QString>;
    using PakLoader = std::function<bool(const QString &path, Table &table)>;

    // The process-wide manager, created on first use.
    static I18nManager *instance();

    explicit I18nManager(QObject *parent = nullptr);

    // Chooses the language once: the override when it is a supported code,
    // else the system's UI languages; English fills every gap.
    void initialize(const QString &uiLanguageOverride, const QString &localesDir = QString());
    // The same with the system's locale candidates supplied by the caller
    // (called only when no usable override is given).
    void initializeWith(const QString &uiLanguageOverride, const QString &localesDir,
                        const std::function<QStringList()> &systemCandidates);

    // Text under the key, else the fallback when not empty, else the key.
    // C++ callers pass QStrings: a bare string literal would pick QObject's
    // static tr, so that form is refused at compile time.
    Q_INVOKABLE QString tr(const QString &key) const { return tr(key, QString()); }
    Q_INVOKABLE QString tr(const QString &key, const QString &fallback) const;
    QString tr(const char *key) const = delete;

    // The text of key, HTML-escaped, with the first occurrence of the text of
    // linkKey turned into a link to url.
    Q_INVOKABLE QString trLinkify(const QString &key, const QString &linkKey, const QString &url) const;

    // Every supported language as {code, nativeName}; the CJK languages last.
    Q_INVOKABLE static QVariantList supportedLanguages();

    QString language() const { return language_; }
    QStringList candidates() const { return candidates_; }

    static bool isSupportedLanguage(const QString &code);
    static QStringList supportedCodes();
    // Supported codes for a tag in preference order, ending in "en"; an empty
    // tag gives the manager's candidate list.
    static QStringList candidatesForTag(const QString &tag);
    // The first supported code of the tag, else the tag with '-' turned into '_'.
    static QString canonicalCode(const QString &tag);
    // The system locale's UI languages with their variants, ending in "en".
    static QStringList buildLocaleCandidates();
    // The same from explicit values (the system's UI languages, '-' form, and
    // the locale's name, used when the list is empty).
    static QStringList localeCandidatesFrom(const QStringList &uiLanguages, const QString &localeName);

    // Locale matching steps, public for the home of the language list and tests.
    static void appendTagVariants(const QString &tag, QStringList &target);
    static QString matchSupportedCode(const QString &tag);
    static QStringList supportedCodesForTag(const QString &tag);

    // Reads one pack into table (entries inserted or replaced).
    bool loadPak(const QString &path, Table &table) const;

private:
    QStringList candidatesForTagImpl(const QString &tag) const;

    Table active_;
    Table english_;
    QString language_ = QStringLiteral("en");
    QStringList candidates_;
};
