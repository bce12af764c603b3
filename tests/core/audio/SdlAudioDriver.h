#pragma once
// Brings SDL's audio subsystem up on one named driver for a test's lifetime
// ("disk": output written to a file, capture read from a file; "dummy":
// real-time callbacks and silent capture) and shuts it down afterwards, so
// the next test can pick another driver or none at all.

#include <cstdlib>
#include <string>

#include <SDL.h>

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

} // namespace jx::test
