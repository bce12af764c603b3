#pragma once
// On-disk store of denoised audio: one raw 48 kHz stereo int16 file per
// source and level ("<sha1>_L<level>.pcm"), keyed by the source's path, size,
// last-write time, the cache version and the post-filter override, so a
// changed source or setting never reads a stale file. Files are written
// through a Writer into a ".partial" sibling of their own and renamed into
// place only when complete; readers open final names only.
//
// The object holds only its folder: it is read-only after construction and
// serves every thread (readPcmAt on the audio thread, Writers on job threads).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/AudioPcmS16.h"

namespace jx::core::audio::denoise {

class AudioDenoiseCache {
public:
    static constexpr int32_t kSampleRate = 48000;
    static constexpr int32_t kChannels = 2;
    static constexpr int kVersion = 7;

    class Writer {
    public:
        // Opens a partial file of this writer's own beside the final path.
        explicit Writer(std::filesystem::path finalPath);
        ~Writer();  // an unfinished writer removes its partial file
        Writer(const Writer &) = delete;
        Writer &operator=(const Writer &) = delete;

        bool isOpen() const { return out_.is_open(); }
        bool append(const AudioPcmS16 &block);
        // Flushes, closes and renames the partial file onto the final path.
        bool finish();
        void discard();

        const std::filesystem::path &finalPath() const { return finalPath_; }
        const std::filesystem::path &partialPath() const { return partialPath_; }

    private:
        std::filesystem::path finalPath_;
        std::filesystem::path partialPath_;
        std::ofstream out_;
    };

    explicit AudioDenoiseCache(std::filesystem::path folder);

    const std::filesystem::path &folder() const { return folder_; }
    // Empty when the source cannot be examined.
    std::filesystem::path cachePathFor(const std::string &sourcePath, int32_t level) const;
    bool contains(const std::string &sourcePath, int32_t level) const;
    std::unique_ptr<Writer> openWriter(const std::string &sourcePath, int32_t level) const;
    // Frames from the frame nearest startUs; frames past the file's end are
    // silence. False (with a log) when the span cannot be read at all.
    bool readPcmAt(const std::string &sourcePath, int32_t level, int64_t startUs, int32_t frames, int32_t sampleRate,
                   int32_t channels, AudioPcmS16 &out) const;

    // The key text before hashing (source|size|ticks|v7[|pfN]); empty when
    // the source cannot be examined.
    static std::string keyTextFor(const std::string &sourcePath);

private:
    std::filesystem::path folder_;
};

} // namespace jx::core::audio::denoise
