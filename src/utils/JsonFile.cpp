#include "utils/JsonFile.h"

#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/AtomicFileWrite.h"
#include "utils/Log.h"

namespace jx {

namespace {

// Thrown by the parse callback when a value nests too deep; caught below.
struct NestingTooDeep {};

// The whole content of a regular file, or an error text.
std::optional<std::string> readRegularFile(const std::filesystem::path &path, std::string &error) {
    // Non-blocking, so a pipe or device in place of the file is refused
    // instead of waiting forever; regular files ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category()).message();
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    try {
        text.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::exception &e) {
        error = e.what();
        ::close(fd);
        return std::nullopt;
    }
    std::size_t got = 0;
    for (;;) {
        if (got == text.size())
            text.resize(text.size() + 4096 + text.size() / 2); // a file that grew while read
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::error_code(errno, std::generic_category()).message();
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return text;
}

// Strict parse with the nesting limit. Throws the library's exceptions and
// NestingTooDeep.
nlohmann::json parseStrict(std::string_view text, int maxDepth) {
    if (text.size() >= 3 && text.compare(0, 3, "\xef\xbb\xbf") == 0)
        text.remove_prefix(3);
    const nlohmann::json::parser_callback_t limitDepth = [maxDepth](int depth, nlohmann::json::parse_event_t event,
                                                            nlohmann::json &) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw NestingTooDeep{};
        return true;
    };
    return nlohmann::json::parse(text.begin(), text.end(), limitDepth, true, false);
}

} // namespace

std::string serializeJsonDocument(const nlohmann::json &document) {
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
}

nlohmann::json parseJsonText(std::string_view text, std::string *errorText, int maxDepth) {
    try {
        return parseStrict(text, maxDepth);
    } catch (const NestingTooDeep &) {
        if (errorText)
            *errorText = "values nest deeper than " + std::to_string(maxDepth) + " levels";
    } catch (const std::exception &e) { // the library's parse, number range and type errors; out of memory
        if (errorText)
            *errorText = e.what();
    }
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

bool jsonNestsDeeperThan(const nlohmann::json &value, int limit) {
    // Depth-first walk with an explicit stack of (container, depth).
    std::vector<std::pair<const nlohmann::json *, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured())
            continue;
        if (depth + 1 > limit)
            return true;
        for (const nlohmann::json &child : *node)
            if (child.is_structured())
                pending.emplace_back(&child, depth + 1);
    }
    return false;
}

std::optional<nlohmann::json> readJsonFromFile(const std::filesystem::path &path) {
    std::string error;
    const std::optional<std::string> text = readRegularFile(path, error);
    if (!text) {
        SPDLOG_ERROR("Failed to open file for reading: '{}' ({})", path.string(), error);
        return std::nullopt;
    }
    nlohmann::json value = parseJsonText(*text, &error);
    if (value.is_discarded()) {
        SPDLOG_ERROR("JSON parse error in '{}': {}", path.string(), error);
        return std::nullopt;
    }
    return value;
}

bool writeJsonToFile(const std::filesystem::path &target, const nlohmann::json &document) {
    // Serialise first: a document that cannot be written (a string that is
    // not UTF-8) then fails before anything touches the disk.
    std::string text;
    try {
        text = serializeJsonDocument(document);
    } catch (const std::exception &e) {
        SPDLOG_ERROR("writeJsonToFile: cannot serialise document for '{}': {}", target.string(), e.what());
        return false;
    }
    AtomicWriteOptions options;
    options.keepBackup = true;
    options.backupSuffix = kJsonBackupSuffix;
    options.logName = "writeJsonToFile";
    return replaceFileAtomically(target, text, options);
}

} // namespace jx
