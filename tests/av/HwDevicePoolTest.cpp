#include <gtest/gtest.h>

#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/hwcontext.h>
}

#include "av/FakeHardware.h"
#include "av/HwDevicePool.h"
#include "support/LogCapture.h"

namespace {

using namespace jx;
using namespace jx::av;
using jx::test::FakeAdapterSource;
using jx::test::LogCapture;
using jx::test::ScopedAdapters;
using jx::test::ScopedEnv;

struct CreateCall {
    int type;
    std::string device;  // "<null>" for none
    std::map<std::string, std::string> options;
};

// A creator that records its calls and fails the ones the test names.
class FakeCreator {
public:
    std::mutex mutex;
    std::vector<CreateCall> calls;
    std::function<bool(const CreateCall &)> succeeds = [](const CreateCall &) { return true; };

    HwDeviceCreator fn() {
        return [this](AVBufferRef **out, int type, const char *device, const std::map<std::string, std::string> &o) {
            CreateCall c{type, device ? device : "<null>", o};
            std::lock_guard lock(mutex);
            calls.push_back(c);
            if (!succeeds(c)) return AVERROR(ENODEV);
            *out = av_buffer_alloc(8);
            return 0;
        };
    }
};

class HwDevicePoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHwDevicePoolForTesting();
        setHwDeviceCreatorForTesting(creator.fn());
    }
    void TearDown() override {
        setHwDeviceCreatorForTesting({});
        resetHwDevicePoolForTesting();
    }
    FakeCreator creator;
    const int bound = AV_HWDEVICE_TYPE_VAAPI;
};

TEST_F(HwDevicePoolTest, SlotRangeGuards) {
    LogCapture log;
    EXPECT_EQ(sharedDevice(0), nullptr);
    EXPECT_TRUE(log.lines().empty());
    for (int bad : {32, -1}) {
        log.clear();
        EXPECT_EQ(sharedDevice(bad), nullptr);
        EXPECT_TRUE(log.contains(fmt::format("requested type {} out of slot range (kMaxSlots=32)", bad),
                                 spdlog::level::warn));
    }
    EXPECT_EQ(sharedDeviceAcquireCount(0), 0);
    EXPECT_EQ(sharedDeviceAcquireCount(40), 0);
    EXPECT_TRUE(creator.calls.empty());
}

TEST_F(HwDevicePoolTest, FailedSlotStaysFailedWithoutRetryOrLog) {
    creator.succeeds = [](const CreateCall &) { return false; };
    LogCapture log;
    EXPECT_EQ(sharedDevice(AV_HWDEVICE_TYPE_CUDA), nullptr);
    EXPECT_EQ(log.count("av_hwdevice_ctx_create(cuda) failed"), 1);
    EXPECT_EQ(sharedDevice(AV_HWDEVICE_TYPE_CUDA), nullptr);
    EXPECT_EQ(log.count("av_hwdevice_ctx_create(cuda) failed"), 1);
    EXPECT_EQ(creator.calls.size(), 1u);
    EXPECT_EQ(sharedDeviceAcquireCount(AV_HWDEVICE_TYPE_CUDA), 0);
}

TEST_F(HwDevicePoolTest, QsvRetriesWithDefaultChildAndStaysNotConcurrentSafe) {
    creator.succeeds = [](const CreateCall &) { return false; };
    LogCapture log;
    EXPECT_EQ(sharedDevice(AV_HWDEVICE_TYPE_QSV), nullptr);
    ASSERT_EQ(creator.calls.size(), 2u);
    EXPECT_EQ(creator.calls[0].options.at("child_device_type"), "vaapi");
    EXPECT_TRUE(creator.calls[1].options.empty());
    EXPECT_TRUE(log.contains("QSV with child_device_type=vaapi failed", spdlog::level::warn));
    EXPECT_EQ(sharedDevice(AV_HWDEVICE_TYPE_QSV), nullptr);
    EXPECT_EQ(creator.calls.size(), 2u);
    EXPECT_FALSE(sharedQsvConcurrentSafe());
}

TEST_F(HwDevicePoolTest, ConcurrentFirstRequestsShareOneDevice) {
    LogCapture log;
    AVBufferRef *a = nullptr;
    AVBufferRef *b = nullptr;
    std::thread t1([&] { a = sharedDevice(AV_HWDEVICE_TYPE_CUDA); });
    std::thread t2([&] { b = sharedDevice(AV_HWDEVICE_TYPE_CUDA); });
    t1.join();
    t2.join();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(log.count("created shared device for cuda on OS default adapter"), 1);
    EXPECT_EQ(sharedDeviceAcquireCount(AV_HWDEVICE_TYPE_CUDA), 2);
    EXPECT_EQ(creator.calls.size(), 1u);
}

TEST_F(HwDevicePoolTest, BugListedHighPerfAdapterRefusesQsvAndBoundDeviceOnly) {
    jx::test::ScopedBugTable bugs;
    auto src = std::make_shared<FakeAdapterSource>();
    src->highPerf = jx::test::highPerf(GpuVendor::Intel, 0x5912, 0, "HD 630");
    ScopedAdapters adapters(src);
    LogCapture log;
    EXPECT_EQ(sharedDevice(AV_HWDEVICE_TYPE_QSV), nullptr);
    EXPECT_EQ(sharedDevice(bound), nullptr);
    EXPECT_TRUE(log.contains("QSV disabled for 'HD 630' (vendor=Intel, deviceId=0x5912) -- known driver bug"));
    EXPECT_TRUE(log.contains("disabled for 'HD 630' (vendor=Intel, deviceId=0x5912) -- known driver bug; set "
                             "JX_HWACCEL_PRIORITY to override"));
    EXPECT_NE(sharedDevice(AV_HWDEVICE_TYPE_VDPAU), nullptr);
    EXPECT_NE(sharedDevice(AV_HWDEVICE_TYPE_CUDA), nullptr);
    EXPECT_EQ(creator.calls.size(), 2u);  // only VDPAU and CUDA were created
}

TEST_F(HwDevicePoolTest, BuiltInLinuxTableRefusesNoDevice) {
    // The models another platform's drivers had trouble with are usable here.
    auto src = std::make_shared<FakeAdapterSource>();
    src->highPerf = jx::test::highPerf(GpuVendor::Intel, 0x5912, 0, "HD 630");
    ScopedAdapters adapters(src);
    EXPECT_NE(sharedDevice(AV_HWDEVICE_TYPE_QSV), nullptr);
    EXPECT_NE(sharedDevice(bound), nullptr);
}

TEST_F(HwDevicePoolTest, SameDeviceIdUnderAnotherVendorIsNotRefused) {
    jx::test::ScopedBugTable bugs;
    auto src = std::make_shared<FakeAdapterSource>();
    src->highPerf = jx::test::highPerf(GpuVendor::NVIDIA, 0x5912, 0, "odd");
    ScopedAdapters adapters(src);
    EXPECT_NE(sharedDevice(AV_HWDEVICE_TYPE_QSV), nullptr);
    EXPECT_NE(sharedDevice(bound), nullptr);
}

TEST_F(HwDevicePoolTest, DefaultAdapterVariableDisablesBindingAndBugRefusal) {
    jx::test::ScopedBugTable bugs;
    auto src = std::make_shared<FakeAdapterSource>();
    src->highPerf = jx::test::highPerf(GpuVendor::Intel, 0x5912, 1, "HD 630", "/dev/dri/renderD129");
    ScopedAdapters adapters(src);
    ScopedEnv env("JX_HWACCEL_DEFAULT_ADAPTER", "1yes");
    LogCapture log;
    EXPECT_NE(sharedDevice(bound), nullptr);
    EXPECT_NE(sharedDevice(AV_HWDEVICE_TYPE_QSV), nullptr);
    EXPECT_TRUE(log.contains("JX_HWACCEL_DEFAULT_ADAPTER=1 -- HW devices will use the OS default adapter"));
    ASSERT_GE(creator.calls.size(), 1u);
    EXPECT_EQ(creator.calls[0].device, "<null>");
}

TEST_F(HwDevicePoolTest, BoundDeviceUsesHighPerfAdapterAndFallsBackToDefault) {
    auto src = std::make_shared<FakeAdapterSource>();
    src->highPerf = jx::test::highPerf(GpuVendor::AMD, 0x73bf, 1, "RX 6900", "/dev/dri/renderD129");
    ScopedAdapters adapters(src);
    {
        LogCapture log;
        ASSERT_NE(sharedDevice(bound), nullptr);
        ASSERT_EQ(creator.calls.size(), 1u);
        EXPECT_EQ(creator.calls[0].device, "/dev/dri/renderD129");
        EXPECT_TRUE(log.contains("on high-perf adapter 'RX 6900' (/dev/dri/renderD129)"));
    }
    resetHwDevicePoolForTesting();
    creator.calls.clear();
    creator.succeeds = [](const CreateCall &c) { return c.device == "<null>"; };
    LogCapture log;
    ASSERT_NE(sharedDevice(bound), nullptr);
    ASSERT_EQ(creator.calls.size(), 2u);
    EXPECT_EQ(creator.calls[1].device, "<null>");
    EXPECT_TRUE(log.contains("vaapi bind to high-perf adapter /dev/dri/renderD129 failed", spdlog::level::warn));
    EXPECT_TRUE(log.contains("on OS default adapter"));
}

TEST(HwDevicePoolReal, DeviceCreationFailsHereAndIsRemembered) {
    // No GPU on the build machines: FFmpeg's own device creation fails and the
    // pool answers null from then on.
    if (std::getenv("JX_TEST_HAS_GPU")) GTEST_SKIP();
    resetHwDevicePoolForTesting();
    LogCapture log;
    EXPECT_EQ(sharedDevice(AV_HWDEVICE_TYPE_CUDA), nullptr);
    EXPECT_TRUE(log.contains("av_hwdevice_ctx_create(cuda) failed", spdlog::level::info));
    EXPECT_TRUE(log.contains("sw decode will be used"));
    EXPECT_EQ(sharedDevice(AV_HWDEVICE_TYPE_CUDA), nullptr);
    resetHwDevicePoolForTesting();
}

} // namespace
