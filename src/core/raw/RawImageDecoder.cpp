#include "core/raw/RawImageDecoder.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include <libraw/libraw.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "core/PackedScale.h"
#include "utils/Log.h"

namespace jx {
namespace {

// One processor per attempt, recycled before it goes.
struct Processor {
    LibRaw raw;
    ~Processor() { raw.recycle(); }
};

struct MemImage {
    libraw_processed_image_t *p = nullptr;
    ~MemImage() {
        if (p) LibRaw::dcraw_clear_mem(p);
    }
};

bool openAndUnpack(const std::string &path, LibRaw &raw) {
    if (raw.open_file(path.c_str()) != 0) {
        SPDLOG_ERROR("RawImageDecoder: open_file failed for '{}'", path);
        return false;
    }
    if (raw.unpack() != 0) {
        SPDLOG_ERROR("RawImageDecoder: unpack failed for '{}'", path);
        return false;
    }
    return true;
}

bool copyBitmapToRgb8(const libraw_processed_image_t *img, DecodedPhoto &out) {
    if (img->type != LIBRAW_IMAGE_BITMAP || img->colors != 3 || img->bits != 8) {
        SPDLOG_ERROR("RawImageDecoder: unexpected libraw output shape type={} colors={} bits={}", int(img->type),
                     img->colors, img->bits);
        return false;
    }
    const size_t needed = size_t(img->width) * size_t(img->height) * 3;
    if (size_t(img->data_size) < needed) {
        SPDLOG_ERROR("RawImageDecoder: libraw data_size {} smaller than expected {} for {}x{}", img->data_size, needed,
                     img->width, img->height);
        return false;
    }
    out.width = img->width;
    out.height = img->height;
    out.pixels.assign(img->data, img->data + needed);
    return out.isValid(3);
}

bool decodeEmbeddedJpeg(const uint8_t *bytes, size_t size, DecodedPhoto &out) {
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec) {
        SPDLOG_ERROR("RawImageDecoder: MJPEG decoder unavailable");
        return false;
    }
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx || avcodec_open2(ctx, codec, nullptr) < 0) {
        SPDLOG_ERROR("RawImageDecoder: avcodec_open2(MJPEG) failed");
        avcodec_free_context(&ctx);
        return false;
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    SwsContext *sws = nullptr;
    bool ok = false;
    if (pkt && frame && av_new_packet(pkt, int(size)) == 0) {
        std::memcpy(pkt->data, bytes, size);
        if (avcodec_send_packet(ctx, pkt) < 0 || avcodec_receive_frame(ctx, frame) < 0) {
            SPDLOG_DEBUG("RawImageDecoder: embedded JPEG decode failed (size={})", size);
        } else if (frame->width > 0 && frame->height > 0) {
            out.width = frame->width;
            out.height = frame->height;
            out.pixels.assign(size_t(frame->width) * size_t(frame->height) * 3, 0);
            sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                 frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (sws && scaleToPacked(sws, frame->data, frame->linesize, frame->height, frame->width, frame->height, 3,
                                     out.pixels))
                ok = out.isValid(3);
        }
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return ok;
}

int longEdge(const DecodedPhoto &p) { return std::max(p.width, p.height); }

} // namespace

namespace rawdetail {

void applyRawFlip(DecodedPhoto &out, int flip) {
    if (!out.isValid(3) || flip <= 0) return;
    const int W = out.width;
    const int H = out.height;
    const bool swap = flip & 4;
    const int outW = swap ? H : W;
    const int outH = swap ? W : H;
    std::vector<uint8_t> dst(out.pixels.size());
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            int c, r;
            if (swap) {
                c = (flip & 1) ? W - 1 - y : y;
                r = (flip & 2) ? H - 1 - x : x;
            } else {
                c = (flip & 1) ? W - 1 - x : x;
                r = (flip & 2) ? H - 1 - y : y;
            }
            std::memcpy(&dst[(size_t(y) * size_t(outW) + size_t(x)) * 3], &out.pixels[(size_t(r) * size_t(W) + size_t(c)) * 3],
                        3);
        }
    }
    out.pixels = std::move(dst);
    out.width = outW;
    out.height = outH;
}

void downscaleRgbToLongEdge(DecodedPhoto &out, int maxLongEdge) {
    if (!out.isValid(3) || maxLongEdge <= 0 || longEdge(out) <= maxLongEdge) return;
    const float scale = float(maxLongEdge) / float(longEdge(out));
    const int newW = std::max(1, int(std::lround(float(out.width) * scale)));
    const int newH = std::max(1, int(std::lround(float(out.height) * scale)));
    std::vector<uint8_t> dst;
    if (!resizePacked(out.pixels, out.width, out.height, 3, AV_PIX_FMT_RGB24, newW, newH, SWS_AREA, dst)) return;
    out.pixels = std::move(dst);
    out.width = newW;
    out.height = newH;
}

} // namespace rawdetail

bool isCameraRawPath(const std::string &path) {
    std::string lower = path;
    for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char *suffix : {".cr2", ".cr3", ".arw", ".nef", ".raf", ".rw2", ".dng"}) {
        const size_t n = std::strlen(suffix);
        if (lower.size() >= n && lower.compare(lower.size() - n, n, suffix) == 0) return true;
    }
    return false;
}

bool decodeRawImage(const std::string &path, DecodedPhoto *out) {
    if (!out) {
        SPDLOG_ERROR("RawImageDecoder::decodeRawImage: out == nullptr (caller bug)");
        return false;
    }
    auto proc = std::make_unique<Processor>();
    if (!openAndUnpack(path, proc->raw)) return false;
    if (proc->raw.dcraw_process() != 0) {
        SPDLOG_ERROR("RawImageDecoder: dcraw_process failed for '{}'", path);
        return false;
    }
    int errc = 0;
    MemImage img;
    img.p = proc->raw.dcraw_make_mem_image(&errc);
    if (!img.p || errc != 0) {
        SPDLOG_ERROR("RawImageDecoder: dcraw_make_mem_image failed for '{}' errc={}", path, errc);
        return false;
    }
    if (!copyBitmapToRgb8(img.p, *out)) return false;
    SPDLOG_INFO("RawImageDecoder: full-quality decode '{}' {}x{}", path, out->width, out->height);
    return true;
}

bool decodeRawImagePreview(const std::string &path, DecodedPhoto *out, int maxLongEdge) {
    if (!out) {
        SPDLOG_ERROR("RawImageDecoder::decodeRawImagePreview: out == nullptr (caller bug)");
        return false;
    }
    {
        auto a = std::make_unique<Processor>();
        if (!openAndUnpack(path, a->raw)) return false;
        if (a->raw.unpack_thumb() == 0) {
            int errc = 0;
            MemImage thumb;
            thumb.p = a->raw.dcraw_make_mem_thumb(&errc);
            if (thumb.p && errc == 0) {
                bool decoded = false;
                if (thumb.p->type == LIBRAW_IMAGE_JPEG) decoded = decodeEmbeddedJpeg(thumb.p->data, thumb.p->data_size, *out);
                else if (thumb.p->type == LIBRAW_IMAGE_BITMAP) decoded = copyBitmapToRgb8(thumb.p, *out);
                if (decoded) {
                    rawdetail::applyRawFlip(*out, a->raw.imgdata.sizes.flip);
                    if (maxLongEdge <= 0 || longEdge(*out) >= maxLongEdge) {
                        rawdetail::downscaleRgbToLongEdge(*out, maxLongEdge);
                        SPDLOG_INFO("RawImageDecoder: embedded-preview decode '{}' {}x{}", path, out->width,
                                    out->height);
                        return true;
                    }
                    SPDLOG_INFO("RawImageDecoder: embedded preview {}x{} too small for maxLongEdge={} '{}' -- using "
                                "half_size decode",
                                out->width, out->height, maxLongEdge, path);
                }
            }
        }
    }
    auto b = std::make_unique<Processor>();
    if (!openAndUnpack(path, b->raw)) return false;
    b->raw.imgdata.params.half_size = 1;
    if (b->raw.dcraw_process() != 0) {
        SPDLOG_ERROR("RawImageDecoder: half_size dcraw_process failed for '{}'", path);
        return false;
    }
    int errc = 0;
    MemImage img;
    img.p = b->raw.dcraw_make_mem_image(&errc);
    if (!img.p || errc != 0) {
        SPDLOG_ERROR("RawImageDecoder: half_size dcraw_make_mem_image failed for '{}' errc={}", path, errc);
        return false;
    }
    if (!copyBitmapToRgb8(img.p, *out)) return false;
    rawdetail::downscaleRgbToLongEdge(*out, maxLongEdge);
    SPDLOG_INFO("RawImageDecoder: half_size fallback decode '{}' {}x{}", path, out->width, out->height);
    return true;
}

} // namespace jx
