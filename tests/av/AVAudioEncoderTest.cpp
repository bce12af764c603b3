// Sample queueing, timestamps and end of stream of the audio encoder.

#include <gtest/gtest.h>

#include "av/AVAudioEncoder.h"
#include "support/LogCapture.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace jx {
namespace {

TEST(AVAudioEncoder, QueuesUntilACodecFrameIsFullAndPadsOnFlush)
{
    AVAudioEncoder enc;
    ASSERT_EQ(enc.open(), 0);
    ASSERT_EQ(enc.codecContext()->frame_size, 1024);
    int packets = 0;
    auto cb = [&](AVPacket *) { ++packets; };
    std::vector<int16_t> block(1000 * 2, 1000);
    ASSERT_EQ(enc.pushSamples(4800, block.data(), 1000, cb), 0);
    EXPECT_EQ(packets, 0);
    EXPECT_EQ(enc.queuedFrames(), 1000);
    EXPECT_EQ(enc.nextPts(), 4800);
    // Later blocks' pts are ignored: timestamps continue from the first block.
    ASSERT_EQ(enc.pushSamples(123456, block.data(), 1000, cb), 0);
    EXPECT_EQ(enc.queuedFrames(), 976);
    EXPECT_EQ(enc.nextPts(), 4800 + 1024);
    ASSERT_EQ(enc.flush(cb), 0);
    EXPECT_EQ(enc.queuedFrames(), 0);
    EXPECT_EQ(enc.nextPts(), 4800 + 2048); // one padded frame of 976 real + 48 silent
    EXPECT_GE(packets, 2);
}

TEST(AVAudioEncoder, FlushWithEmptyQueueOnlyEndsTheStream)
{
    AVAudioEncoder enc;
    ASSERT_EQ(enc.open(), 0);
    std::vector<int16_t> block(2048 * 2, 0);
    ASSERT_EQ(enc.pushSamples(0, block.data(), 2048, {}), 0);
    EXPECT_EQ(enc.queuedFrames(), 0);
    ASSERT_EQ(enc.flush({}), 0);
    EXPECT_EQ(enc.nextPts(), 2048); // no padded frame was added
    EXPECT_EQ(enc.flush({}), 0);
}

TEST(AVAudioEncoder, BadCallsReturnInvalidArgument)
{
    AVAudioEncoder enc;
    std::vector<int16_t> block(16, 0);
    EXPECT_EQ(enc.pushSamples(0, block.data(), 8, {}), -22); // not open
    EXPECT_EQ(enc.flush({}), 0);
    ASSERT_EQ(enc.open(), 0);
    EXPECT_EQ(enc.pushSamples(0, block.data(), 0, {}), -22);
    EXPECT_EQ(enc.pushSamples(0, nullptr, 8, {}), -22);
    EXPECT_EQ(enc.open(), 0); // already open
}

TEST(AVAudioEncoder, CodecValuesOtherThanMp3OpenAac)
{
    struct Case {
        int codec;
        const char *label;
        int frameSize;
    };
    for (const Case c : {Case{0, "AAC", 1024}, Case{1, "MP3", 1152}, Case{2, "AAC", 1024}}) {
        test::LogCapture log;
        AVAudioEncoder enc;
        AVAudioEncoder::Config cfg;
        cfg.codec = static_cast<AVAudioEncoder::Codec>(c.codec);
        enc.setConfig(cfg);
        ASSERT_EQ(enc.open(), 0) << c.codec;
        EXPECT_EQ(enc.codecContext()->frame_size, c.frameSize);
        EXPECT_TRUE(log.contains(fmt::format("AVAudioEncoder: opened {} 48000Hz 2ch frameSize={}", c.label,
                                             c.frameSize)));
    }
}

TEST(AVAudioEncoder, CloseResetsQueueAndTimestamps)
{
    AVAudioEncoder enc;
    ASSERT_EQ(enc.open(), 0);
    std::vector<int16_t> block(500 * 2, 5);
    ASSERT_EQ(enc.pushSamples(960, block.data(), 500, {}), 0);
    enc.close();
    EXPECT_FALSE(enc.isOpen());
    EXPECT_EQ(enc.queuedFrames(), 0);
    EXPECT_EQ(enc.nextPts(), 0);
    ASSERT_EQ(enc.open(), 0);
    ASSERT_EQ(enc.pushSamples(48000, block.data(), 500, {}), 0);
    EXPECT_EQ(enc.nextPts(), 48000);
}

} // namespace
} // namespace jx
