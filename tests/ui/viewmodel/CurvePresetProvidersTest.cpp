// The curve preset providers as QML reads them: preset points per type, the
// sampled speed polyline (eased, clamped to playback's speeds, normal speed
// where the curve says nothing) and keyframe presets that every instance
// hands out alike.

#include <gtest/gtest.h>

#include <QVariantMap>

#include "project/KeyframeCurvePresets.h"
#include "ui/editor/inspector/viewmodel/KeyframeCurvePresetProvider.h"
#include "ui/editor/inspector/viewmodel/SpeedCurvePresetProvider.h"

namespace jx::test {
namespace {

QVariantList pts(std::initializer_list<std::pair<double, double>> list) {
    QVariantList out;
    for (const auto &[x, y] : list)
        out.append(QVariantMap{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}});
    return out;
}

std::vector<std::pair<double, double>> pairs(const QVariantList &list) {
    std::vector<std::pair<double, double>> out;
    for (const QVariant &v : list) {
        const QVariantMap m = v.toMap();
        out.emplace_back(m.value(QStringLiteral("x")).toDouble(), m.value(QStringLiteral("y")).toDouble());
    }
    return out;
}

TEST(SpeedCurvePresetProvider, PresetPointsPerType) {
    const SpeedCurvePresetProvider provider;
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(pairs(provider.pointsForPreset(0)), (P{{0, 0}, {1, 0}}));
    EXPECT_EQ(pairs(provider.pointsForPreset(99)), pairs(provider.pointsForPreset(0)));
    EXPECT_EQ(pairs(provider.pointsForPreset(2)), (P{{0, 0}, {0.5, 0.4}, {0.65, -0.25}, {0.8, 0}, {1, 0}}));
    EXPECT_EQ(pairs(provider.pointsForPreset(7)), (P{{0, 0}, {0.4, 0}, {0.6, 0.3}, {1, 0.3}}));
}

TEST(SpeedCurvePresetProvider, SamplingFollowsPlaybackSpeeds) {
    const SpeedCurvePresetProvider provider;
    struct Case {
        const char *what;
        QVariantList points;
        int count;
        std::vector<std::pair<double, double>> expected;
    };
    const std::vector<Case> cases = {
        {"montage, 3 samples", provider.pointsForPreset(2), 3, {{0, 0}, {0.5, 0.4}, {1, 0}}},
        {"a single point is normal speed", pts({{0.3, 0.5}}), 3, {{0, 0}, {0.5, 0}, {1, 0}}},
        {"the fastest speed", pts({{0, 1}, {1, 1}}), 2, {{0, 0.6428571428571429}, {1, 0.6428571428571429}}},
        {"the slowest speed", pts({{0, -1}, {1, -1}}), 2, {{0, -0.5142857142857143}, {1, -0.5142857142857143}}},
        {"a zero-width segment is normal speed", pts({{0.5, 0.4}, {0.5, 0.4}}), 3, {{0, 0}, {0.5, 0}, {1, 0}}},
        {"missing keys count as 0", QVariantList{QVariantMap{}, QVariantMap{{QStringLiteral("x"), 1.0}}}, 2,
         {{0, 0}, {1, 0}}},
        {"one sample is none", provider.pointsForPreset(2), 1, {}},
    };
    for (const Case &c : cases) {
        const auto got = pairs(provider.sampleCurveForDrawing(c.points, c.count));
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].first, c.expected[i].first) << c.what << " #" << i;
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-9) << c.what << " #" << i;
        }
    }
}

TEST(KeyframeCurvePresetProvider, EveryInstanceHandsOutThePresetListInOrder) {
    const KeyframeCurvePresetProvider a;
    const KeyframeCurvePresetProvider b;
    EXPECT_EQ(a.presets(), b.presets());
    const auto &source = keyframeCurvePresets();
    ASSERT_EQ(a.presets().size(), static_cast<qsizetype>(source.size()));
    for (size_t i = 0; i < source.size(); ++i) {
        const QVariantMap m = a.presets().at(static_cast<qsizetype>(i)).toMap();
        EXPECT_EQ(m.value(QStringLiteral("curveType")).toInt(), source[i].id);
        EXPECT_EQ(m.value(QStringLiteral("label")).toString().toStdString(), source[i].label);
        const QVariantList segments = m.value(QStringLiteral("segments")).toList();
        ASSERT_EQ(segments.size(), static_cast<qsizetype>(source[i].segments.size()));
        const QVariantMap first = segments.front().toMap();
        EXPECT_DOUBLE_EQ(first.value(QStringLiteral("controlPoint1")).toMap().value(QStringLiteral("y")).toDouble(),
                         source[i].segments.front().controlPoint1.y);
    }
}

} // namespace
} // namespace jx::test
