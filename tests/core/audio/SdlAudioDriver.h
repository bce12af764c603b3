#pragma once
// Brings SDL's audio subsystem up on one named driver for a test's lifetime
// ("disk": output written to a file, capture read from a file; "dummy":
// real-time callbacks and silent capture) and shuts it down afterwards, so
// the next test can pick another driver or none at all.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "support/TestEnvironment.h"

namespace jx::test {

class SdlAudioDriver {
public:
    explicit SdlAudioDriver(const char *driver, const std::string &outFile = {}, const std::string &inFile = {}) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        if (!outFile.empty()) setenv("SDL_DISKAUDIOFILE", outFile.c_str(), 1);
        if (!inFile.empty()) setenv("SDL_DISKAUDIOFILEIN", inFile.c_str(), 1);
        ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    ~SdlAudioDriver() {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIOFILEIN");
    }
    SdlAudioDriver(const SdlAudioDriver &) = delete;
    SdlAudioDriver &operator=(const SdlAudioDriver &) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// A raw s16 file, such as the disk driver's output, as samples.
inline std::vector<int16_t> readS16(const std::filesystem::path &path) {
    const std::string bytes = readFile(path);
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

} // namespace jx::test
