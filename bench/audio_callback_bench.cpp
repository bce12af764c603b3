// The audio device callback under load. A 16-layer timeline (AAC sources,
// two layers at speed 1.5 through the pitch-preserving stretcher) plays for
// --seconds (default 60) per configuration while a child process keeps every
// core busy, in one run:
//   ahead     the SDL callback (dummy driver) copying from the mix-ahead ring;
//   silent    the same device with no composition source (the floor);
//   in-callback  the old way: the whole mix inside a callback, simulated by a
//             thread paced at the device period that calls sampleAudio, at
//             the priority SDL gives its device thread.
// Each reports the callback duration (median, 99th percentile, maximum) and
// late blocks: ring underruns for the SDL callback; for the simulated
// callback, periods whose block was ready only after the next period began
// (the device would have run dry). Then "play" times what PlaybackController
// ::play() asks of the mixer on the GUI thread (device checks, seek, cache
// reset, resume) while the 16-layer mix runs, with the load and with the load
// process stopped; goal: longest stall below 2 ms. Beside the wall time it
// counts plays that waited (a voluntary context switch) and plays the
// scheduler preempted, which on a saturated machine no code can avoid.
//
// Usage: audio_callback_bench [--seconds N] [--no-load]

#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/audio/AudioMixer.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kLayers = 16;
constexpr int kBlock = jx::AudioMixer::kBufferFrames;
const auto kPeriod = std::chrono::nanoseconds(int64_t(kBlock) * 1'000'000'000 / kRate);

// Keeps every core busy from a separate process until killed.
pid_t startLoad() {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> spinners;
    for (unsigned i = 0; i < cores; ++i)
        spinners.emplace_back([] {
            volatile uint64_t x = 1;
            for (;;) x = x * 6364136223846793005ull + 1442695040888963407ull;
        });
    for (auto &t : spinners) t.join();
    _exit(0);
}

// Durations collected without allocating on the audio thread.
struct Durations {
    std::vector<int64_t> ns;
    std::atomic<size_t> count{0};
    explicit Durations(size_t capacity) : ns(capacity) {}
    void add(int64_t d) {
        const size_t i = count.fetch_add(1, std::memory_order_relaxed);
        if (i < ns.size()) ns[i] = d;
    }
    static void timer(void *self, int64_t d) { static_cast<Durations *>(self)->add(d); }
    void reset() { count = 0; }
    std::vector<int64_t> sorted() const {
        std::vector<int64_t> v(ns.begin(), ns.begin() + long(std::min(count.load(), ns.size())));
        std::sort(v.begin(), v.end());
        return v;
    }
};

int64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double percentileUs(const std::vector<int64_t> &sorted, double p) {
    if (sorted.empty()) return 0.0;
    const size_t i = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return double(sorted[i]) / 1000.0;
}

void report(const char *name, const Durations &d, uint64_t late) {
    const std::vector<int64_t> v = d.sorted();
    std::printf("%-12s callbacks %6zu  median %9.1f us  p99 %9.1f us  max %9.1f us  late blocks %llu\n", name,
                v.size(), percentileUs(v, 0.5), percentileUs(v, 0.99), v.empty() ? 0.0 : double(v.back()) / 1000.0,
                static_cast<unsigned long long>(late));
    std::fflush(stdout);
}

std::vector<jx::CompositionLayer> makeTimeline(const std::filesystem::path &dir, int seconds) {
    std::vector<jx::CompositionLayer> layers;
    const int64_t timelineUs = int64_t(seconds + 10) * 1'000'000;
    for (int i = 0; i < kLayers; ++i) {
        const bool stretched = i < 2;
        const int sourceSeconds = stretched ? (seconds + 10) * 3 / 2 + 2 : seconds + 12;
        const std::filesystem::path file = dir / ("layer" + std::to_string(i) + ".m4a");
        const std::string tone = "sine=frequency=" + std::to_string(110 + 37 * i) + ":sample_rate=48000:duration=" +
                                 std::to_string(sourceSeconds);
        if (!jx::test::runFfmpeg({"-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", "aac", "-b:a", "128k",
                                  file.string()})) {
            std::fprintf(stderr, "ffmpeg failed for %s\n", file.c_str());
            std::exit(1);
        }
        jx::CompositionLayer l;
        l.kind = jx::kLayerKindAudio;
        l.sourcePath = file.string();
        l.sliceUuid = "clip" + std::to_string(i);
        l.zOrder = i;
        l.endUs = timelineUs;
        l.speed = stretched ? 1.5 : 1.0;
        l.sourceEndUs = stretched ? timelineUs * 3 / 2 : timelineUs;
        l.volume = 0.1f;
        layers.push_back(l);
    }
    return layers;
}

jx::AudioMixer::CompositionSource sourceOf(const std::vector<jx::CompositionLayer> &layers) {
    return [layers](int64_t t) {
        jx::CompositionFrame frame;
        frame.timeUs = t;
        for (const auto &l : layers)
            if (l.startUs <= t && t < l.endUs) frame.layers.push_back(l);
        return frame;
    };
}

void waitPlayed(jx::AudioMixer &mixer, int64_t fromUs, int64_t forUs) {
    while (mixer.positionUs() < fromUs + forUs) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Wall time includes preemption of this (normal priority) thread by the load;
// a voluntary context switch means the thread waited for something (a lock,
// the device), CPU time is the work done.
void measurePlays(jx::AudioMixer &mixer, const char *name, const char *condition) {
    std::vector<int64_t> stalls, cpu;
    int waited = 0, preempted = 0;
    int64_t maxUnpreemptedNs = 0;
    for (int i = 0; i < 100; ++i) {
        mixer.setPaused(true);
        const int64_t target = int64_t(i % 20) * 500'000;
        rusage r0{}, r1{};
        getrusage(RUSAGE_THREAD, &r0);
        const int64_t c0 = threadCpuNs();
        const auto t0 = Clock::now();
        if (mixer.isOutputDeviceOpen() && mixer.isOutputDevicePlaying()) {
            mixer.setPositionUs(target);
            mixer.resetSourceCaches();
            mixer.setPaused(false);
        }
        stalls.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
        cpu.push_back(threadCpuNs() - c0);
        getrusage(RUSAGE_THREAD, &r1);
        waited += r1.ru_nvcsw > r0.ru_nvcsw ? 1 : 0;
        if (r1.ru_nivcsw > r0.ru_nivcsw) ++preempted;
        else maxUnpreemptedNs = std::max(maxUnpreemptedNs, stalls.back());
        waitPlayed(mixer, target, 60'000);
    }
    std::sort(stalls.begin(), stalls.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-12s plays %4zu       median %9.1f us  p99 %9.1f us  max %9.1f us  (%s; goal: max < 2000 us)\n",
                name, stalls.size(), percentileUs(stalls, 0.5), percentileUs(stalls, 0.99),
                double(stalls.back()) / 1000.0, condition);
    std::printf("%-12s cpu max %.1f us; plays that waited (voluntary switch) %d, preempted %d; max of the"
                " others %.1f us\n",
                "", double(cpu.back()) / 1000.0, waited, preempted, double(maxUnpreemptedNs) / 1000.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    int seconds = 60;
    bool loaded = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--no-load") == 0) loaded = false;
    }

    jx::test::TempDir dir;
    std::printf("generating %d AAC sources ...\n", kLayers);
    std::fflush(stdout);
    const std::vector<jx::CompositionLayer> layers = makeTimeline(dir.path(), seconds);
    const size_t capacity = size_t(seconds + 5) * size_t(kRate / kBlock + 2);
    Durations durations(capacity);

    const pid_t load = loaded ? startLoad() : 0;
    if (loaded)
        std::printf("load: %u spinning threads in process %d; %d s per configuration\n",
                    std::max(1u, std::thread::hardware_concurrency()), int(load), seconds);
    const auto stopLoad = [load] {
        if (load <= 0) return;
        kill(load, SIGKILL);
        waitpid(load, nullptr, 0);
    };

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SDL audio: %s\n", SDL_GetError());
        stopLoad();
        return 1;
    }

    {
        jx::AudioMixer mixer;
        mixer.setPreservePitch(true);
        mixer.setCallbackTimer(&Durations::timer, &durations);
        mixer.setCompositionSource(sourceOf(layers));
        if (mixer.openOutputDevice(kRate, kChannels) != 0) {
            std::fprintf(stderr, "no dummy device\n");
            stopLoad();
            return 1;
        }

        // 1. The ring: the SDL callback only copies.
        mixer.setPaused(false);
        waitPlayed(mixer, 0, 500'000);  // readers opened, stretchers primed
        durations.reset();
        uint64_t late0 = mixer.deviceStats().lateBlocks;
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        report("ahead", durations, mixer.deviceStats().lateBlocks - late0);

        // 2. What play() asks of the mixer, timed on this thread while the mix
        // runs: under the load, and with the load process stopped.
        measurePlays(mixer, "play", "loaded");
        if (load > 0) kill(load, SIGSTOP);
        measurePlays(mixer, "play", "load stopped");
        if (load > 0) kill(load, SIGCONT);

        // 3. The floor: the same device and ring with nothing to mix.
        mixer.setCompositionSource(nullptr);
        waitPlayed(mixer, mixer.positionUs(), 200'000);
        durations.reset();
        late0 = mixer.deviceStats().lateBlocks;
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        report("silent", durations, mixer.deviceStats().lateBlocks - late0);
        mixer.setPaused(true);
        mixer.closeOutputDevice();
    }

    // 4. The old way: the mix inside the callback, on a thread paced like the device.
    {
        jx::AudioMixer mixer;  // no device: sampleAudio renders on the calling thread
        mixer.setPreservePitch(true);
        mixer.setCompositionSource(sourceOf(layers));
        std::vector<int16_t> block;
        for (int i = 0; i < 24; ++i) mixer.sampleAudio(kBlock, &block);  // open and prime as the ring did
        durations.reset();
        uint64_t late = 0;
        std::thread device([&] {
            SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);  // as SDL raises its device thread
            const auto start = Clock::now();
            const int64_t periods = int64_t(seconds) * kRate / kBlock;
            for (int64_t k = 0; k < periods; ++k) {
                const auto due = start + k * kPeriod;
                std::this_thread::sleep_until(due);
                const auto t0 = Clock::now();
                mixer.sampleAudio(kBlock, &block);
                const auto t1 = Clock::now();
                durations.add(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
                if (t1 > due + kPeriod) ++late;
            }
        });
        device.join();
        report("in-callback", durations, late);
    }

    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    stopLoad();
    return 0;
}
