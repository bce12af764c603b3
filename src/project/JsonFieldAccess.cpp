#include "project/JsonFieldAccess.h"

#include <cmath>
#include <limits>
#include <utility>

#include "project/RecordReadHelpers.h"
#include "utils/JsonFile.h"
#include "utils/Log.h"

namespace jx {

namespace {

thread_local std::string t_projectDirectory;
thread_local std::uint64_t t_typeRepairs = 0;

// The library's own wording of a wrong-type member, so logs read the same as
// its type error 302.
std::string typeMessage(const char *expected, const json &value) {
    return fmt::format("type must be {}, but is {}", expected, value.type_name());
}

template <typename Int>
bool floatToInt(double value, Int &out) {
    if (!std::isfinite(value))
        return false;
    const double truncated = std::trunc(value);
    // The upper bound is exclusive: max()+1 is exactly representable as a
    // power of two, max() itself may round up.
    const double lower = static_cast<double>(std::numeric_limits<Int>::min());
    const double upperExclusive = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
    if (truncated < lower || truncated >= upperExclusive)
        return false;
    out = static_cast<Int>(truncated);
    return true;
}

// Converts a number (and, when `acceptBool`, a boolean) the way the JSON
// library does for the integer field types; false for any other value.
template <typename Int>
bool toInteger(const json &value, bool acceptBool, Int &out) {
    switch (value.type()) {
    case json::value_t::number_integer:
        out = static_cast<Int>(value.get_ref<const json::number_integer_t &>());
        return true;
    case json::value_t::number_unsigned:
        out = static_cast<Int>(value.get_ref<const json::number_unsigned_t &>());
        return true;
    case json::value_t::number_float:
        return floatToInt(value.get_ref<const json::number_float_t &>(), out);
    case json::value_t::boolean:
        if (!acceptBool)
            return false;
        out = value.get_ref<const json::boolean_t &>() ? 1 : 0;
        return true;
    default:
        return false;
    }
}

template <typename Float>
bool toFloating(const json &value, bool acceptBool, Float &out) {
    switch (value.type()) {
    case json::value_t::number_integer:
        out = static_cast<Float>(value.get_ref<const json::number_integer_t &>());
        return true;
    case json::value_t::number_unsigned:
        out = static_cast<Float>(value.get_ref<const json::number_unsigned_t &>());
        return true;
    case json::value_t::number_float: {
        // A double beyond the field's range would become infinity, which is
        // written as null and read back as the default: refuse it here, so
        // that a read and a write are a fixed point.
        const double v = value.get_ref<const json::number_float_t &>();
        if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<Float>::max())))
            return false;
        out = static_cast<Float>(v);
        return true;
    }
    case json::value_t::boolean:
        if (!acceptBool)
            return false;
        out = value.get_ref<const json::boolean_t &>() ? Float(1) : Float(0);
        return true;
    default:
        return false;
    }
}

template <typename T, typename Convert>
T readNumber(const json &object, std::string_view key, T fallback, Convert convert) {
    const json *member = findMember(object, key);
    if (!member)
        return fallback;
    T value{};
    if (convert(*member, value))
        return value;
    logTypeRepair(key, member->is_number() ? fmt::format("holds a number out of range ({})", member->dump())
                                           : typeMessage("number", *member));
    return fallback;
}

bool isDriveLetterComponent(std::string_view component) {
    return component.size() == 2 && component[1] == ':' &&
           ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

// A relative rest ('/'-separated) that stays inside the folder it is joined to.
bool isContainedRelativePath(std::string_view rest) {
    if (!rest.empty() && rest.front() == '/')
        return false;
    if (rest.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    bool first = true;
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view component = rest.substr(start, end - start);
        if (component == "..")
            return false;
        if (first && isDriveLetterComponent(component))
            return false;
        first = false;
        start = end + 1;
    }
    return true;
}

std::string backslashesToSlashes(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

} // namespace

bool hasMember(const json &object, std::string_view key) { return findMember(object, key) != nullptr; }

const json *findMember(const json &object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void logTypeRepair(std::string_view key, std::string_view reason) {
    ++t_typeRepairs;
    SPDLOG_WARN("Serialization: member '{}' {}; read as its default", key, reason);
}

std::uint64_t typeRepairCount() { return t_typeRepairs; }

int valueOr(const json &object, std::string_view key, int fallback) {
    return readNumber<int>(object, key, fallback, [](const json &v, int &out) { return toInteger(v, true, out); });
}

std::uint32_t valueOr(const json &object, std::string_view key, std::uint32_t fallback) {
    return readNumber<std::uint32_t>(object, key, fallback,
                                     [](const json &v, std::uint32_t &out) { return toInteger(v, true, out); });
}

float valueOr(const json &object, std::string_view key, float fallback) {
    return readNumber<float>(object, key, fallback, [](const json &v, float &out) { return toFloating(v, true, out); });
}

double valueOr(const json &object, std::string_view key, double fallback) {
    return readNumber<double>(object, key, fallback,
                              [](const json &v, double &out) { return toFloating(v, false, out); });
}

std::int64_t valueOr(const json &object, std::string_view key, std::int64_t fallback) {
    return readNumber<std::int64_t>(object, key, fallback,
                                    [](const json &v, std::int64_t &out) { return toInteger(v, false, out); });
}

bool valueOr(const json &object, std::string_view key, bool fallback) {
    const json *member = findMember(object, key);
    if (!member)
        return fallback;
    if (member->is_boolean())
        return member->get<bool>();
    logTypeRepair(key, typeMessage("boolean", *member));
    return fallback;
}

std::string valueOr(const json &object, std::string_view key, const std::string &fallback) {
    const json *member = findMember(object, key);
    if (!member)
        return fallback;
    if (member->is_string())
        return member->get_ref<const std::string &>();
    logTypeRepair(key, typeMessage("string", *member));
    return fallback;
}

const json *arrayMember(const json &object, std::string_view key) {
    const json *member = findMember(object, key);
    if (!member)
        return nullptr;
    if (member->is_array())
        return member;
    logTypeRepair(key, typeMessage("array", *member));
    return nullptr;
}

void readStringArray(const json &object, std::string_view key, std::vector<std::string> &out) {
    const json *array = arrayMember(object, key);
    if (!array)
        return;
    out.clear();
    out.reserve(array->size());
    for (const json &element : *array) {
        if (element.is_string())
            out.push_back(element.get<std::string>());
        else
            logTypeRepair(key, fmt::format("has an element that is not a string ({})", typeMessage("string", element)));
    }
}

void readOpaqueBlob(std::string &target, const json &object, std::string_view key) {
    const json *member = findMember(object, key);
    if (!member || member->is_null())
        return;
    if ((member->is_string() || member->is_object() || member->is_array()) && member->empty())
        return;
    if (member->is_string() && member->get_ref<const std::string &>().empty())
        return;
    // Replace rather than throw on bytes that are not UTF-8: the text is only
    // carried, and a read must not fail on it.
    target = compactText(*member);
}

void writeOpaqueBlob(json &object, std::string_view key, const std::string &text) {
    if (text.empty() || text == "null")
        return;
    std::string error;
    json value = parseJsonText(text, &error, kKeptTextMaxDepth);
    if (value.is_discarded()) {
        SPDLOG_WARN("Serialization: opaque blob '{}' has malformed JSON ('{}'); omitting from output. "
                    "Content (first 96 chars): {}",
                    key, error, std::string_view(text).substr(0, 96));
        return;
    }
    object[std::string(key)] = std::move(value);
}

ScopedProjectDirectory::ScopedProjectDirectory(std::string directory)
    : previous_(std::exchange(t_projectDirectory, std::move(directory))) {}

ScopedProjectDirectory::~ScopedProjectDirectory() { t_projectDirectory = std::move(previous_); }

const std::string &currentProjectDirectory() { return t_projectDirectory; }

std::string toTargetDirectoryUri(const std::string &path) {
    const std::string &dir = t_projectDirectory;
    if (path.empty() || dir.empty())
        return path;
    std::string_view rest;
    if (path == dir) {
        rest = {};
    } else if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
               (path[dir.size()] == '/' || path[dir.size()] == '\\')) {
        rest = std::string_view(path).substr(dir.size() + 1);
    } else {
        return path;
    }
    // A rest that climbs out again ("/p/proj/../x") would be refused when read
    // back, so such a path keeps its absolute form.
    if (!isContainedRelativePath(backslashesToSlashes(rest)))
        return path;
    return std::string(kTargetDirectoryPrefix) + std::string(rest);
}

std::string resolveTargetDirectoryUri(const std::string &text, const std::string &base) {
    if (text.compare(0, kTargetDirectoryPrefix.size(), kTargetDirectoryPrefix) != 0)
        return text;
    const std::string rest = backslashesToSlashes(std::string_view(text).substr(kTargetDirectoryPrefix.size()));
    if (!isContainedRelativePath(rest)) {
        SPDLOG_WARN("Serialization: rejecting project path '{}' that leads out of the project folder", text);
        return {};
    }
    return base + "/" + rest;
}

std::string resolveProjectPath(const std::string &stored) {
    if (stored.empty() || t_projectDirectory.empty())
        return stored;
    return resolveTargetDirectoryUri(stored, t_projectDirectory);
}

} // namespace jx
