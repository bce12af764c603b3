#include <gtest/gtest.h>

#include "project/AnimationEval.h"
#include "project/CaptionAnimation.h"

using namespace jx;

namespace {

LayerAnimator items(LayerAnimatorItem in, LayerAnimatorItem out = {}, LayerAnimatorItem overall = {}) {
    LayerAnimator a;
    a.inItem = in;
    a.outItem = out;
    a.overallItem = overall;
    return a;
}

CompositionLayer textLayer(const std::string &text, int type, double interval, int64_t durationUs) {
    CompositionLayer l;
    l.kind = kLayerKindText;
    l.text = text;
    l.startUs = 1000000;
    l.endUs = 1000000 + durationUs;
    l.subtitleAnimation = {type, type, interval, ""};
    return l;
}

} // namespace

TEST(AnimationEval, InAndOutFades) {
    const LayerAnimator fadeIn = items({100, 0.6});
    EXPECT_DOUBLE_EQ(AnimationEval::evaluate(fadeIn, 300000, 2000000).opacity, 0.5);
    EXPECT_EQ(AnimationEval::evaluate(fadeIn, 600000, 2000000), AnimationState{});
    // An in interval longer than the clip is shortened to the clip.
    EXPECT_DOUBLE_EQ(AnimationEval::evaluate(items({100, 10.0}), 500000, 1000000).opacity, 0.5);

    const LayerAnimator fadeOut = items({}, {100, 1.0});
    struct Case {
        int64_t t;
        double opacity;
    };
    for (const Case &c : {Case{1999999, 1.0}, Case{2000000, 1.0}, Case{2460000, 0.5}, Case{2920000, 0.0},
                          Case{3000000, 0.0}})
        EXPECT_NEAR(AnimationEval::evaluate(fadeOut, c.t, 3000000).opacity, c.opacity, 1e-12) << c.t;
    EXPECT_EQ(AnimationEval::evaluate(fadeIn, 0, 0), AnimationState{});
}

TEST(AnimationEval, LoopsPlayForwardAndBack) {
    const LayerAnimator shake = items({}, {}, {400, 0.5});
    EXPECT_NEAR(AnimationEval::evaluate(shake, 250000, 5000000).rotationDeg, 0.0, 1e-12);
    EXPECT_NEAR(AnimationEval::evaluate(shake, 750000, 5000000).rotationDeg, 0.0, 1e-12);
    EXPECT_NEAR(AnimationEval::evaluate(shake, 500000, 5000000).rotationDeg, 5.0, 1e-12);
    EXPECT_NEAR(AnimationEval::evaluate(shake, 1500000, 5000000).rotationDeg, 5.0, 1e-12);
    const AnimationState pendulum = AnimationEval::evaluate(items({}, {}, {401, 1.0}), 100, 5000000);
    EXPECT_DOUBLE_EQ(pendulum.pivotY, 5.0);
}

TEST(AnimationEval, OutAnimationsLeaveTheMirroredWay) {
    // Slide-from-top used as out plays slide-from-bottom backwards: it leaves downward.
    const AnimationState leaving = AnimationEval::evaluate(items({}, {500, 1.0}), 2700000, 3000000);
    EXPECT_LT(leaving.translateY, 0.0);
    const AnimationState entering = AnimationEval::evaluate(items({500, 1.0}), 100000, 3000000);
    EXPECT_GT(entering.translateY, 0.0);
    EXPECT_EQ(AnimationEval::mirrorType(500), 502);
    EXPECT_EQ(AnimationEval::mirrorType(101), 101);
}

TEST(AnimationEval, RevealGoesToTheFreeMask) {
    CompositionLayer plain;
    plain.endUs = 1000000;
    plain.animator = items({600, 0.5});
    plain.applyAnimatorsAt(100000);
    EXPECT_EQ(plain.mask.type, 1);
    EXPECT_TRUE(plain.mask.fromAnimation);
    EXPECT_EQ(plain.revealMask.type, 0);

    CompositionLayer masked = plain;
    masked.mask = MaskModel{};
    masked.mask.type = 3;
    masked.applyAnimatorsAt(100000);
    EXPECT_EQ(masked.mask.type, 3);
    EXPECT_EQ(masked.revealMask.type, 1);

    CompositionLayer idle;
    idle.endUs = 1000000;
    idle.opacity = 0.7f;
    idle.animator = items({100, 0.0}, {200, 0.0});
    idle.applyAnimatorsAt(0);
    EXPECT_FLOAT_EQ(idle.opacity, 0.7f);
    EXPECT_EQ(idle.animationState, AnimationState{});
}

TEST(AnimationEval, BezierSolver) {
    EXPECT_NEAR(cubicBezierSolveT(0.5, 0.42, 0.58), 0.5, 1e-6);
    EXPECT_NEAR(cubicBezierEase(0.5, {0.42, 0.0, 0.58, 1.0}), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(cubicBezierEase(-1.0, {0.42, 0.0, 0.58, 1.0}), 0.0);
}

TEST(CaptionAnimation, UnitsOfText) {
    const std::string mixed = "Hi \xE4\xBD\xA0\xE5\xA5\xBD there"; // Hi 你好 there
    const auto words = captionWordRanges(mixed);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(mixed.substr(words[1].first, words[1].second - words[1].first), "\xE4\xBD\xA0");
    EXPECT_EQ(mixed.substr(words[3].first), "there");
    const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // two regional indicators
    const std::string accented = "e\xCC\x81";                      // e + U+0301
    EXPECT_EQ(captionGraphemeRanges(flag).size(), 1u);
    EXPECT_EQ(captionGraphemeRanges(accented).size(), 1u);
    EXPECT_EQ(captionGraphemeRanges("a b").size(), 2u);
    EXPECT_EQ(splitLines("a\nb\n"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(splitLines(""), (std::vector<std::string>{""}));
    EXPECT_EQ(utf8DecodeAt("\xE4\xBD", 0), std::make_pair(uint32_t{0xE4}, 1)); // cut sequence
}

TEST(CaptionAnimation, WordByWordRevealsInTurn) {
    CompositionLayer l = textLayer("one two three four", 2, 0.0, 2000000);
    l.applySubtitleAnimationAt(1000000 + 750000);
    ASSERT_EQ(l.captionAnimUnits.size(), 4u);
    EXPECT_DOUBLE_EQ(l.captionAnimUnits[0].opacity, 1.0);
    EXPECT_DOUBLE_EQ(l.captionAnimUnits[1].opacity, 0.5);
    EXPECT_DOUBLE_EQ(l.captionAnimUnits[2].opacity, 0.0);
    EXPECT_EQ(l.captionAnimUnits[1].byteStart, 4);
    EXPECT_EQ(l.captionAnimUnits[1].byteEnd, 7);
    EXPECT_FALSE(l.captionAnimState.active);

    CompositionLayer templated = textLayer("one two", 2, 0.0, 2000000);
    templated.titleTemplateMd5 = "abc";
    templated.applySubtitleAnimationAt(1500000);
    EXPECT_TRUE(templated.captionAnimUnits.empty());
}

TEST(CaptionAnimation, LineSweepHoldsDuringPauses) {
    EXPECT_DOUBLE_EQ(lineSweepProgress(3, 700000, 3000000), 666666.0 / 2000000.0);
    EXPECT_DOUBLE_EQ(lineSweepProgress(0, 5, 10), 1.0);
    CompositionLayer l = textLayer("a\nb\nc", 10, 3.0, 4000000);
    l.applySubtitleAnimationAt(1000000 + 700000);
    EXPECT_TRUE(l.captionAnimState.active);
    EXPECT_EQ(l.captionAnimState.spanUs, 3000000);
    EXPECT_NEAR(l.animationState.lineOffsetY, 666666.0 / 2000000.0 - 1.0, 1e-12);
    EXPECT_EQ(l.mask.type, 1); // the sweep edge
    const CaptionLineSweep sweep = lineByLineSweepAt(l.captionAnimState, 3);
    EXPECT_NEAR(sweep.lineOffset, l.animationState.lineOffsetY, 1e-12);
}

TEST(CaptionAnimation, ShakeSettlesIntoPlace) {
    const LayerSubtitleAnimation shake{13, 13, 0.5, ""};
    const CaptionAnimResult start = AnimationEval::evaluateCaption(shake, "hey", 0, 2000000);
    EXPECT_DOUBLE_EQ(start.state.translateY, -0.5);
    EXPECT_DOUBLE_EQ(start.state.opacity, 0.0);
    for (int64_t t : {500000, 1200000}) {
        const CaptionAnimResult rest = AnimationEval::evaluateCaption(shake, "hey", t, 2000000);
        EXPECT_NEAR(rest.state.translateY, 0.0, 1e-9) << t;
        EXPECT_DOUBLE_EQ(rest.state.opacity, 1.0) << t;
    }
}

TEST(CaptionAnimation, HighlightColourAndLineUnits) {
    auto colourOf = [](const std::string &hex) {
        const LayerSubtitleAnimation active{4, 4, 0.0, hex};
        return AnimationEval::evaluateCaption(active, "one two", 100, 2000000).units.at(0).highlightColor;
    };
    EXPECT_EQ(colourOf(""), 0xFFFFCC01u);
    EXPECT_EQ(colourOf("FFCC01FF"), 0xFFFFCC01u);
    EXPECT_EQ(colourOf("FFCC01"), 0u);
    EXPECT_EQ(colourOf("FFCC01GG"), 0u);

    const LayerSubtitleAnimation falling{12, 12, 0.0, ""};
    const CaptionAnimResult r = AnimationEval::evaluateCaption(falling, "a\nb", 1500000, 2000000);
    EXPECT_TRUE(r.sweep.active);
    ASSERT_EQ(r.units.size(), 2u);
    EXPECT_DOUBLE_EQ(r.units[0].opacity, 0.0);
    EXPECT_TRUE(r.units[1].focused);
    const auto lines = captionLineUnitsAt(r.sweep, 4); // the renderer's own wrapped line count
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[3].focused);
    EXPECT_TRUE(captionAnimMovesLines(12));
    EXPECT_FALSE(captionAnimMovesLines(11));
}

TEST(CaptionAnimation, FadeInFadeOutPlaysAsMotion) {
    const LayerSubtitleAnimation fade{6, 6, 1.0, ""};
    EXPECT_DOUBLE_EQ(AnimationEval::evaluateCaption(fade, "x", 250000, 3000000).state.opacity, 0.5);
    EXPECT_DOUBLE_EQ(AnimationEval::evaluateCaption(fade, "x", 1500000, 3000000).state.opacity, 1.0);
    EXPECT_NEAR(AnimationEval::evaluateCaption(fade, "x", 2500000 + 230000, 3000000).state.opacity, 0.5, 1e-12);
    EXPECT_EQ(AnimationEval::evaluateCaption(fade, "", 250000, 3000000).state, AnimationState{});
}

TEST(CaptionAnimation, DefaultIntervals) {
    EXPECT_DOUBLE_EQ(subtitleAnimDefaultIntervalSec(2, "one two three", 0), 0.2 * 3);
    EXPECT_DOUBLE_EQ(subtitleAnimDefaultIntervalSec(7, "ab c", 0), 0.08 * 3);
    EXPECT_DOUBLE_EQ(subtitleAnimDefaultIntervalSec(10, "a\nb", 0), 1.2);
    EXPECT_DOUBLE_EQ(subtitleAnimDefaultIntervalSec(11, "a\nb", 5), 3.0);
    EXPECT_DOUBLE_EQ(subtitleAnimDefaultIntervalSec(99, "a", 0), 0.0);
    EXPECT_TRUE(AnimationEval::subtitleAnimTypeShowsDuration(14));
    EXPECT_FALSE(AnimationEval::subtitleAnimTypeShowsDuration(2));
}
