#include "render/TitleTemplateRegistry.h"

#include <mutex>
#include <system_error>

#include <QCoreApplication>

#include "utils/Log.h"

namespace jx::tpl {

namespace {

std::mutex g_mutex;
std::filesystem::path g_builtinDir;
bool g_builtinDirSet = false;
std::filesystem::path g_projectDir;

std::filesystem::path builtinDir() {
    if (g_builtinDirSet)
        return g_builtinDir;
    if (!QCoreApplication::instance())
        return {};
    return std::filesystem::u8path(QCoreApplication::applicationDirPath().toStdString()) / "assets" / "titletemplates";
}

// An md5 names one folder: no separators, no dot segments.
bool isPlainName(const std::string &md5) {
    return !md5.empty() && md5 != "." && md5 != ".." && md5.find_first_of("/\\") == std::string::npos &&
           md5.find('\0') == std::string::npos;
}

} // namespace

void setBuiltinTitleTemplateDir(const std::filesystem::path &dir) {
    std::lock_guard lock(g_mutex);
    g_builtinDir = dir;
    g_builtinDirSet = true;
}

void setProjectTitleTemplateDir(const std::filesystem::path &dir) {
    std::lock_guard lock(g_mutex);
    g_projectDir = dir;
}

std::filesystem::path payloadDirForMd5(const std::string &md5) {
    std::filesystem::path builtin;
    std::filesystem::path project;
    {
        std::lock_guard lock(g_mutex);
        builtin = builtinDir();
        project = g_projectDir;
    }
    if (isPlainName(md5)) {
        for (const auto &base : {builtin, project}) {
            if (base.empty())
                continue;
            std::error_code ec;
            const auto dir = base / md5;
            if (std::filesystem::is_directory(dir, ec))
                return dir;
        }
    }
    SPDLOG_ERROR("titleTemplateRegistry: md5 '{}' not found in built-in list or project dir", md5);
    return {};
}

} // namespace jx::tpl
