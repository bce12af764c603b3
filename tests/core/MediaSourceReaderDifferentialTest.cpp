// A reader must answer every call as a freshly opened reader would, whatever
// was read before on it. Seeded random sequences of video and audio reads on
// one reader are compared call by call with the answer of a fresh reader:
// pictures byte for byte, PCM sample for sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

#include "av/FakeHardware.h"
#include "core/MediaSourceReader.h"
#include "core/ReaderFixtures.h"
#include "support/TestEnvironment.h"

namespace {

using namespace jx;
using jx::test::customFixture;
using jx::test::ScopedEnv;

struct Media {
    const char *name;
    std::string fixture;            // file name of the generated medium
    std::vector<std::string> args;  // the ffmpeg arguments that make it
    int64_t durationUs = 0;
    int64_t frameUs = 0;  // 0: no video
    bool hasAudio = false;
    // Made on first use in a test process; empty when ffmpeg failed.
    std::string path() const { return customFixture(fixture, args); }
};

// Test names and messages show a medium by its name.
void PrintTo(const Media &m, std::ostream *os) { *os << m.name; }

// The generated media: B-frames with a sine track, variable frame rate, a long
// GOP, single PNG and JPEG images, chirps at 44.1 and 48 kHz, and audio in
// video files as cameras, phones and the web make them.
std::vector<Media> differentialMedia() {
    const std::string x264[] = {"-c:v", "libx264", "-preset", "medium", "-bf", "3", "-pix_fmt", "yuv420p"};
    auto video = [&](std::vector<std::string> a, std::vector<std::string> more) {
        a.insert(a.end(), std::begin(x264), std::end(x264));
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    std::vector<Media> media;
    media.push_back({"bframes_sine", "diff_bframes.mp4",
                     video({"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=30:duration=4", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=48000:duration=4"},
                           {"-g", "24", "-c:a", "aac", "-ac", "2"}),
                     4000000, 33333, true});
    // Every fifth and seventh picture dropped: irregular frame times.
    media.push_back({"vfr", "diff_vfr.mp4",
                     video({"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=30:duration=3", "-vf",
                            "select='not(eq(mod(n,5),4))*not(eq(mod(n,7),3))'", "-fps_mode", "vfr"},
                           {"-g", "30"}),
                     3000000, 33333, false});
    media.push_back({"long_gop", "diff_longgop.mp4",
                     video({"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=8"},
                           {"-g", "125", "-keyint_min", "125", "-sc_threshold", "0"}),
                     8000000, 40000, false});
    media.push_back({"png", "diff_still.png", {"-f", "lavfi", "-i", "testsrc2=size=96x64", "-frames:v", "1"}, 40000,
                     40000, false});
    media.push_back({"jpeg", "diff_still.jpg", {"-f", "lavfi", "-i", "testsrc2=size=96x64", "-frames:v", "1"}, 40000,
                     40000, false});
    auto chirp = [](int rate, int channels) {
        return std::vector<std::string>{"-f", "lavfi", "-i",
                                        "aevalsrc='0.5*sin(2*PI*(100+1500*t)*t)':s=" + std::to_string(rate) + ":d=3",
                                        "-ac", std::to_string(channels), "-c:a", "pcm_s16le"};
    };
    media.push_back({"chirp44k", "diff_chirp44k.wav", chirp(44100, 1), 3000000, 0, true});
    media.push_back({"chirp48k", "diff_chirp48k.wav", chirp(48000, 2), 3000000, 0, true});
    // MP3 has no index: the demuxer seeks by estimate and learns as it reads.
    auto mp3 = chirp(44100, 2);
    mp3.back() = "libmp3lame";
    mp3.insert(mp3.end(), {"-b:a", "128k"});
    media.push_back({"chirp_mp3", "diff_chirp.mp3", mp3, 3000000, 0, true});
    // Audio inside video files: H.264 with B-frames and AAC at 44.1 kHz in
    // MP4 (priming samples cut by the edit list), VP9 with hidden alt-ref
    // pictures and Opus in WebM (pre-skip, 80 ms seek pre-roll, stamps in
    // whole milliseconds).
    const std::string music = "aevalsrc='0.3*sin(2*PI*(220+300*t)*t)+0.2*sin(2*PI*1375*t)*sin(2*PI*3*t)"
                              "|0.3*sin(2*PI*330*t)+0.1*sin(2*PI*(2000+800*sin(2*PI*t))*t)':s=";
    media.push_back({"mp4_aac", "diff_aac.mp4",
                     video({"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=30:duration=5", "-f", "lavfi", "-i",
                            music + "44100:d=5"},
                           {"-g", "24", "-c:a", "aac", "-b:a", "128k"}),
                     5000000, 33333, true});
    media.push_back({"webm_opus", "diff_opus.webm",
                     {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=30:duration=5", "-f", "lavfi", "-i",
                      music + "48000:d=5", "-c:v", "libvpx-vp9", "-auto-alt-ref", "1", "-lag-in-frames", "16", "-g",
                      "24", "-deadline", "good", "-cpu-used", "8", "-c:a", "libopus", "-b:a", "96k"},
                     5000000, 33333, true});
    return media;
}

struct Op {
    // Batch: a sorted batch of pictures at timeUs and the next two picture
    // times, each compared with a single fresh read. Keyframes: the keyframe
    // list, which reads the index and moves the demuxer. Run: `count`
    // consecutive audio blocks from timeUs, as playback reads them (across
    // the points where the reader starts a new decoder), each compared.
    enum Kind { Video, Audio, Format, Batch, Keyframes, Run } kind = Video;
    int64_t timeUs = 0;
    int32_t width = 0, height = 0;  // video target size
    int32_t frames = 0;             // audio block length
    int32_t rate = 0, channels = 0; // target audio format
    int32_t count = 0;              // blocks of a run
};

std::string describe(const Op &op) {
    std::ostringstream s;
    if (op.kind == Op::Video) s << "video(" << op.timeUs << ", " << op.width << "x" << op.height << ")";
    if (op.kind == Op::Audio) s << "audio(" << op.timeUs << ", " << op.frames << ")";
    if (op.kind == Op::Format) s << "format(" << op.rate << ", " << op.channels << ")";
    if (op.kind == Op::Batch) s << "batch(" << op.timeUs << ", " << op.width << "x" << op.height << ")";
    if (op.kind == Op::Keyframes) s << "keyframes()";
    if (op.kind == Op::Run) s << "run(" << op.timeUs << ", " << op.count << " x " << op.frames << ")";
    return s.str();
}

// A run's block times come from a running sample count, as the mixer's do.
int64_t runBlockUs(const Op &op, int32_t rate, int32_t i) {
    return op.timeUs + int64_t(i) * op.frames * 1000000 / rate;
}
int64_t runLengthUs(const Op &op, int32_t rate) { return runBlockUs(op, rate, op.count) - op.timeUs; }

// Repeats, single steps both ways, small and large jumps, times before the
// start and past the end, contiguous audio blocks, and audio and video in turn.
std::vector<Op> makeOps(uint32_t seed, const Media &m, int count) {
    std::mt19937 rng(seed);
    std::mt19937 runRng(seed + 7919u);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    std::vector<Op> ops;
    int64_t lastVideo = 0;
    int64_t lastAudio = 0;
    int32_t lastFrames = 1024;
    int32_t rate = 48000;
    for (int i = 0; i < count; ++i) {
        const bool audio = m.hasAudio && (m.frameUs == 0 || pick(0, 1) == 1);
        Op op;
        if (!audio) {
            const int64_t f = m.frameUs;
            int64_t t = 0;
            switch (pick(0, 8)) {
            case 0: t = lastVideo; break;                                  // repeat
            case 1: t = lastVideo + f; break;                              // next picture
            case 2: t = lastVideo - f; break;                              // previous picture
            case 3: t = lastVideo + pick(-20000, 20000); break;            // a little either way
            case 4: t = lastVideo + pick(0, 400000); break;                // small forward jump
            case 5: t = -pick(1, 1000000); break;                          // before the start
            case 6: t = m.durationUs + pick(-2 * f, 2000000); break;       // at or past the end
            case 7: t = pick(0, m.durationUs) / f * f + pick(-1, 1); break;  // on a picture time
            default: t = pick(0, m.durationUs); break;                     // anywhere
            }
            const int64_t kind = pick(0, 19);
            op.kind = kind == 0 ? Op::Keyframes : kind == 1 ? Op::Batch : Op::Video;
            op.timeUs = t;
            if (pick(0, 4) == 0) {
                op.width = 48;
                op.height = 48;
            }
            lastVideo = t;
        } else if (pick(0, 19) == 0) {
            op.kind = Op::Format;
            rate = pick(0, 1) ? 44100 : 48000;
            op.rate = rate;
            op.channels = int32_t(pick(1, 2));
        } else {
            int64_t t = 0;
            const int32_t frames = pick(0, 2) ? 1024 : int32_t(pick(1, 3000));
            const int64_t blockUs = int64_t(lastFrames) * 1000000 / rate;
            switch (pick(0, 9)) {
            case 0: t = lastAudio; break;                              // repeat
            case 1:
            case 2:
            case 3: t = lastAudio + blockUs; break;                    // the next block
            case 4: t = lastAudio + blockUs - pick(1, 1500); break;    // reaching a little back
            case 5: t = lastAudio + pick(1000, 3000000); break;        // jump inside the window
            case 6: t = -pick(1, 500000); break;                       // before the start
            case 7: t = m.durationUs + pick(-100000, 1000000); break;  // at or past the end
            default: t = pick(0, m.durationUs); break;                 // anywhere
            }
            // Runs draw from a generator of their own, so the seeds kept
            // from before runs existed still make their sequences.
            op.kind = std::uniform_int_distribution<int>(0, 9)(runRng) == 0 ? Op::Run : Op::Audio;
            op.timeUs = t;
            op.frames = frames;
            if (op.kind == Op::Run) op.count = std::uniform_int_distribution<int32_t>(4, 40)(runRng);
            lastAudio = op.kind == Op::Run ? t + runLengthUs(op, rate) - int64_t(frames) * 1000000 / rate : t;
            lastFrames = frames;
        }
        ops.push_back(op);
    }
    return ops;
}

struct Answer {
    int rc = 0;
    int status = -1;
    VideoFrameYuv420 frame;
    AudioPcmS16 pcm;
};

Op videoRead(int64_t timeUs, const Op &like) {
    Op op = like;
    op.kind = Op::Video;
    op.timeUs = timeUs;
    return op;
}

std::vector<int64_t> batchTimes(const Op &op, const Media &m) {
    return {op.timeUs, op.timeUs + m.frameUs, op.timeUs + 2 * m.frameUs};
}

// The batch answers, one per time, as single-read answers.
std::vector<Answer> runBatch(MediaSourceReader &r, const Op &op, const Media &m) {
    std::vector<MediaSourceReader::ThumbnailRequest> requests;
    for (int64_t t : batchTimes(op, m)) requests.push_back({t, op.width, op.height, false});
    std::vector<Answer> answers;
    for (auto &resp : r.readVideoFramesAt(requests)) {
        Answer a;
        a.rc = resp.rc;
        a.frame = std::move(resp.frame);
        answers.push_back(std::move(a));
    }
    return answers;
}

Answer run(MediaSourceReader &r, const Op &op) {
    Answer a;
    if (op.kind == Op::Video) a.rc = r.readVideoFrameAt(op.timeUs, &a.frame, op.width, op.height, 0);
    if (op.kind == Op::Audio) a.rc = r.readAudioPcmAt(op.timeUs, op.frames, &a.pcm, &a.status);
    return a;
}

bool hasSound(const Answer &a) {
    return std::any_of(a.pcm.samples.begin(), a.pcm.samples.end(), [](int16_t v) { return v != 0; });
}

// Empty when both answers are the same.
std::string difference(const Op &op, const Answer &got, const Answer &fresh) {
    std::ostringstream s;
    if (got.rc != fresh.rc) {
        s << "rc " << got.rc << " vs fresh " << fresh.rc;
        return s.str();
    }
    if (got.rc != 0) return {};
    if (op.kind == Op::Video) {
        const auto &a = got.frame;
        const auto &b = fresh.frame;
        if (a.ptsUs != b.ptsUs) s << "picture at " << a.ptsUs << " vs fresh " << b.ptsUs;
        else if (a.width != b.width || a.height != b.height) s << "size differs";
        else if (a.planes != b.planes) s << "pixels differ at " << a.ptsUs;
        return s.str();
    }
    if (got.status != fresh.status) {
        s << "status " << got.status << " vs fresh " << fresh.status;
        return s.str();
    }
    const auto &a = got.pcm.samples;
    const auto &b = fresh.pcm.samples;
    if (a.size() != b.size()) return "block length differs";
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            s << "sample " << i << ": " << a[i] << " vs fresh " << b[i];
            return s.str();
        }
    }
    return {};
}

// Runs the sequence on one reader and on fresh readers; the first difference,
// or empty. Counts the audio answers that hold sound into *audible, so that
// a reader answering silence everywhere cannot pass unnoticed.
std::string firstDifference(const Media &m, const std::string &path, uint32_t seed, int count, int *audible) {
    const auto ops = makeOps(seed, m, count);
    MediaSourceReader reader;
    if (reader.open(path) != 0) return "open failed";
    int32_t rate = 48000, channels = 2;
    std::map<std::string, Answer> freshAnswers;
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op &op = ops[i];
        if (op.kind == Op::Format) {
            reader.setTargetAudioFormat(op.rate, op.channels);
            rate = op.rate;
            channels = op.channels;
            continue;
        }
        if (op.kind == Op::Keyframes) {
            reader.getVideoKeyframeTimestampsUs();
            continue;
        }
        auto freshAnswer = [&](const Op &single) -> const Answer * {
            const std::string key = describe(single) + "@" + std::to_string(rate) + "x" + std::to_string(channels);
            auto it = freshAnswers.find(key);
            if (it == freshAnswers.end()) {
                MediaSourceReader fresh;
                fresh.setTargetAudioFormat(rate, channels);
                if (fresh.open(path) != 0) return nullptr;
                it = freshAnswers.emplace(key, run(fresh, single)).first;
            }
            return &it->second;
        };
        std::string diff;
        if (op.kind == Op::Batch) {
            const auto got = runBatch(reader, op, m);
            const auto times = batchTimes(op, m);
            for (size_t j = 0; j < got.size() && diff.empty(); ++j) {
                const Op single = videoRead(times[j], op);
                const Answer *fresh = freshAnswer(single);
                if (!fresh) return "fresh open failed";
                diff = difference(single, got[j], *fresh);
                if (!diff.empty()) diff = "request " + std::to_string(j) + ": " + diff;
            }
        } else if (op.kind == Op::Run) {
            for (int32_t j = 0; j < op.count && diff.empty(); ++j) {
                Op single = op;
                single.kind = Op::Audio;
                single.timeUs = runBlockUs(op, rate, j);
                const Answer got = run(reader, single);
                *audible += hasSound(got);
                const Answer *fresh = freshAnswer(single);
                if (!fresh) return "fresh open failed";
                diff = difference(single, got, *fresh);
                if (!diff.empty()) diff = "block " + std::to_string(j) + " " + describe(single) + ": " + diff;
            }
        } else {
            const Answer *fresh = freshAnswer(op);
            if (!fresh) return "fresh open failed";
            const Answer got = run(reader, op);
            *audible += hasSound(got);
            diff = difference(op, got, *fresh);
        }
        if (!diff.empty()) {
            std::ostringstream s;
            s << m.name << " seed " << seed << ", call " << i << " " << describe(op) << " at " << rate << " Hz x"
              << channels << ": " << diff << "\n  calls before:";
            for (size_t j = i > 6 ? i - 6 : 0; j < i; ++j) s << " " << describe(ops[j]);
            return s.str();
        }
    }
    return {};
}

class ReaderDifferentialTest : public ::testing::Test {
protected:
    ScopedEnv noHw{"JX_DISABLE_HWACCEL", "1"};
};

// One case per medium, so that they run side by side.
class ReaderDifferentialPerMedium : public ::testing::TestWithParam<Media> {
protected:
    ScopedEnv noHw{"JX_DISABLE_HWACCEL", "1"};
};

TEST_P(ReaderDifferentialPerMedium, EveryCallAnswersAsAFreshReader) {
    // Seeds that once found a fault stay as fixed cases; JX_READER_DIFF_SEEDS=n
    // adds the seeds 1000 to 1000 + n - 1, for a longer local run.
    const uint32_t fixedSeeds[] = {3, 11, 26, 41, 1031, 1034, 1039, 1303};
    int extra = 0;
    if (const char *env = std::getenv("JX_READER_DIFF_SEEDS")) extra = std::max(0, std::atoi(env));
    const Media &m = GetParam();
    const std::string path = m.path();
    ASSERT_FALSE(path.empty()) << m.name << ": fixture could not be made";
    std::vector<uint32_t> seeds(std::begin(fixedSeeds), std::end(fixedSeeds));
    for (int i = 0; i < extra; ++i) seeds.push_back(1000u + uint32_t(i));
    int audible = 0;
    for (uint32_t seed : seeds) {
        const std::string diff = firstDifference(m, path, seed, 30, &audible);
        EXPECT_TRUE(diff.empty()) << diff;
    }
    if (m.hasAudio) {
        EXPECT_GT(audible, 0) << m.name << ": no audio answer held sound";
    }
}

INSTANTIATE_TEST_SUITE_P(Media, ReaderDifferentialPerMedium, ::testing::ValuesIn(differentialMedia()),
                         [](const ::testing::TestParamInfo<Media> &info) { return std::string(info.param.name); });

// Presentation times of the key pictures as ffprobe lists them, in microseconds.
std::vector<int64_t> ffprobeKeyframesUs(const std::string &path) {
    const std::string cmd = "ffprobe -v error -select_streams v:0 -skip_frame nokey -show_entries frame=pts_time "
                            "-of csv=p=0 '" + path + "'";
    std::vector<int64_t> keys;
    FILE *pipe = popen(cmd.c_str(), "r");
    if (!pipe) return keys;
    char line[256];
    while (std::fgets(line, sizeof(line), pipe)) {
        // Lines of side data come out empty.
        if (std::isdigit(static_cast<unsigned char>(line[0]))) keys.push_back(std::llround(std::atof(line) * 1e6));
    }
    pclose(pipe);
    return keys;
}

TEST_F(ReaderDifferentialTest, KeyframeListEqualsTheKeyPicturesPresentationTimes) {
    for (const Media &m : differentialMedia()) {
        if (m.frameUs == 0 || m.durationUs <= m.frameUs) continue;  // audio and still images
        // VP9's decoder ignores skip_frame, so ffprobe cannot list its key pictures.
        if (std::string(m.name) == "webm_opus") continue;
        const std::string path = m.path();
        ASSERT_FALSE(path.empty()) << m.name;
        const auto expected = ffprobeKeyframesUs(path);
        ASSERT_FALSE(expected.empty()) << m.name;
        MediaSourceReader r;
        ASSERT_EQ(r.open(path), 0) << m.name;
        const auto keys = r.getVideoKeyframeTimestampsUs();
        ASSERT_EQ(keys.size(), expected.size()) << m.name;
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_NEAR(double(keys[i]), double(expected[i]), 1.0) << m.name;
        // Each key picture read at its own time is that picture.
        for (int64_t k : keys) {
            VideoFrameYuv420 f;
            ASSERT_EQ(r.readVideoFrameAtNativeSize(k, &f), 0) << m.name << " " << k;
            EXPECT_EQ(f.ptsUs, k) << m.name;
        }
    }
}

} // namespace
