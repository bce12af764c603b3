// The inspector's text members against a real session: title-template fields
// and their styles, plain style writes, anchor and width changes, and the
// colour-style templates with their swatch files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include "editor/CommandStack.h"
#include "render/TitleTemplateRegistry.h"
#include "session/EffectsController.h"
#include "session/SessionqFixture.h"
#include "ui/editor/inspector/viewmodel/ColorStyleTemplateModel.h"
#include "ui/editor/inspector/viewmodel/InspectorViewModel.h"
#include "ui/editor/inspector/viewmodel/TextLayoutMeasure.h"
#include "render/FrameBuilder.h"
#include "render/TextRasterizer.h"

namespace jx::test {
namespace {

// A template of three titles whose layout edits them as [2, 0, 1].
constexpr const char *kMeta = R"({"titles":[{"id":"a","text":"Alpha","maxLines":1},{"id":"b","text":"Beta"},
                                            {"id":"c","text":"Gamma","maxLines":3}],
                                  "layout":{"children":[{"titleId":"c"},{"titleId":"a"}]}})";
constexpr const char *kItemJson = R"({"titles":[{"textColorOpacity":1, "textColorHex":"FF0000"},
                                                 {"textColorHex":"00FF00"},{"textColorHex":"0000FF","kern":2}],
                                      "id":"tpl"})";

class InspectorTextTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        QSettings().remove(QLatin1String(ColorStyleTemplateModel::kSettingsKey));
        std::filesystem::create_directories(templates / "md5x");
        writeFile(templates / "md5x" / "meta.json", kMeta);
        tpl::setBuiltinTitleTemplateDir(templates.path());
        session.project().setCanvasSize(1080, 1920);
        subtitleTrack(0).items.push_back(makeText("plain", 0, 2 * kSec));
        SubtitleItem title = makeText("title", 0, 2 * kSec);
        title.titleTemplateMd5 = "md5x";
        title.titleTemplateJSON = kItemJson;
        title.titleTemplateTexts = {"one", "two", "three"};
        subtitleTrack(0).items.push_back(title);
        reindex();
        vm = std::make_unique<InspectorViewModel>(&session);
    }
    void TearDown() override { tpl::setBuiltinTitleTemplateDir({}); }
    void select(const char *uuid) { session.setSelectedClipId(QString::fromLatin1(uuid)); }
    SubtitleItem &text(const char *uuid) { return *session.findSubtitleItem(uuid); }
    size_t undoCount() { return session.commandStack().undoCount(); }

    TempDir templates;
    std::unique_ptr<InspectorViewModel> vm;
};

TEST_F(InspectorTextTest, FieldsFollowTheTemplatesEditOrder) {
    select("title");
    EXPECT_TRUE(vm->isTitleTemplate());
    ASSERT_EQ(vm->titleTemplateCount(), 3);
    const char *texts[] = {"three", "one", "two"};
    const char *placeholders[] = {"Gamma", "Alpha", "Beta"};
    const int maxLines[] = {3, 1, 0};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(vm->titleTemplateTextAt(row), QString::fromLatin1(texts[row]));
        EXPECT_EQ(vm->titleTemplatePlaceholderAt(row), QString::fromLatin1(placeholders[row]));
        EXPECT_EQ(vm->titleTemplateMaxLinesAt(row), maxLines[row]);
    }
    EXPECT_TRUE(vm->titleTemplateTextAt(3).isEmpty());

    QSignalSpy active(vm.get(), &InspectorViewModel::activeTitleFieldChanged);
    vm->setActiveTitleField(9);
    EXPECT_EQ(vm->activeTitleField(), 2);
    vm->setActiveTitleField(2);
    EXPECT_EQ(active.count(), 1);
    select("plain");
    EXPECT_EQ(vm->activeTitleField(), 0);
    EXPECT_FALSE(vm->isTitleTemplate());
}

TEST_F(InspectorTextTest, WritingAFieldKeepsTheOthersWhenTheListIsShort) {
    text("title").titleTemplateTexts = {"one"}; // fewer entries than titles
    select("title");
    const size_t before = undoCount();
    vm->setTitleTemplateText(2, "new two"); // row 2 is title 1
    EXPECT_EQ(text("title").titleTemplateTexts, (std::vector<std::string>{"one", "new two", ""}));
    EXPECT_EQ(undoCount(), before + 1);
    vm->setTitleTemplateText(2, "new two");
    EXPECT_EQ(undoCount(), before + 1);
}

TEST_F(InspectorTextTest, TitleStyleReadsAndPatchesTheActiveField) {
    select("title");
    EXPECT_EQ(vm->fillColor().rgba(), 0xFF0000FFu); // row 0 is title 2
    vm->setActiveTitleField(1);
    EXPECT_EQ(vm->fillColor().rgba(), 0xFFFF0000u);

    const size_t before = undoCount();
    vm->setFillColor(QColor::fromRgba(0x80FF8800u));
    const std::string json = text("title").titleTemplateJSON;
    EXPECT_NE(json.find(R"({"textColorHex":"FF8800","textColorOpacity":0.5019607843137255})"), std::string::npos)
        << json;
    EXPECT_EQ(vm->fillColor().rgba(), 0x80FF8800u);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(session.commandStack().undoText(), "Set Title Template Style");
    // The plain style record is untouched by a field edit.
    EXPECT_EQ(text("title").fillColor, 0xFFFFFFFFu);
}

TEST_F(InspectorTextTest, SameValueTitleWriteRecordsNothing) {
    select("title");
    vm->setActiveTitleField(1); // title 0
    const size_t before = undoCount();
    // The stored text is spaced and unsorted; the patch re-serialises it.
    vm->setFillColor(QColor::fromRgba(0xFFFF0000u));
    EXPECT_EQ(undoCount(), before);
    EXPECT_EQ(text("title").titleTemplateJSON, kItemJson);
}

TEST_F(InspectorTextTest, StyleEditOnKeyframedTextKeepsItsBaseSize) {
    SubtitleItem &t = text("plain");
    t.fontPointSize = 40.0;
    t.keyframeContext.keyframeArray.push_back(Keyframe{});
    t.keyframeContext.keyframeArray.back().scale = 2.0;
    select("plain");
    vm->setStrokeWidth(9.0);
    EXPECT_EQ(text("plain").strokeWidth, 9.0);
    EXPECT_EQ(text("plain").fontPointSize, 40.0);
    session.commandStack().undo();
    EXPECT_EQ(text("plain").strokeWidth, 6.0);
}

// The top row of ink of the item's text as the frame builder places it on
// the 1080 x 1920 canvas.
int inkTopPx(const SubtitleItem &item) {
    CompositionLayer layer;
    static_cast<SubtitleTextStyle &>(layer) = item;
    layer.kind = kLayerKindText;
    layer.text = item.content;
    layer.posXNorm = item.posXNorm;
    layer.posYNorm = item.posYNorm;
    layer.endUs = 1'000'000;
    FrameDescription d;
    d.width = 1080;
    d.height = 1920;
    d.layers = {layer};
    FrameBuilder builder(d, nullptr);
    LayerStack stack;
    builder.buildAt(0, &stack);
    if (stack.texts.size() != 1) return -1000;
    TextRasterizer text;
    const auto raster = text.rasterize(layer.text, textRasterStyleForSubtitle(layer, 1080));
    return stack.texts[0].y + raster->top;
}

TEST_F(InspectorTextTest, AnchorChangeKeepsTheInkInPlaceInOneUndoEntry) {
    SubtitleItem &t = text("plain");
    t.content = "Line one\nLine two";
    t.posYNorm = 0.5;
    t.borderEnabled = true;
    select("plain");
    const int top = inkTopPx(text("plain"));
    ASSERT_GT(top, 0);

    const size_t before = undoCount();
    // centre -> top -> bottom -> centre: the ink stays put each time.
    for (int anchor : {0, 2, 1}) {
        vm->setAnchorBox(anchor);
        EXPECT_EQ(vm->anchorBox(), anchor);
        EXPECT_LE(std::abs(inkTopPx(text("plain")) - top), 1) << anchor;
    }
    EXPECT_EQ(undoCount(), before + 3);
    session.commandStack().undo();
    session.commandStack().undo();
    session.commandStack().undo();
    EXPECT_EQ(text("plain").anchorBox, 1);
    EXPECT_EQ(text("plain").posYNorm, 0.5);

    // A macro someone else opened is joined, and left open.
    session.beginMacro("Outer");
    vm->setAnchorBox(2);
    EXPECT_TRUE(session.isMacroOpen());
    session.endMacro();
    EXPECT_EQ(session.commandStack().undoText(), "Outer");
}

// Fixing the width at the text's drawn width and letting it grow again keeps
// every line as it was, each switch one undo entry.
TEST_F(InspectorTextTest, WidthSwitchKeepsTheLineBreaks) {
    SubtitleItem &t = text("plain");
    t.content = "A first line of text\nand a second";
    t.letterSpacing = 3;
    t.textCase = 1;
    t.fontPointSize = 14;
    select("plain");
    TextRasterizer rasterizer;
    const auto lines = [&](const SubtitleItem &item) {
        return rasterizer.rasterize(item.content, textRasterStyleForSubtitle(item, 1080))->image.height;
    };
    const int height = lines(text("plain"));
    const size_t before = undoCount();
    vm->setWidthBehavior(1);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(text("plain").widthBehavior, 1);
    const double norm = text("plain").widthNorm;
    EXPECT_GT(norm, 0.0);
    EXPECT_LE(norm, 1.0);
    const auto drawn = rasterizer.rasterize(text("plain").content, textRasterStyleForSubtitle(text("plain"), 1080));
    EXPECT_EQ(drawn->image.height, height); // no line wrapped
    EXPECT_LE(drawn->textWidth, int(std::ceil(1080 * norm)));
    vm->setWidthBehavior(0);
    EXPECT_EQ(undoCount(), before + 2);
    EXPECT_EQ(text("plain").content, "A first line of text\nand a second");
    EXPECT_EQ(lines(text("plain")), height);
}

TEST_F(InspectorTextTest, AnchorConversionAndClamp) {
    // A block of 0.2 of the canvas height: centre -> top -> bottom -> centre.
    EXPECT_NEAR(anchoredPosYAfterAnchorChange(1, 0, 0.5, 0.2), 0.4, 1e-12);
    EXPECT_NEAR(anchoredPosYAfterAnchorChange(0, 2, 0.4, 0.2), 0.6, 1e-12);
    EXPECT_NEAR(anchoredPosYAfterAnchorChange(2, 1, 0.6, 0.2), 0.5, 1e-12);
    EXPECT_EQ(anchoredPosYAfterAnchorChange(1, 2, 1.05, 0.2), 1.1);
    EXPECT_EQ(anchoredPosYAfterAnchorChange(1, 0, -0.05, 0.2), -0.1);
    // Two lines, line height 0, stroke 6, metrics of 40 px: 2 * 8 + 40 * 2.
    EXPECT_EQ(estimatedTextBlockHeightPx(2, 0, 6.0, 40), 96);
    EXPECT_EQ(estimatedTextBlockHeightPx(0, 0, 0.0, 40), 44);

    EXPECT_EQ(fitNormToPixels(109.0 / 1080.0, 109, 1080), 0.10092592592592592);
    EXPECT_EQ(fitNormToPixels(0.5, 540, 1080), 0.5);
    EXPECT_EQ(fitNormToPixels(0.0, 0, 1080), 0.0);
}

TEST_F(InspectorTextTest, WidthBehaviourBakesTheWrapIntoTheText) {
    SubtitleItem &t = text("plain");
    t.content = "Hello   world\n\nagain";
    t.widthBehavior = 1;
    select("plain");
    // A width that fits one word but not two.
    QFont font = fontForTextStyle(t);
    const QFontMetrics metrics(font);
    int px = 0;
    for (const char *word : {"Hello", "world", "again"})
        px = std::max(px, metrics.horizontalAdvance(QString::fromLatin1(word)) + 2);
    ASSERT_LT(px, metrics.horizontalAdvance(QStringLiteral("Hello world")));
    t.widthNorm = px / 1080.0 - 1e-9;
    const size_t before = undoCount();
    vm->setWidthBehavior(0);
    EXPECT_EQ(text("plain").content, "Hello\nworld\n\nagain");
    EXPECT_EQ(text("plain").widthBehavior, 0);
    EXPECT_EQ(undoCount(), before + 1);
    session.commandStack().undo();
    EXPECT_EQ(text("plain").content, "Hello   world\n\nagain");
    EXPECT_EQ(text("plain").widthBehavior, 1);

    vm->setWidthNorm(1.5);
    EXPECT_EQ(text("plain").widthNorm, 1.0);
    vm->setWidthNorm(-0.2);
    EXPECT_EQ(text("plain").widthNorm, 0.0);
}

TEST(TextLayoutMeasure, WrapCaseAndLongWords) {
    QFont font;
    font.setPixelSize(20);
    const QFontMetrics m(font);
    const QStringList wrapped = wrapLinesToWidth(m, {QStringLiteral("Supercalifragilistic"), QStringLiteral("   ")},
                                                 m.horizontalAdvance(QStringLiteral("Super")));
    ASSERT_GE(wrapped.size(), 3);
    EXPECT_EQ(wrapped.last(), QString());
    EXPECT_EQ(wrapped.mid(0, wrapped.size() - 1).join(QString()), QStringLiteral("Supercalifragilistic"));
    for (const QString &piece : wrapped.mid(0, wrapped.size() - 1)) EXPECT_FALSE(piece.isEmpty());
    // Too narrow for any character: still one character per line.
    EXPECT_EQ(wrapLinesToWidth(m, {QStringLiteral("ab")}, 1), (QStringList{"a", "b"}));
    EXPECT_EQ(wrapLinesToWidth(m, {QStringLiteral("ab")}, 0), (QStringList{"ab"}));

    EXPECT_EQ(caseTransformedLines(QStringLiteral("hELLO wORLD\tyes  no"), 3),
              (QStringList{QStringLiteral("Hello World\tYes  No")}));
    EXPECT_EQ(caseTransformedLines(QStringLiteral("a\n\nb"), 1), (QStringList{"A", "", "B"}));
}

// --- Colour styles --------------------------------------------------------------

QString swatchFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/jx/color-style-templates");
}

TEST_F(InspectorTextTest, PresetsLoadWithSwatchesInTheCache) {
    QDir(swatchFolder()).removeRecursively();
    ColorStyleTemplateModel model;
    ASSERT_EQ(model.rowCount(), 21);
    for (int i = 1; i <= 21; ++i)
        EXPECT_TRUE(QFile::exists(swatchFolder() + QStringLiteral("/default_%1.png").arg(i))) << i;
    const ColorStyleTemplate first = model.at(0);
    EXPECT_TRUE(first.isDefault);
    EXPECT_EQ(first.fillColor, 0xFFFFFFFFu);
    EXPECT_EQ(first.strokeColor, 0xFF000000u);
    EXPECT_EQ(first.strokeWidth, 10.0);
    EXPECT_TRUE(first.borderEnabled);
    EXPECT_FALSE(first.shadowEnabled);
    EXPECT_FALSE(first.backgroundEnabled);
    const ColorStyleTemplate boxed = model.at(13);
    EXPECT_EQ(boxed.id, QStringLiteral("default_14"));
    EXPECT_FALSE(boxed.borderEnabled);
    EXPECT_TRUE(boxed.backgroundEnabled);
    EXPECT_EQ(boxed.backgroundColor, 0xFF000000u);
    EXPECT_EQ(boxed.backgroundPaddingX, 6.0);
    EXPECT_EQ(model.data(model.index(0), ColorStyleTemplateModel::SwatchUrlRole).toUrl().toLocalFile(),
              swatchFolder() + QStringLiteral("/default_1.png"));
    EXPECT_FALSE(model.removeAt(0)); // presets stay
    EXPECT_EQ(model.rowCount(), 21);
    EXPECT_EQ(model.at(99).id, QString());
}

TEST_F(InspectorTextTest, PresetMatchRules) {
    ColorStyleTemplate style; // default_1 with a width that rounds to 10
    style.fillColor = 0xFFFFFFFFu;
    style.borderEnabled = true;
    style.strokeColor = 0xFF000000u;
    style.strokeWidth = 10.4;
    ColorStyleTemplateModel model;
    EXPECT_EQ(model.match(style), 0);
    style.strokeWidth = 10.6;
    EXPECT_EQ(model.match(style), -1);
    style.strokeWidth = 10.0;
    style.fillColor = 0xFEFFFFFFu; // 254: still 100 percent
    EXPECT_EQ(model.match(style), 0);
    style.fillColor = 0xFDFFFFFFu; // 253: 99 percent
    EXPECT_EQ(model.match(style), -1);

    ColorStyleTemplate box = model.at(13);
    box.backgroundPaddingX = 6.04;
    EXPECT_EQ(model.match(box), 13);
    box.backgroundPaddingX = 6.06;
    EXPECT_EQ(model.match(box), -1);
    // Fields of a part that is off are not compared.
    box = model.at(13);
    box.strokeWidth = 77;
    box.shadowColor = 0x12345678u;
    EXPECT_EQ(model.match(box), 13);
}

TEST_F(InspectorTextTest, SavedTemplateComesFirstAndIsStored) {
    SubtitleItem &t = text("plain");
    t.fillColor = 0xFFFFFFFFu;
    t.borderEnabled = true;
    t.strokeColor = 0xFF000000u;
    t.strokeWidth = 10.0;
    select("plain");
    ColorStyleTemplateModel *model = vm->colorStyleTemplates();
    ASSERT_TRUE(model);
    EXPECT_EQ(vm->matchColorStyleTemplate(), 0); // default_1
    vm->saveCurrentColorStyleAsTemplate();
    ASSERT_EQ(model->rowCount(), 22);
    const ColorStyleTemplate saved = model->at(0);
    EXPECT_EQ(saved.id.size(), 36);
    EXPECT_FALSE(saved.isDefault);
    EXPECT_EQ(vm->matchColorStyleTemplate(), 0);
    const QString swatch = swatchFolder() + QLatin1Char('/') + saved.id + QStringLiteral(".png");
    EXPECT_TRUE(QFile::exists(swatch));

    // A fresh model reads the stored template back ahead of the presets.
    ColorStyleTemplateModel reread;
    ASSERT_EQ(reread.rowCount(), 22);
    EXPECT_EQ(reread.at(0).id, saved.id);

    // Applying a boxed preset to the plain text is one entry; its size stays.
    const size_t before = undoCount();
    vm->applyColorStyleTemplate(14); // default_14 after the user row
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_TRUE(text("plain").backgroundEnabled);
    EXPECT_EQ(text("plain").fontPointSize, 36.0);
    EXPECT_EQ(vm->matchColorStyleTemplate(), 14);

    vm->removeColorStyleTemplate(0);
    EXPECT_EQ(model->rowCount(), 21);
    EXPECT_FALSE(QFile::exists(swatch));
    EXPECT_EQ(QSettings().value(QLatin1String(ColorStyleTemplateModel::kSettingsKey)).toByteArray(), "[]");
}

TEST_F(InspectorTextTest, ApplyingToATitleTemplatePatchesOnlyTheActiveField) {
    select("title");
    vm->applyColorStyleTemplate(13); // default_14: white on a black box
    const std::string json = text("title").titleTemplateJSON;
    EXPECT_NE(json.find(R"("backgroundEnabled":true)"), std::string::npos) << json;
    EXPECT_EQ(vm->matchColorStyleTemplate(), 13);
    vm->setActiveTitleField(1); // title 0, untouched
    EXPECT_EQ(vm->fillColor().rgba(), 0xFFFF0000u);
    EXPECT_FALSE(vm->backgroundEnabled());
}

TEST_F(InspectorTextTest, BrokenStoredTemplatesLeaveThePresets) {
    QSettings().setValue(QLatin1String(ColorStyleTemplateModel::kSettingsKey), QByteArray("{not json"));
    ColorStyleTemplateModel model;
    EXPECT_EQ(model.rowCount(), 21);
    QSettings().setValue(QLatin1String(ColorStyleTemplateModel::kSettingsKey),
                         QByteArray(R"([{"id":"../escape","fillColor":4294967295},{"id":""},3])"));
    ColorStyleTemplateModel odd;
    ASSERT_EQ(odd.rowCount(), 22);
    EXPECT_TRUE(ColorStyleTemplateModel::swatchPath(odd.at(0)).isEmpty());
}

} // namespace
} // namespace jx::test

namespace jx::test {
namespace {

class InspectorFontTest : public InspectorTextTest {};

TEST_F(InspectorFontTest, PreviewThenCommitIsOneEntryFromTheOriginalFont) {
    text("plain").fontFamily = "Orig";
    select("plain");
    const size_t before = undoCount();
    vm->previewFontFamilyAndStyle("A", "");
    vm->previewFontFamilyAndStyle("B", "Bold Italic");
    EXPECT_EQ(text("plain").fontFamily, "B");
    EXPECT_TRUE(text("plain").bold);
    EXPECT_EQ(undoCount(), before);
    vm->setFontFamily("C");
    EXPECT_EQ(text("plain").fontFamily, "C");
    EXPECT_FALSE(text("plain").bold);
    EXPECT_EQ(undoCount(), before + 1);
    session.commandStack().undo();
    EXPECT_EQ(text("plain").fontFamily, "Orig");
}

TEST_F(InspectorFontTest, PreviewIsRestoredOnItsOwnItemWhenTheSelectionMoves) {
    text("plain").fontFamily = "Orig";
    text("title").fontFamily = "Other";
    select("plain");
    vm->previewFontFamilyAndStyle("Preview", "");
    select("title");
    EXPECT_FALSE(vm->fontPreviewActive());
    EXPECT_EQ(text("plain").fontFamily, "Orig");
    // A commit on the new selection leaves the old item alone.
    vm->setFontFamily("New");
    EXPECT_EQ(text("title").fontFamily, "New");
    EXPECT_EQ(text("plain").fontFamily, "Orig");
}

TEST_F(InspectorFontTest, RestoreWritesTheGivenFontWithoutUndo) {
    text("plain").fontStyle = "Regular";
    select("plain");
    const size_t before = undoCount();
    vm->previewFontFamilyAndStyle("X", "Bold");
    vm->previewFontFamilyAndStyle("Y", "");
    vm->previewFontRestore("Arial", false, true);
    EXPECT_EQ(text("plain").fontFamily, "Arial");
    EXPECT_EQ(text("plain").fontStyle, "Regular");
    EXPECT_TRUE(text("plain").italic);
    EXPECT_EQ(undoCount(), before);
}

} // namespace
} // namespace jx::test

namespace jx::test {
namespace {

class InspectorStyleTest : public InspectorTextTest {};

// One row per style property: the write, where it lands in a plain record,
// and the key and value it writes into a title field.
struct StyleCase {
    const char *name;
    std::function<void(InspectorViewModel &)> write;
    std::function<bool(const SubtitleItem &)> plainHolds;
    const char *titleKey; // null: plain record only
    nlohmann::json titleValue;
};

std::vector<StyleCase> styleCases() {
    return {
        {"bold", [](auto &v) { v.setBold(true); }, [](auto &t) { return t.bold; }, "bold", true},
        {"italic", [](auto &v) { v.setItalic(true); }, [](auto &t) { return t.italic; }, "italic", true},
        {"underline", [](auto &v) { v.setUnderline(true); }, [](auto &t) { return t.underline; }, nullptr, {}},
        {"shadowEnabled", [](auto &v) { v.setShadowEnabled(true); }, [](auto &t) { return t.shadowEnabled; },
         "shadowEnabled", true},
        {"shadowColor", [](auto &v) { v.setShadowColor(QColor(255, 136, 0)); },
         [](auto &t) { return t.shadowColor == 0xFFFF8800u; }, "shadowColorHex", "FF8800"},
        {"shadowBlur", [](auto &v) { v.setShadowBlur(12); }, [](auto &t) { return t.shadowBlur == 12; }, "shadowBlur",
         12},
        {"shadowOffsetX", [](auto &v) { v.setShadowOffsetX(2.5); }, [](auto &t) { return t.shadowOffsetX == 2.5; },
         "shadowOffsetX", 2.5},
        {"shadowOffsetY", [](auto &v) { v.setShadowOffsetY(-1.5); }, [](auto &t) { return t.shadowOffsetY == -1.5; },
         "shadowOffsetY", -1.5},
        {"backgroundRadius", [](auto &v) { v.setBackgroundRadius(7); },
         [](auto &t) { return t.backgroundRadius == 7; }, "backgroundRadius", 7},
        {"backgroundPaddingX", [](auto &v) { v.setBackgroundPaddingX(1.5); },
         [](auto &t) { return t.backgroundPaddingX == 1.5; }, "backgroundPaddingX", 1.5},
        {"backgroundPaddingY", [](auto &v) { v.setBackgroundPaddingY(2.5); },
         [](auto &t) { return t.backgroundPaddingY == 2.5; }, "backgroundPaddingY", 2.5},
        {"backgroundOffsetX", [](auto &v) { v.setBackgroundOffsetX(0.25); },
         [](auto &t) { return t.backgroundOffsetX == 0.25; }, "backgroundOffsetX", 0.25},
        {"backgroundOffsetY", [](auto &v) { v.setBackgroundOffsetY(-0.25); },
         [](auto &t) { return t.backgroundOffsetY == -0.25; }, "backgroundOffsetY", -0.25},
        {"listStyle", [](auto &v) { v.setListStyle(2); }, [](auto &t) { return t.listStyle == 2; }, nullptr, {}},
        {"textCase", [](auto &v) { v.setTextCase(3); }, [](auto &t) { return t.textCase == 3; }, "textCase", 3},
        {"letterSpacing", [](auto &v) { v.setLetterSpacing(4); }, [](auto &t) { return t.letterSpacing == 4; },
         "kern", 4},
        {"lineHeight", [](auto &v) { v.setLineHeight(20); }, [](auto &t) { return t.lineHeight == 20; },
         "lineSpacing", 20},
        {"alignment right", [](auto &v) { v.setAlignment(2); }, [](auto &t) { return t.alignment == 2; }, "alignment",
         1},
    };
}

TEST_F(InspectorStyleTest, EveryPropertyWritesItsPlainFieldOrItsTitleKeyAsOneEntry) {
    for (const StyleCase &c : styleCases()) {
        SCOPED_TRACE(c.name);
        select("plain");
        size_t before = undoCount();
        c.write(*vm);
        EXPECT_TRUE(c.plainHolds(text("plain")));
        EXPECT_EQ(undoCount(), before + 1);
        session.commandStack().undo();
        EXPECT_FALSE(c.plainHolds(text("plain")));

        select("title");
        vm->setActiveTitleField(1); // title 0
        const std::string json = text("title").titleTemplateJSON;
        before = undoCount();
        c.write(*vm);
        if (!c.titleKey) {
            // Properties without a title key live in the plain record of every item.
            EXPECT_TRUE(c.plainHolds(text("title")));
            EXPECT_EQ(text("title").titleTemplateJSON, json);
        } else {
            const auto doc = nlohmann::json::parse(text("title").titleTemplateJSON);
            EXPECT_EQ(doc["titles"][0][c.titleKey], c.titleValue) << doc.dump();
            EXPECT_FALSE(c.plainHolds(text("title")));
        }
        EXPECT_EQ(undoCount(), before + 1);
        session.commandStack().undo();
    }
}

TEST_F(InspectorStyleTest, TitleFieldValuesReadBackThroughTheInspectorCodes) {
    select("title");
    vm->setActiveTitleField(1);
    vm->setAlignment(2);
    vm->setLetterSpacing(4);
    vm->setLineHeight(20);
    vm->setShadowBlur(9);
    EXPECT_EQ(vm->alignment(), 2);
    EXPECT_EQ(vm->letterSpacing(), 4);
    EXPECT_EQ(vm->lineHeight(), 20);
    EXPECT_EQ(vm->shadowBlur(), 9);
    vm->setAlignment(1);
    EXPECT_EQ(nlohmann::json::parse(text("title").titleTemplateJSON)["titles"][0]["alignment"], 2);
    // Field 2 (title 1) keeps its own style.
    vm->setActiveTitleField(2);
    EXPECT_EQ(vm->letterSpacing(), 0);
}

TEST_F(InspectorStyleTest, WithoutATextItemGettersAnswerDefaultsAndSettersWriteNothing) {
    session.setSelectedClipId(QString());
    EXPECT_FALSE(vm->bold());
    EXPECT_EQ(vm->strokeWidth(), 6.0);
    EXPECT_EQ(vm->shadowBlur(), 50);
    EXPECT_EQ(vm->shadowOffsetY(), 1.2);
    EXPECT_EQ(vm->backgroundPaddingX(), 8.64);
    EXPECT_EQ(vm->backgroundPaddingY(), 8.64);
    EXPECT_EQ(vm->alignment(), 1);
    EXPECT_EQ(vm->shadowColor().rgba(), 0xFF000000u);
    EXPECT_EQ(vm->fontPointSize(), 36.0);
    const size_t before = undoCount();
    for (const StyleCase &c : styleCases()) c.write(*vm);
    vm->resetTextEffects();
    EXPECT_EQ(undoCount(), before);
    // A stored plain record without the keys reads its own paddings.
    select("plain");
    EXPECT_EQ(vm->backgroundPaddingX(), 0.6);
}

TEST_F(InspectorStyleTest, BoldClearsTheStyleNameItalicKeepsIt) {
    text("plain").fontStyle = "Light";
    select("plain");
    vm->setItalic(true);
    EXPECT_EQ(text("plain").fontStyle, "Light");
    vm->setBold(true);
    EXPECT_TRUE(text("plain").bold);
    EXPECT_EQ(text("plain").fontStyle, "");
}

TEST_F(InspectorStyleTest, ASliderDragIsOneEntryAndTheSameValueRecordsNothing) {
    select("plain");
    const size_t before = undoCount();
    for (double v : {1.0, 2.0, 3.0, 4.0}) vm->setShadowOffsetX(v);
    EXPECT_EQ(undoCount(), before + 1);
    session.commandStack().undo();
    EXPECT_EQ(text("plain").shadowOffsetX, 0.0);
    vm->setShadowBlur(50); // the stored value
    vm->setShadowOffsetX(std::nan(""));
    EXPECT_EQ(undoCount(), before);
}

TEST_F(InspectorStyleTest, ResetTextEffectsKeepsFillAndClearsTheEffects) {
    SubtitleItem &t = text("plain");
    t.fillColor = 0xFFFFFF00u;
    t.strokeColor = 0xFFFF0000u;
    t.strokeWidth = 12.0;
    t.borderEnabled = true;
    t.shadowEnabled = true;
    t.backgroundEnabled = true;
    t.backgroundPaddingX = 1.5;
    t.fontFamily = "Kept";
    select("plain");
    const size_t before = undoCount();
    vm->resetTextEffects();
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(t.fillColor, 0xFFFFFF00u);
    EXPECT_EQ(t.fontFamily, "Kept");
    EXPECT_EQ(t.strokeColor, 0xFF000000u);
    EXPECT_EQ(t.strokeWidth, 6.0);
    EXPECT_FALSE(t.borderEnabled || t.shadowEnabled || t.backgroundEnabled);
    EXPECT_EQ(t.shadowBlur, 50);
    EXPECT_EQ(t.shadowOffsetY, 1.2);
    EXPECT_EQ(t.backgroundPaddingX, 0.0);
    EXPECT_EQ(t.backgroundPaddingY, 0.0);
}

TEST_F(InspectorStyleTest, FontSizeFoldsTheScaleButKeepsTheStretchInOneEntry) {
    SubtitleItem &t = text("plain");
    t.transform.scale = 1.5;
    t.transform.scaleX = 2.0;
    t.transform.posXNorm = 0.3;
    select("plain");
    EXPECT_EQ(vm->fontPointSize(), 54.0);
    const size_t before = undoCount();
    vm->setFontPointSize(47.5);
    EXPECT_EQ(t.fontPointSize, 48.0);
    EXPECT_EQ(t.transform.scale, 1.0);
    EXPECT_EQ(t.transform.scaleX, 2.0);
    EXPECT_EQ(t.transform.posXNorm, 0.3);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(session.commandStack().undoText(), "Set font size");
    session.commandStack().undo();
    EXPECT_EQ(t.fontPointSize, 36.0);
    EXPECT_EQ(t.transform.scale, 1.5);
    // Unscaled: a plain style entry, no macro.
    t.transform.scale = 1.0;
    vm->setFontPointSize(47.5);
    EXPECT_EQ(t.fontPointSize, 48.0);
    EXPECT_EQ(session.commandStack().undoText(), "Set Subtitle Style");
}

TEST_F(InspectorStyleTest, FontSizeOnAKeyframedScaledTextShowsTheSizeTyped) {
    SubtitleItem &t = text("plain");
    t.transform.scale = 2.0;
    t.keyframeContext.keyframeArray.push_back(Keyframe{});
    select("plain");
    const size_t before = undoCount();
    vm->setFontPointSize(47.6);
    // The transform of a keyframed text stays as it is: the base size carries the change.
    EXPECT_EQ(t.transform.scale, 2.0);
    EXPECT_EQ(t.fontPointSize, 24.0);
    EXPECT_EQ(vm->fontPointSize(), 48.0);
    EXPECT_EQ(undoCount(), before + 1);
}

TEST_F(InspectorStyleTest, FontSizeFoldOnATemplateScalesEveryFieldAndLeavesAForeignMacroOpen) {
    text("title").transform.scale = 2.0;
    select("title");
    vm->setActiveTitleField(1); // title 0
    EXPECT_EQ(vm->fontPointSize(), 48.0); // 24 by default, doubled
    session.beginMacro(QStringLiteral("Outer"));
    vm->setFontPointSize(30.2);
    EXPECT_TRUE(session.isMacroOpen());
    session.endMacro();
    const auto doc = nlohmann::json::parse(text("title").titleTemplateJSON);
    EXPECT_EQ(doc["titles"][0]["fontPointSize"], 30.0);
    // The other fields keep the size they showed at.
    EXPECT_EQ(doc["titles"][1]["fontPointSize"], 48.0);
    EXPECT_EQ(doc["titles"][2]["fontPointSize"], 48.0);
    EXPECT_EQ(text("title").transform.scale, 1.0);
    EXPECT_EQ(session.commandStack().undoText(), "Outer");

    // A template that cannot be read takes no size, so it keeps its scale.
    text("title").titleTemplateMd5 = "gone";
    text("title").transform.scale = 2.0;
    const size_t before = undoCount();
    vm->setFontPointSize(20.0);
    EXPECT_EQ(text("title").transform.scale, 2.0);
    EXPECT_EQ(undoCount(), before);
}

TEST_F(InspectorStyleTest, FamilyAndStyleCommitsSetBoldAndItalicFromTheName) {
    select("plain");
    vm->setFontFamilyAndStyle("Fam", "SemiBold Italic");
    EXPECT_EQ(text("plain").fontFamily, "Fam");
    EXPECT_EQ(text("plain").fontStyle, "SemiBold Italic");
    EXPECT_TRUE(text("plain").bold && text("plain").italic);
    vm->applyStyleString("Oblique");
    EXPECT_FALSE(text("plain").bold);
    EXPECT_TRUE(text("plain").italic);
    EXPECT_EQ(text("plain").fontStyle, "SemiBold Italic");
    vm->setFontFamily("Other");
    EXPECT_EQ(text("plain").fontStyle, "");
    EXPECT_FALSE(text("plain").bold || text("plain").italic);
    EXPECT_EQ(vm->fontCanvasScale(), 2.88);
    InspectorViewModel detached(nullptr);
    EXPECT_EQ(detached.fontCanvasScale(), 1.0);
}

TEST_F(InspectorStyleTest, PresetKindsAndPlaceholder) {
    struct Case {
        int titleType;
        bool nonStandard, locked;
    } cases[] = {{7, false, false},    {80001, false, false}, {81001, false, false},
                 {2, true, true},      {22, true, false},     {23, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.titleType);
        text("plain").titleType = c.titleType;
        select("title");
        select("plain");
        EXPECT_EQ(vm->titleType(), c.titleType);
        EXPECT_EQ(vm->isNonStandardTextPreset(), c.nonStandard);
        EXPECT_EQ(vm->isTextLocked(), c.locked);
    }
    select("title");
    EXPECT_TRUE(vm->isNonStandardTextPreset());
    text("title").placeholder = "Type here";
    EXPECT_EQ(vm->textPlaceholder(), "Type here");
    session.setSelectedClipId(QString());
    EXPECT_EQ(vm->titleType(), 7);
    QSignalSpy focus(vm.get(), &InspectorViewModel::requestFocusTextEditor);
    vm->requestEditSelectedText();
    EXPECT_EQ(focus.count(), 1);
}

} // namespace
} // namespace jx::test

namespace jx::test {
namespace {

// A template whose one field holds a single line in a 100-unit box.
constexpr const char *kLimitMeta = R"({"titles":[{"id":"a","text":"A","maxLines":1,"maxWidth":100,"fontPointSize":20,
                                                  "textCase":1}]})";

class InspectorLimiterTest : public InspectorTextTest {
protected:
    void SetUp() override {
        InspectorTextTest::SetUp();
        std::filesystem::create_directories(templates / "md5l");
        writeFile(templates / "md5l" / "meta.json", kLimitMeta);
        SubtitleItem boxed = makeText("boxed", 0, 2 * kSec);
        boxed.titleTemplateMd5 = "md5l";
        boxed.titleTemplateJSON = R"({"titles":[{}]})";
        boxed.titleTemplateTexts = {""};
        subtitleTrack(0).items.push_back(boxed);
        reindex();
    }
};

TEST_F(InspectorLimiterTest, TitleFieldKeepsWhatItsLineHoldsInTheLettersTyped) {
    select("boxed");
    const QString shortText = QStringLiteral("hi");
    EXPECT_EQ(vm->titleTemplateEnforcedTextAt(0, shortText), shortText);
    EXPECT_EQ(vm->titleTemplateEnforcedTextAt(0, QString()), QString());
    const QString longText = QStringLiteral("many small words that cannot all fit on the one line of this box");
    const QString kept = vm->titleTemplateEnforcedTextAt(0, longText);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_LT(kept.size(), longText.size());
    EXPECT_TRUE(longText.startsWith(kept)) << kept.toStdString();
    // A second line typed after a full one goes too.
    EXPECT_EQ(vm->titleTemplateEnforcedTextAt(0, shortText + QStringLiteral("\nmore")), shortText);
    // Outside the rows, or on a plain item: unchanged.
    EXPECT_EQ(vm->titleTemplateEnforcedTextAt(1, longText), longText);
    select("plain");
    EXPECT_EQ(vm->titleTemplateEnforcedTextAt(0, longText), longText);
}

TEST_F(InspectorLimiterTest, WrappedLineCountFollowsTheWidthUnderThePlayhead) {
    SubtitleItem &t = text("plain");
    t.content = "one two three four five six seven eight nine ten";
    session.rebuildCompositionSnapshot();
    EXPECT_EQ(vm->currentSubtitleWrappedLineCount("plain"), 1);
    t.widthBehavior = 1;
    t.widthNorm = 0.2;
    session.rebuildCompositionSnapshot();
    EXPECT_GT(vm->currentSubtitleWrappedLineCount("plain"), 2);
    EXPECT_EQ(vm->currentSubtitleWrappedLineCount("nothing"), 0);
    session.setPlayheadUs(3 * kSec);
    EXPECT_EQ(vm->currentSubtitleWrappedLineCount("plain"), 0);
}

} // namespace
} // namespace jx::test
