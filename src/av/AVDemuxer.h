#pragma once
// One FFmpeg input over one file: the best video and audio streams, a packet
// reader and a seek. Decodes nothing. An optional stop token lets another
// thread abandon a blocking open or read (FFmpeg polls it through the
// interrupt callback). One thread uses a demuxer at a time; the token is the
// only cross-thread input.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

struct AVFormatContext;
struct AVPacket;

namespace jx {

// readPacket's result after cancellation.
inline constexpr int32_t kDemuxCancelled = -9999;

class AVDemuxer {
public:
    explicit AVDemuxer(std::string path);
    AVDemuxer(std::string path, std::stop_token token);
    ~AVDemuxer();
    AVDemuxer(AVDemuxer &&other) noexcept;
    AVDemuxer &operator=(AVDemuxer &&other) noexcept;
    AVDemuxer(const AVDemuxer &) = delete;
    AVDemuxer &operator=(const AVDemuxer &) = delete;

    // 0 or a negative FFmpeg code; succeeds whether or not either stream exists.
    int32_t open();
    // 0 with the next packet, kDemuxCancelled, or FFmpeg's result (AVERROR_EOF at the end).
    int32_t readPacket(AVPacket *packet);
    // Nearest seek point at or before timestamp (in streamIndex's time base).
    int32_t seek(int32_t streamIndex, int64_t timestamp);

    static int interruptCallback(void *opaque);

    std::string path;
    AVFormatContext *formatContext = nullptr;
    int32_t videoStreamIndex = -1;
    int32_t audioStreamIndex = -1;

private:
    bool cancelRequested() const;
    void closeInput();

    std::optional<std::stop_token> token_;
};

} // namespace jx
