#pragma once
// Container writer over libavformat: streams from open encoders, an optional
// JPEG cover stored as an attached picture (the MP4 "covr" item), packets
// written interleaved. One thread at a time; no lock.
//
// Order of use: init, addStream per encoder, addCoverArt, open, streamTimeBase
// per stream, writePacket ..., close.

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;

namespace jx {

class AVMuxer {
public:
    AVMuxer() = default;
    ~AVMuxer();
    AVMuxer(const AVMuxer &) = delete;
    AVMuxer &operator=(const AVMuxer &) = delete;

    // formatHint empty: the format follows from the file name's extension.
    int init(const std::string &path, const std::string &formatHint);
    // Index of the new stream, or a negative code.
    int addStream(AVCodecContext *codecContext);
    int addCoverArt(const std::vector<uint8_t> &jpegBytes, int width, int height);
    // Opens the file, writes the header and then the cover picture.
    int open();
    // As settled by the header; 0/1 for no context or an index out of range.
    AVRational streamTimeBase(int index) const;
    int writePacket(AVPacket *packet);
    // Writes the trailer and closes the file; 0 when there was nothing to close.
    int close();

    bool isOpen() const { return opened_; }
    const std::string &path() const { return path_; }
    AVFormatContext *formatContext() const { return fmt_; }

private:
    std::string path_;
    AVFormatContext *fmt_ = nullptr;
    bool opened_ = false;
    std::vector<uint8_t> coverArt_;
    int coverStreamIndex_ = -1;
};

} // namespace jx
