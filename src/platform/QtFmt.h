#pragma once
// fmt formatters for the Qt types that log lines carry. Header-only and at the
// bottom of the areas, so every area can log Qt strings directly.

#include <string_view>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <fmt/format.h>

template <> struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
    template <typename Ctx> auto format(const QString &s, Ctx &ctx) const {
        const QByteArray u = s.toUtf8();
        return fmt::formatter<std::string_view>::format(std::string_view(u.constData(), size_t(u.size())), ctx);
    }
};

template <> struct fmt::formatter<QByteArray> : fmt::formatter<std::string_view> {
    template <typename Ctx> auto format(const QByteArray &s, Ctx &ctx) const {
        return fmt::formatter<std::string_view>::format(std::string_view(s.constData(), size_t(s.size())), ctx);
    }
};

template <> struct fmt::formatter<QUrl> : fmt::formatter<QString> {
    template <typename Ctx> auto format(const QUrl &u, Ctx &ctx) const {
        return fmt::formatter<QString>::format(u.toString(), ctx);
    }
};

template <> struct fmt::formatter<QStringList> : fmt::formatter<QString> {
    template <typename Ctx> auto format(const QStringList &l, Ctx &ctx) const {
        return fmt::formatter<QString>::format(l.join(QStringLiteral(", ")), ctx);
    }
};
