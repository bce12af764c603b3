// Vendor tables of the encoder chain probe and the one-time probes.

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "av/HwEncoderProbe.h"
#include "utils/ThreadReaper.h"
#include "av/SoftwareEncoder.h"
#include "support/LogCapture.h"

namespace jx {
namespace {

using av::GpuVendor;
using Names = std::vector<std::string>;

av::GpuAdapterInfo adapter(GpuVendor vendor, std::string name, uint32_t deviceId)
{
    av::GpuAdapterInfo a;
    a.vendor = vendor;
    a.name = std::move(name);
    a.deviceId = deviceId;
    return a;
}

// An opener that answers from a table and counts the attempts per name.
struct FakeOpener {
    std::map<std::string, bool> opens;
    std::map<std::string, int> tries;
    HwEncoderProbe::CodecOpener fn()
    {
        return [this](const std::string &name) {
            ++tries[name];
            auto it = opens.find(name);
            return it != opens.end() && it->second;
        };
    }
};

TEST(HwEncoderProbe, IntelPrimaryWithNvidiaSecondWalksBothVendors)
{
    test::LogCapture log;
    FakeOpener opener{{{"h264_qsv", true}, {"h264_vaapi", true}, {"h264_nvenc", true}}, {}};
    HwEncoderProbe::Inputs in;
    in.adapters = {adapter(GpuVendor::Intel, "Intel UHD 770", 0x4680), adapter(GpuVendor::NVIDIA, "RTX 4070", 0x2786)};
    in.primaryVendor = GpuVendor::Intel;
    in.primaryName = "Intel UHD 770";
    const Names chain = HwEncoderProbe::buildPreferredChain(in, opener.fn());
    EXPECT_EQ(chain, (Names{"h264_qsv", "h264_vaapi", "h264_nvenc", av::softwareH264Encoder()}));
    EXPECT_TRUE(log.contains("HwEncoderProbe: primary GPU = Intel (Intel UHD 770, deviceId=0x4680), 2 adapter(s) found"));
    EXPECT_TRUE(log.contains("HwEncoderProbe: secondary GPU vendor = NVIDIA (RTX 4070, deviceId=0x2786)"));
    // Both vendors list every encoder: each is opened and logged once.
    EXPECT_EQ(opener.tries, (std::map<std::string, int>{{"h264_qsv", 1}, {"h264_vaapi", 1}, {"h264_nvenc", 1}}));
}

TEST(HwEncoderProbe, EveryCandidateIsDecidedOnceAndOnlyForItsHardware)
{
    struct Case {
        const char *what;
        std::vector<av::GpuAdapterInfo> adapters;
        GpuVendor primary;
        std::string primaryName;
        std::map<std::string, bool> opens;
        Names want;
        std::map<std::string, int> tries;
        bool secondVendor = false; // an adapter of another usable vendor is logged
    };
    const std::string sw = av::softwareH264Encoder();
    const Case cases[] = {
        {"nvidia only, vaapi fails",
         {adapter(GpuVendor::NVIDIA, "RTX", 0x10)},
         GpuVendor::NVIDIA,
         "RTX",
         {{"h264_nvenc", true}, {"h264_vaapi", false}},
         {"h264_nvenc", sw},
         {{"h264_nvenc", 1}, {"h264_vaapi", 1}}},
        {"no adapters: nothing to probe", {}, GpuVendor::Unknown, "", {}, {sw}, {}},
        {"microsoft and same-vendor adapters add nothing",
         {adapter(GpuVendor::AMD, "RX", 1), adapter(GpuVendor::AMD, "RX2", 2),
          adapter(GpuVendor::Microsoft, "Basic", 3)},
         GpuVendor::AMD,
         "RX",
         {{"h264_vaapi", true}},
         {"h264_vaapi", sw},
         {{"h264_vaapi", 1}}},
        {"AMD beside Intel: QSV joins after VA-API",
         {adapter(GpuVendor::AMD, "RX", 1), adapter(GpuVendor::Intel, "UHD", 2)},
         GpuVendor::AMD,
         "RX",
         {{"h264_vaapi", true}, {"h264_qsv", true}},
         {"h264_vaapi", "h264_qsv", sw},
         {{"h264_vaapi", 1}, {"h264_qsv", 1}},
         true},
    };
    for (const auto &c : cases) {
        test::LogCapture log;
        FakeOpener opener{c.opens, {}};
        HwEncoderProbe::Inputs in{c.adapters, c.primary, c.primaryName};
        EXPECT_EQ(HwEncoderProbe::buildPreferredChain(in, opener.fn()), c.want) << c.what;
        EXPECT_EQ(opener.tries, c.tries) << c.what;
        EXPECT_EQ(log.contains("secondary GPU vendor"), c.secondVendor) << c.what;
    }
}

TEST(HwEncoderProbe, CancelStopsBeforeTheNextCandidate)
{
    std::atomic<bool> cancel{false};
    std::vector<std::string> opened;
    HwEncoderProbe::Inputs in;
    in.adapters = {adapter(GpuVendor::Intel, "UHD", 1), adapter(GpuVendor::NVIDIA, "RTX", 2)};
    in.primaryVendor = GpuVendor::Intel;
    in.primaryName = "UHD";
    const auto open = [&](const std::string &name) {
        opened.push_back(name);
        cancel = true; // quitting while the first encoder opens
        return true;
    };
    EXPECT_THROW(HwEncoderProbe::buildPreferredChain(in, open, &cancel), HwEncoderProbe::ProbeCancelled);
    EXPECT_EQ(opened, Names{"h264_qsv"});
}

TEST(EncoderProbeThread, StopCancelsAndJoins)
{
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    bool sawCancel = false;
    EncoderProbeThread probe([&](const std::atomic<bool> &cancel) {
        {
            std::lock_guard lock(m);
            started = true;
        }
        cv.notify_all();
        while (!cancel.load()) // a probe between candidates, waiting for work
            std::this_thread::yield();
        std::lock_guard lock(m);
        sawCancel = true;
    });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return started; }));
    }
    EXPECT_TRUE(probe.stop(std::chrono::seconds(10)));
    std::lock_guard lock(m);
    EXPECT_TRUE(sawCancel);
}

TEST(EncoderProbeThread, StopGivesUpOnAThreadStuckInAnOpen)
{
    // The job ignores the flag (an encoder open cannot be interrupted): stop
    // returns after its bound and the reaper joins the thread once it finished.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        test::LogCapture log;
        EncoderProbeThread probe([release, finished](const std::atomic<bool> &) {
            while (!release->load())
                std::this_thread::yield();
            finished->store(true);
        });
        EXPECT_FALSE(probe.stop(std::chrono::milliseconds(50)));
        EXPECT_TRUE(log.contains("probe thread still inside an encoder open after 50 ms", spdlog::level::warn));
        EXPECT_TRUE(probe.stop()); // already let go: nothing left to wait for
    }
    EXPECT_EQ(ThreadReaper::instance().pending(), 1u);
    release->store(true);
    ThreadReaper::instance().joinAll();
    EXPECT_TRUE(finished->load());
    EXPECT_EQ(ThreadReaper::instance().pending(), 0u);
}

TEST(HwEncoderProbe, UnnamedPrimaryIsLoggedAsNoDeviceName)
{
    test::LogCapture log;
    HwEncoderProbe::Inputs in;
    in.adapters = {adapter(GpuVendor::Intel, "Arc", 0x56a0)};
    in.primaryVendor = GpuVendor::Intel;
    HwEncoderProbe::buildPreferredChain(in, [](const std::string &) { return false; });
    EXPECT_TRUE(log.contains("primary GPU = Intel (no device name, deviceId=0x0), 1 adapter(s) found"));
}

TEST(HwEncoderProbe, RealProbeEndsInTheSoftwareEncoderAndRunsOnce)
{
    test::LogCapture log;
    std::vector<std::thread> threads;
    std::vector<const Names *> seen(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { seen[size_t(i)] = &HwEncoderProbe::instance().preferredEncoders(); });
    for (auto &t : threads)
        t.join();
    for (const auto *s : seen)
        EXPECT_EQ(s, seen[0]);
    ASSERT_FALSE(seen[0]->empty());
    EXPECT_EQ(seen[0]->back(), av::softwareH264Encoder());
    EXPECT_LE(log.count("HwEncoderProbe: probed in"), 1);

    bool a = true, b = true;
    std::thread t1([&] { a = HwEncoderProbe::instance().zeroCopySupport(); });
    std::thread t2([&] { b = HwEncoderProbe::instance().hasScaleCuda(); });
    t1.join();
    t2.join();
    EXPECT_FALSE(a); // no CUDA device on this machine
    EXPECT_LE(log.count("HwEncoderProbe: zero-copy probe ("), 1);
    (void)b;
    runEncoderProbeQuietly(); // already probed: returns at once, throws nothing
}

} // namespace
} // namespace jx
