// Title-template style writes of the effects controller.

#include "session/EffectsController.h"

#include "session/EntryGuard.h"

#include "editor/CommandStack.h"
#include "editor/ProjectSetCommands.h"
#include "project/Project.h"
#include "project/ProjectEditRecords.h"
#include "project/SubtitleItem.h"
#include "render/TitleTemplateStyle.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

SubtitleTextStyle EffectsController::subtitleTextStyle(const QString &uuid) const {
    if (session_ && session_->hasProject() && !uuid.isEmpty())
        if (const SubtitleItem *item = session_->findSubtitleItem(uuid.toStdString()))
            return static_cast<const SubtitleTextStyle &>(*item);
    return {};
}

bool EffectsController::setSubtitleStyle(const QString &uuid, const SubtitleTextStyle &style) {
    const std::string id = uuid.toStdString();
    if (!subtitleWritable("setSubtitleStyle", id, true)) return false;
    const SubtitleTextStyle old = static_cast<const SubtitleTextStyle &>(*session_->findSubtitleItem(id));
    if (old == style) return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, const SubtitleTextStyle &value) {
        if (!session || !session->project().setSubtitleStyle(target, value)) return false;
        announceSubtitles();
        return true;
    };
    return pushCommand(std::make_unique<SetSubtitleStyleCommand>(id, old, style, apply));
}

bool EffectsController::previewSubtitleStyle(const QString &uuid, const SubtitleTextStyle &style) {
    const std::string id = uuid.toStdString();
    if (!subtitleWritable("previewSubtitleStyle", id, true)) return false;
    if (!session_->project().setSubtitleStyle(id, style)) return false;
    announceSubtitles();
    return true;
}

bool EffectsController::setSubtitleContent(const QString &uuid, const QString &content) {
    const std::string id = uuid.toStdString();
    if (!subtitleWritable("setSubtitleContent", id, true)) return false;
    const std::string old = session_->findSubtitleItem(id)->content;
    std::string next = content.toStdString();
    if (old == next) return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, const std::string &value) {
        if (!session || !session->project().setSubtitleContent(target, value)) return false;
        announceSubtitles();
        return true;
    };
    return pushCommand(std::make_unique<SetSubtitleContentCommand>(id, old, std::move(next), std::move(apply)));
}

bool EffectsController::setSubtitleTitleTemplateTexts(const QString &uuid, const QStringList &texts) {
    const std::string id = uuid.toStdString();
    if (!subtitleWritable("setSubtitleTitleTemplateTexts", id, true)) return false;
    const std::vector<std::string> old = session_->findSubtitleItem(id)->titleTemplateTexts;
    std::vector<std::string> next;
    next.reserve(static_cast<size_t>(texts.size()));
    for (const QString &t : texts) next.push_back(t.toStdString());
    if (old == next) return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, const std::vector<std::string> &value) {
        if (!session || !session->project().setSubtitleTitleTemplateTexts(target, value)) return false;
        announceSubtitles();
        return true;
    };
    return pushCommand(std::make_unique<SetSubtitleTitleTextsCommand>(id, old, std::move(next), std::move(apply)));
}

bool EffectsController::setSubtitleTitleTemplateJson(const QString &uuid, const QString &json, int fieldIndex) try {
    const std::string id = uuid.toStdString();
    if (!subtitleWritable("setSubtitleTitleTemplateJson", id, true)) return false;
    const std::string old = session_->findSubtitleItem(id)->titleTemplateJSON;
    std::string next = json.toStdString();
    // The patcher re-serialises compactly with sorted keys, so the bytes of an
    // unchanged style usually differ from the stored text: compare documents.
    if (sameJsonDocument(old, next)) return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, const std::string &value) {
        if (!session || !session->project().setSubtitleTitleTemplateJson(target, value)) return false;
        announceSubtitles();
        return true;
    };
    return pushCommand(
        std::make_unique<SetSubtitleTitleJsonCommand>(id, old, std::move(next), fieldIndex, std::move(apply)));
} catch (...) {
    reportEntryFailure("EffectsController::setSubtitleTitleTemplateJson");
    return {};
}

} // namespace jx
