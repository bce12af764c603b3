#include "TitleFieldStyleAccess.h"

#include <nlohmann/json.hpp>

#include "render/TitleTemplateRegistry.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"

namespace jx {

TitleTemplateFields loadTitleTemplateFields(const QString &md5) {
    TitleTemplateFields out;
    if (md5.isEmpty()) return out;
    const std::filesystem::path dir = tpl::payloadDirForMd5(md5.toStdString());
    if (dir.empty()) return out;
    auto spec = tpl::parseTitleTemplateSpec(dir);
    if (!spec) return out;
    out.order = tpl::titleFieldOrder(*spec);
    out.spec = std::move(*spec);
    out.ok = true;
    return out;
}

TemplateTitleStyle readTitleFieldStyle(EditorSession &session, const QString &uuid, int field) {
    TemplateTitleStyle style;
    const TitleTemplateFields fields = loadTitleTemplateFields(session.subtitleTitleTemplateMd5(uuid));
    if (!fields.ok || field < 0 || static_cast<size_t>(field) >= fields.order.size()) return style;
    parseTemplateTitleStyle(session.subtitleTitleTemplateJson(uuid).toStdString(),
                            fields.order[static_cast<size_t>(field)], style);
    return style;
}

void patchActiveTitleField(EditorSession &session, const QString &uuid, int field,
                           const std::function<void(nlohmann::json &)> &patch) {
    const TitleTemplateFields fields = loadTitleTemplateFields(session.subtitleTitleTemplateMd5(uuid));
    if (!fields.ok || field < 0 || static_cast<size_t>(field) >= fields.order.size() || !session.effects()) return;
    const std::string patched = patchTitleTemplateTitle(session.subtitleTitleTemplateJson(uuid).toStdString(),
                                                        fields.order[static_cast<size_t>(field)], patch);
    session.effects()->setSubtitleTitleTemplateJson(uuid, QString::fromStdString(patched), field);
}

} // namespace jx
