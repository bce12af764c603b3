#include "project/RecordReadHelpers.h"

#include "project/JsonFieldAccess.h"
#include "utils/JsonFile.h"
#include "utils/Log.h"

namespace jx {

std::string compactText(const json &value) {
    if (jsonNestsDeeperThan(value, kKeptTextMaxDepth)) {
        logTypeRepair("(kept JSON value)", fmt::format("nests deeper than {} levels", kKeptTextMaxDepth));
        return {};
    }
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

const json *objectMember(const json &object, std::string_view key) {
    const json *v = findMember(object, key);
    if (!v)
        return nullptr;
    if (v->is_object())
        return v;
    logTypeRepair(key, std::string("type must be object, but is ") + v->type_name());
    return nullptr;
}

const json *subRecordMember(const json &object, std::string_view key) {
    const json *v = findMember(object, key);
    if (v && !v->is_object())
        logTypeRepair(key, std::string("type must be object, but is ") + v->type_name());
    return v;
}

std::string compactObjectText(const json &object, std::string_view key, bool allowArray) {
    const json *v = findMember(object, key);
    if (!v)
        return {};
    if (v->is_object() || (allowArray && v->is_array()))
        return compactText(*v);
    logTypeRepair(key, std::string(allowArray ? "type must be object or array, but is " : "type must be object, but is ") +
                           v->type_name());
    return {};
}

json parseKeptText(const std::string &text) {
    if (text.empty())
        return json(json::value_t::discarded);
    return parseJsonText(text, nullptr, kKeptTextMaxDepth);
}

json keptObjectOrEmpty(const std::string &text) {
    json parsed = parseKeptText(text);
    if (parsed.is_object())
        return parsed;
    return json::object();
}

} // namespace jx
