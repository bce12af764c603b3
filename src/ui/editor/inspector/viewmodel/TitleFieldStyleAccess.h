#pragma once
// Reading and writing the style of one field of a title-template text item.
// Field numbers count the template's fields in their edit order; field f is
// the entry titles[order[f]] of the item's own title-template JSON. The order
// always comes from the template's description on disk.

#include <functional>
#include <vector>

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include "render/TitleTemplateSpec.h"
#include "render/TitleTemplateStyle.h"

namespace jx {

class EditorSession;

struct TitleTemplateFields {
    bool ok = false;
    tpl::TitleTemplateSpec spec;
    std::vector<int> order;
    bool validRow(int row) const {
        if (!ok || row < 0 || static_cast<size_t>(row) >= order.size()) return false;
        const int t = order[static_cast<size_t>(row)];
        return t >= 0 && static_cast<size_t>(t) < spec.titles.size();
    }
};

// The description and field order of the template with that md5.
TitleTemplateFields loadTitleTemplateFields(const QString &md5);

// The style of field `field` of the item; the initial values when the
// template, the field or the item's JSON cannot be read.
TemplateTitleStyle readTitleFieldStyle(EditorSession &session, const QString &uuid, int field);

// Patches field `field` of the item's JSON and hands the result to the
// effects controller (which records nothing when the document is unchanged).
void patchActiveTitleField(EditorSession &session, const QString &uuid, int field,
                           const std::function<void(nlohmann::json &)> &patch);

} // namespace jx
