#include "project/CoverModel.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include <QByteArray>
#include <QString>

#include "project/JsonFieldAccess.h"
#include "utils/Log.h"

namespace jx {

namespace {

// A decimal integer at the start of the key (leading white space and a sign
// allowed, anything after the digits ignored), when it fits 32 bits.
std::optional<int> leadingInt(const std::string &key) {
    const char *begin = key.c_str();
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return std::nullopt;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

bool isValidUtf8(const std::string &text) {
    const QByteArray bytes = QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Older files kept a photo cover directly in the project folder; its place is
// now the "Cover" folder. The old file stays where it is.
void migrateLegacyCoverFile(const std::string &fileName) {
    const std::string &projectDir = currentProjectDirectory();
    if (projectDir.empty())
        return;
    const std::filesystem::path root(projectDir);
    const std::filesystem::path oldPath = root / fileName;
    const std::filesystem::path newPath = root / kCoverFolderName / fileName;
    std::error_code ec;
    if (!std::filesystem::exists(oldPath, ec) || std::filesystem::exists(newPath, ec))
        return;
    std::filesystem::create_directories(newPath.parent_path(), ec);
    ec.clear();
    std::filesystem::copy_file(oldPath, newPath, std::filesystem::copy_options::skip_existing, ec);
    if (ec)
        SPDLOG_WARN("CoverModel: legacy migration copy '{}' -> '{}' failed: {}", oldPath.string(), newPath.string(),
                    ec.message());
    else
        SPDLOG_INFO("CoverModel: migrated legacy cover '{}' -> '{}'", oldPath.string(), newPath.string());
}

void makeNormal(CoverModel &cover) {
    cover.type = static_cast<int>(CoverType::Normal);
    cover.timestampUs = 0;
}

} // namespace

bool isSafeCoverFileName(const std::string &text) {
    if (text.empty() || text == "." || text == "..")
        return false;
    for (const char c : text)
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return false;
    if (!isValidUtf8(text))
        return false;
    return std::filesystem::path(text).filename().string() == text;
}

void from_json(const json &j, CoverModel &cover) {
    cover.type = valueOr(j, "type", 0);
    cover.timestampUs = valueOr(j, "timestampUs", int64_t{0});
    cover.typeFilenameMap.clear();

    if (const json *map = findMember(j, "typeFilenameMap"); map && map->is_object()) {
        for (const auto &[key, value] : map->items()) {
            const std::optional<int> type = leadingInt(key);
            if (!type || !value.is_string())
                continue;
            const std::string &fileName = value.get_ref<const std::string &>();
            if (fileName.empty())
                continue;
            if (!isSafeCoverFileName(fileName)) {
                SPDLOG_WARN("CoverModel: rejecting unsafe typeFilenameMap[{}] = '{}' (path traversal guard)", *type,
                            fileName);
                continue;
            }
            cover.typeFilenameMap[*type] = fileName;
        }
    }

    if (hasMember(j, "customImageFile") && cover.type == static_cast<int>(CoverType::Timeline)) {
        const std::string legacy = valueOr(j, "customImageFile", "");
        if (legacy.empty()) {
            if (cover.timestampUs <= 0)
                makeNormal(cover);
        } else if (isSafeCoverFileName(legacy)) {
            cover.type = static_cast<int>(CoverType::Photo);
            cover.typeFilenameMap[static_cast<int>(CoverType::Photo)] = legacy;
            migrateLegacyCoverFile(legacy);
        } else {
            SPDLOG_WARN("CoverModel: rejecting unsafe legacy customImageFile='{}' (path traversal guard)", legacy);
            makeNormal(cover);
        }
        return;
    }
    if (cover.type < static_cast<int>(CoverType::Normal) || cover.type > static_cast<int>(CoverType::Photo))
        makeNormal(cover);
}

void to_json(json &j, const CoverModel &cover) {
    j = json::object();
    j["type"] = cover.type;
    j["timestampUs"] = cover.timestampUs;
    json map = json::object();
    for (const auto &[type, fileName] : cover.typeFilenameMap)
        map[std::to_string(type)] = fileName;
    j["typeFilenameMap"] = std::move(map);
}

} // namespace jx
