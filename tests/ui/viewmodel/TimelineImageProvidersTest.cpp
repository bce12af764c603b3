// The "jxwave" waveform provider draws the expected bars from a cached
// pictogram, parses its ids strictly and answers placeholders otherwise; the
// hero provider answers a placeholder for what it does not hold.

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <memory>

#include "core/thumbs/PictogramCache.h"
#include "core/thumbs/PictogramWorker.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "ui/editor/timeline/TimelineImageProviders.h"

namespace jx {
namespace {

constexpr const char *kPath = "/media/voice #1?.wav";

class Waveforms : public ::testing::Test {
protected:
    Waveforms() {
        // One second: silent first half, full scale second half.
        std::vector<float> levels(480, 0.0f);
        std::fill(levels.begin() + 240, levels.end(), 1.0f);
        cache.storeLevels(kPath, levels);
    }
    static QString id(const QString &query, const QString &path = QString::fromUtf8(kPath)) {
        return QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) + "?" + query;
    }
    QImage request(const QString &query) {
        QSize size;
        const QImage image = provider.requestImage(id(query), &size, {});
        EXPECT_EQ(size, image.size());
        return image;
    }

    PictogramCache cache{PictogramCache::kDefaultSoftLimitBytes, ""};
    PictogramWorker worker{&cache};
    PictogramImageProvider provider{&cache, &worker};
};

int alphaAt(const QImage &image, int x, int y) { return image.pixelColor(x, y).alpha(); }

TEST_F(Waveforms, BarsFollowTheLevels) {
    const QImage image = request("us=0&dur=1000000&w=100&h=20&v=3");
    ASSERT_EQ(image.size(), QSize(100, 20));
    int bars = 0;
    for (int x = 0; x < 100; ++x) {
        SCOPED_TRACE(x);
        const bool bar = x % 2 == 0;
        bars += bar;
        EXPECT_EQ(alphaAt(image, x, 19), bar ? 128 : 0) << "every bar has its baseline pixel";
        // Bars from x 50 on summarise only full-scale values and reach the top.
        EXPECT_EQ(alphaAt(image, x, 0), bar && x >= 50 ? 128 : 0);
        EXPECT_EQ(alphaAt(image, x, 10), bar && x >= 50 ? 128 : 0);
    }
    EXPECT_EQ(bars, 50);
    EXPECT_EQ(image.pixelColor(60, 5).red(), 255) << "white by default";
}

TEST_F(Waveforms, OptionsAreParsedAndClamped) {
    struct Case {
        QString query;
        int barW, pitch;
        QRgb color;
    };
    const QRgb white = qRgba(255, 255, 255, 128), red = qRgba(255, 0, 0, 128);
    const std::vector<Case> cases = {
        {"us=0&dur=1&w=1&h=1&barW=3&pitch=2", 3, 3, white},
        {"us=0&dur=1&w=1&h=1&barW=40&pitch=100", 16, 32, white},
        {"us=0&dur=1&w=1&h=1&barW=x&pitch=-4", 1, 2, white},
        {"us=0&dur=1&w=1&h=1&color=ff000080", 1, 2, red},
        {"us=0&dur=1&w=1&h=1&color=%23ff000080", 1, 2, red},
        {"us=0&dur=1&w=1&h=1&color=ff0000", 1, 2, white},
        {"us=0&dur=1&w=1&h=1&color=red", 1, 2, white},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const WaveformRequest r = PictogramImageProvider::parseId(id(c.query));
        EXPECT_TRUE(r.valid);
        EXPECT_EQ(r.path, QString::fromUtf8(kPath)) << "'?', '#' and spaces survive the encoding";
        EXPECT_EQ(r.barWidth, c.barW);
        EXPECT_EQ(r.pitch, c.pitch);
        EXPECT_EQ(r.color, c.color);
    }
    const QImage wide = request("us=0&dur=1000000&w=10&h=20&barW=3&pitch=2");
    EXPECT_EQ(alphaAt(wide, 0, 19) && alphaAt(wide, 1, 19) && alphaAt(wide, 2, 19), true) << "bars touch";
}

TEST_F(Waveforms, PlaceholdersAndEmptyImages) {
    const QSize one(1, 1);
    for (const QString &bad : {QString("no-query"), QString("?us=0&dur=1&w=5&h=5"), id("us=0&dur=1&h=5"),
                               id("us=0&dur=0&w=5&h=5"), id("us=x&dur=1&w=5&h=5")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(provider.requestImage(bad, nullptr, {}).size(), one);
    }
    EXPECT_EQ(provider.requestImage(id("us=0&dur=1000000&w=5&h=5", "/not/cached.wav"), nullptr, {}).size(), one)
        << "a miss queues a build and answers the placeholder";
    const QImage past = request("us=2000000&dur=1000000&w=30&h=8");
    EXPECT_EQ(past.size(), QSize(30, 8)) << "past the audio: a transparent image of the asked size";
    EXPECT_EQ(alphaAt(past, 0, 7), 0);
    const QImage flat = request("us=500000&dur=500000&w=4&h=1");
    EXPECT_EQ(alphaAt(flat, 0, 0), 128) << "one pixel high: every bar one pixel";
    EXPECT_EQ(PictogramImageProvider(nullptr, nullptr).requestImage(id("us=0&dur=1&w=5&h=5"), nullptr, {}).size(),
              one);
}

TEST_F(Waveforms, AnEncodedPathReachesTheProviderThroughAnImageElement) {
    // The strip percent-encodes the path; the engine hands the id over and the
    // provider decodes it back to the cache's key.
    QQmlEngine engine;
    engine.addImageProvider("jxwave", new PictogramImageProvider(&cache, &worker));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Image {
            asynchronous: false
            cache: false
            source: "image://jxwave/" + encodeURIComponent(path).replace(/%2F/g, "/")
                    + "?us=0&dur=1000000&w=100&h=20&v=0"
            property string path
        })",
                      QUrl());
    std::unique_ptr<QObject> image(component.createWithInitialProperties({{"path", QString::fromUtf8(kPath)}}));
    ASSERT_TRUE(image) << component.errorString().toStdString();
    EXPECT_EQ(image->property("status").toInt(), 1) << "Image.Ready";
    EXPECT_EQ(image->property("implicitWidth").toInt(), 100) << "the bars, not the 1 x 1 placeholder";
}

TEST(AtlasHero, MissesAnswerThePlaceholder) {
    ThumbnailAtlasRegistry registry(nullptr, 1);
    AtlasHeroImageProvider provider(&registry);
    QSize size;
    const QImage image = provider.requestImage("0123456789abcdef?v=2", &size, {});
    EXPECT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(size, QSize(1, 1));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(AtlasHeroImageProvider(nullptr).requestImage("x", nullptr, {}).size(), QSize(1, 1));
    EXPECT_EQ(provider.requestImage("?v=1", nullptr, {}).size(), QSize(1, 1));
}

} // namespace
} // namespace jx
