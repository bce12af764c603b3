#pragma once
// A real editing session over a project with one text item ("text-1",
// 0 to 2 s, "Hello"), selected, and the inspector view model over it: the
// text style panel tests drive the real view model and read what it stored.

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QVariant>

#include "FixtureProject.h"
#include "editor/CommandStack.h"
#include "ui/editor/timeline/model/SubtitleListModel.h"
#include "project/Project.h"
#include "project/SubtitleItem.h"
#include "render/TitleTemplateRegistry.h"
#include "session/EditorSession.h"
#include "ui/editor/inspector/viewmodel/InspectorViewModel.h"

namespace jx::test {

class TextInspectorFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *vm READ vm CONSTANT)
    Q_PROPERTY(bool ready READ ready CONSTANT)

public:
    explicit TextInspectorFixture(QObject *parent = nullptr) : QObject(parent), session_(nullptr, this) {
        PageState *opened = openFreshProject(session_, dir_, "Text", 1080, 1920);
        if (!opened) return;
        PageState &page = *opened;
        if (page.subtitleTracks.empty()) page.subtitleTracks.emplace_back();
        page.subtitleTracks.front().uuid = "text-track";
        SubtitleItem t;
        t.uuid = "text-1";
        t.content = "Hello";
        t.startTimeUs = 0;
        t.endTimeUs = 2'000'000;
        page.subtitleTracks.front().items.push_back(t);
        session_.rebuildUuidIndex();
        vm_ = new InspectorViewModel(&session_, this);
        session_.setSelectedClipId(QStringLiteral("text-1"));
        // The text track's chips as the timeline draws them: each change of
        // a chip's text the model announces is counted.
        chips_ = new SubtitleListModel(&session_, QStringLiteral("text-track"), this);
        connect(chips_, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                    if (roles.isEmpty() || roles.contains(SubtitleListModel::ContentRole)) ++chipUpdates_;
                });
    }

    ~TextInspectorFixture() override {
        if (templateAdded_) tpl::setBuiltinTitleTemplateDir({});
    }

    QObject *vm() const { return vm_; }

    // Adds and selects "title-1", a title template of two fields: "Top"
    // (one line in a 100-unit box) and "Bottom".
    Q_INVOKABLE void addTitleTemplate() {
        const QString payload = QDir(dir_.path()).filePath(QStringLiteral("templates/md5t"));
        QDir().mkpath(payload);
        QFile meta(payload + QStringLiteral("/meta.json"));
        if (!meta.open(QIODevice::WriteOnly)) return;
        meta.write(R"({"titles":[{"id":"a","text":"Top","maxLines":1,"maxWidth":100,"fontPointSize":20},
                                 {"id":"b","text":"Bottom"}]})");
        meta.close();
        tpl::setBuiltinTitleTemplateDir(QDir(dir_.path()).filePath(QStringLiteral("templates")).toStdString());
        templateAdded_ = true;
        SubtitleItem t;
        t.uuid = "title-1";
        t.startTimeUs = 0;
        t.endTimeUs = 2'000'000;
        t.titleTemplateMd5 = "md5t";
        t.titleTemplateJSON = R"({"titles":[{},{}]})";
        t.titleTemplateTexts = {"one", "two"};
        session_.project().page().subtitleTracks.front().items.push_back(t);
        session_.rebuildUuidIndex();
        session_.setSelectedClipId(QStringLiteral("title-1"));
    }
    Q_INVOKABLE QStringList titleTexts() {
        QStringList out;
        if (const SubtitleItem *t = session_.findSubtitleItem("title-1"))
            for (const std::string &s : t->titleTemplateTexts) out << QString::fromStdString(s);
        return out;
    }
    bool ready() const { return vm_ != nullptr; }

    // A field of the stored style record of the text item.
    Q_INVOKABLE QVariant stored(const QString &field) {
        const SubtitleItem *t = session_.hasProject() ? session_.findSubtitleItem("text-1") : nullptr;
        if (!t) return {};
        if (field == QLatin1String("bold")) return t->bold;
        if (field == QLatin1String("underline")) return t->underline;
        if (field == QLatin1String("shadowEnabled")) return t->shadowEnabled;
        if (field == QLatin1String("shadowBlur")) return t->shadowBlur;
        if (field == QLatin1String("borderEnabled")) return t->borderEnabled;
        if (field == QLatin1String("strokeWidth")) return t->strokeWidth;
        if (field == QLatin1String("alignment")) return t->alignment;
        if (field == QLatin1String("textCase")) return t->textCase;
        if (field == QLatin1String("fillColor")) return QColor::fromRgba(t->fillColor);
        if (field == QLatin1String("fontFamily")) return QString::fromStdString(t->fontFamily);
        if (field == QLatin1String("fontStyle")) return QString::fromStdString(t->fontStyle);
        if (field == QLatin1String("content")) return QString::fromStdString(t->content);
        return {};
    }
    // What a click on the selected text in the preview asks for.
    Q_INVOKABLE void requestEditText() { session_.requestEditText(session_.selectedClipId()); }
    // The first chip's text and how often the model announced a new one.
    Q_INVOKABLE QString chipText() const {
        return chips_->rowCount() > 0 ? chips_->index(0, 0).data(SubtitleListModel::ContentRole).toString() : QString();
    }
    Q_INVOKABLE int chipUpdates() const { return chipUpdates_; }
    Q_INVOKABLE int undoCount() { return static_cast<int>(session_.commandStack().undoCount()); }
    Q_INVOKABLE void undo() { session_.commandStack().undo(); }
    Q_INVOKABLE void select(const QString &uuid) { session_.setSelectedClipId(uuid); }

private:
    QTemporaryDir dir_;
    EditorSession session_;
    InspectorViewModel *vm_ = nullptr;
    SubtitleListModel *chips_ = nullptr;
    int chipUpdates_ = 0;
    bool templateAdded_ = false;
};

} // namespace jx::test
