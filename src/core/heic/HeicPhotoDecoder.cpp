#include "core/heic/HeicPhotoDecoder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "core/PackedScale.h"
#include "core/SourceColour.h"
#include "core/heic/HeicContainer.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr uintmax_t kMetaParseCap = 64ull * 1024 * 1024;

// Converts a decoded frame into tightly packed RGBA of the given size.
bool frameToRgba(const AVFrame *frame, int width, int height, std::vector<uint8_t> &out) {
    if (frame->width < 1 || frame->height < 1) return false;
    // HEVC pictures carry their own matrix and range (untagged: by size).
    SwsContext *sws = makeSourceScaler(frame->width, frame->height, frame->format, width, height, AV_PIX_FMT_RGBA,
                                       SWS_BILINEAR, sourceColourOf(frame));
    if (!sws) return false;
    const bool ok = scaleToPacked(sws, frame->data, frame->linesize, frame->height, width, height, 4, out);
    sws_freeContext(sws);
    return ok;
}

struct PhotoStream {
    int index = 0;     // position among the source's streams
    uint32_t id = 0;   // stream id; the item id for HEIF items
    int width = 0;
    int height = 0;
    int codecId = 0;
};

// Where coded pictures come from: the HEIF container's items decoded by the
// HEVC decoder, or FFmpeg's demuxer for files it reads itself.
class PhotoSource {
public:
    virtual ~PhotoSource() = default;
    std::vector<PhotoStream> streams;
    virtual bool decodeToRgba(const PhotoStream &s, int width, int height, std::vector<uint8_t> &out) = 0;
};

class ItemSource final : public PhotoSource {
public:
    explicit ItemSource(std::vector<heic::HeicCodedItem> items) : items_(std::move(items)) {
        for (size_t i = 0; i < items_.size(); ++i)
            streams.push_back({int(i), items_[i].itemId, items_[i].width, items_[i].height, AV_CODEC_ID_HEVC});
    }

    bool decodeToRgba(const PhotoStream &s, int width, int height, std::vector<uint8_t> &out) override {
        const heic::HeicCodedItem &item = items_[size_t(s.index)];
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
        if (!codec) return false;
        AVCodecContext *ctx = avcodec_alloc_context3(codec);
        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        bool ok = false;
        if (ctx && pkt && frame) {
            ctx->extradata = static_cast<uint8_t *>(av_mallocz(item.config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (ctx->extradata) {
                std::memcpy(ctx->extradata, item.config.data(), item.config.size());
                ctx->extradata_size = int(item.config.size());
            }
            if (ctx->extradata && avcodec_open2(ctx, codec, nullptr) >= 0 &&
                av_new_packet(pkt, int(item.data.size())) == 0) {
                std::memcpy(pkt->data, item.data.data(), item.data.size());
                pkt->flags |= AV_PKT_FLAG_KEY;
                int rc = avcodec_send_packet(ctx, pkt);
                if (rc >= 0) rc = avcodec_receive_frame(ctx, frame);
                if (rc == AVERROR(EAGAIN)) {
                    avcodec_send_packet(ctx, nullptr);
                    rc = avcodec_receive_frame(ctx, frame);
                }
                ok = rc >= 0 && frameToRgba(frame, width, height, out);
            }
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        return ok;
    }

private:
    std::vector<heic::HeicCodedItem> items_;
};

class FfmpegSource final : public PhotoSource {
public:
    ~FfmpegSource() override {
        if (fmt_) avformat_close_input(&fmt_);
    }

    bool open(const std::string &path) {
        if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) < 0) {
            fmt_ = nullptr;
            return false;
        }
        return true;
    }

    // false with its debug message when the file has no usable video stream.
    bool probe(const std::string &path) {
        fmt_->fps_probe_size = 0;
        if (avformat_find_stream_info(fmt_, nullptr) < 0) {
            SPDLOG_DEBUG("[HEIC] probeHeicHeader: find_stream_info failed '{}'", path);
            return false;
        }
        for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
            const AVStream *st = fmt_->streams[i];
            if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
            streams.push_back({int(i), uint32_t(st->id), st->codecpar->width, st->codecpar->height,
                               int(st->codecpar->codec_id)});
        }
        if (streams.empty()) {
            SPDLOG_DEBUG("[HEIC] probeHeicHeader: no video stream '{}'", path);
            return false;
        }
        return true;
    }

    bool decodeToRgba(const PhotoStream &s, int width, int height, std::vector<uint8_t> &out) override {
        const AVStream *st = fmt_->streams[s.index];
        const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) return false;
        AVCodecContext *ctx = avcodec_alloc_context3(codec);
        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        bool ok = false;
        if (ctx && pkt && frame && avcodec_parameters_to_context(ctx, st->codecpar) >= 0 &&
            avcodec_open2(ctx, codec, nullptr) >= 0) {
            av_seek_frame(fmt_, -1, 0, AVSEEK_FLAG_BACKWARD);
            bool got = false;
            while (!got && av_read_frame(fmt_, pkt) >= 0) {
                if (pkt->stream_index == s.index && avcodec_send_packet(ctx, pkt) >= 0)
                    got = avcodec_receive_frame(ctx, frame) >= 0;
                av_packet_unref(pkt);
            }
            if (!got) {
                avcodec_send_packet(ctx, nullptr);
                got = avcodec_receive_frame(ctx, frame) >= 0;
            }
            ok = got && frameToRgba(frame, width, height, out);
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        return ok;
    }

private:
    AVFormatContext *fmt_ = nullptr;
};

struct HeicProbeInfo {
    std::vector<PhotoStream> videoStreams;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t canvasWidth = 0, canvasHeight = 0;
    heic::HeicMetaInfo meta;
};

// Several coded pictures make a grid; so does a primary grid item over a
// single tile (encoders pad a small photo to one whole tile and let the grid
// crop it), which decoded on its own would show the padding.
bool isGridLayout(const HeicProbeInfo &info) {
    if (info.videoStreams.size() >= 2) return true;
    return info.meta.gridRows > 0 && info.meta.gridColumns > 0 && info.meta.tileOrder.size() == 1 &&
           info.meta.displayWidth > 0 && info.meta.displayHeight > 0;
}

// The whole file when it is small enough for the container parser, with the
// reason when it is not.
bool readWholeFile(const std::string &path, std::vector<uint8_t> *bytes, intmax_t *size, std::string *error) {
    std::error_code ec;
    const uintmax_t fsize = std::filesystem::file_size(path, ec);
    *size = ec ? -1 : intmax_t(fsize);
    *error = ec ? ec.message() : std::string();
    if (ec || fsize == 0 || fsize >= kMetaParseCap) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->resize(size_t(fsize));
    in.read(reinterpret_cast<char *>(bytes->data()), std::streamsize(fsize));
    return in.gcount() == std::streamsize(fsize);
}

// Opens the picture source and probes it into info; false after logging.
std::unique_ptr<PhotoSource> openAndProbe(const std::string &path, const char *openMessage, HeicProbeInfo *info) {
    std::vector<uint8_t> bytes;
    intmax_t fsize = -1;
    std::string error;
    const bool haveBytes = readWholeFile(path, &bytes, &fsize, &error);

    std::unique_ptr<PhotoSource> source;
    if (haveBytes) {
        auto items = heic::parseHeicCodedItems(bytes.data(), bytes.size());
        if (!items.empty()) source = std::make_unique<ItemSource>(std::move(items));
    }
    if (!source) {
        auto ff = std::make_unique<FfmpegSource>();
        if (!ff->open(path)) {
            SPDLOG_DEBUG(fmt::runtime(openMessage), path);
            return nullptr;
        }
        if (!ff->probe(path)) return nullptr;
        source = std::move(ff);
    }
    info->videoStreams = source->streams;
    const PhotoStream &first = source->streams.front();
    info->tileWidth = first.width;
    info->tileHeight = first.height;
    SPDLOG_DEBUG("[HEIC] probeHeicHeader: '{}' streams={} codecId={} {}x{}", path, source->streams.size(),
                 first.codecId, first.width, first.height);
    if (info->tileWidth <= 0 || info->tileHeight <= 0) return nullptr;
    info->canvasWidth = info->tileWidth;
    info->canvasHeight = info->tileHeight;
    if (fsize <= 0 || uintmax_t(fsize) >= kMetaParseCap) {
        SPDLOG_WARN("[HEIC] probeHeicHeader: '{}' skipped meta-box parsing (fsize={} ec='{}', 64MB cap) -- {} streams "
                    "will use raster-order tile placement, no grid/orientation fix applied",
                    path, fsize, error, source->streams.size());
    } else if (haveBytes) {
        info->meta = heic::parseHeicMeta(bytes.data(), bytes.size());
    }
    if (isGridLayout(*info)) {
        info->canvasWidth = info->meta.displayWidth > 0 ? info->meta.displayWidth : info->tileWidth;
        info->canvasHeight = info->meta.displayHeight > 0 ? info->meta.displayHeight : info->tileHeight;
    }
    return source;
}

int ceilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

} // namespace

namespace heic {

void rotateMirrorRgba(DecodedPhoto &image, int rotationDegrees, bool mirrorHorizontal) {
    const int W = image.width;
    const int H = image.height;
    if (W <= 0 || H <= 0 || !image.isValid(4)) return;
    auto px = [](std::vector<uint8_t> &v, size_t i) { return reinterpret_cast<uint32_t *>(v.data()) + i; };
    if (rotationDegrees == 90 || rotationDegrees == 270) {
        std::vector<uint8_t> dst(image.pixels.size());
        const int outW = H;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                int nx, ny;
                if (rotationDegrees == 90) {
                    nx = y;
                    ny = W - 1 - x;
                } else {
                    nx = H - 1 - y;
                    ny = x;
                }
                std::memcpy(px(dst, size_t(ny) * size_t(outW) + size_t(nx)),
                            px(image.pixels, size_t(y) * size_t(W) + size_t(x)), 4);
            }
        }
        image.pixels = std::move(dst);
        image.width = H;
        image.height = W;
    } else if (rotationDegrees == 180) {
        auto *p = reinterpret_cast<uint32_t *>(image.pixels.data());
        std::reverse(p, p + size_t(W) * size_t(H));
    }
    if (mirrorHorizontal) {
        auto *p = reinterpret_cast<uint32_t *>(image.pixels.data());
        for (int y = 0; y < image.height; ++y)
            std::reverse(p + size_t(y) * size_t(image.width), p + size_t(y + 1) * size_t(image.width));
    }
}

} // namespace heic

bool decodeHeicImage(const std::string &path, DecodedPhoto *out) {
    if (!out) {
        SPDLOG_ERROR("[HEIC] decodeHeicImage: out == nullptr (caller bug)");
        return false;
    }
    HeicProbeInfo info;
    auto source = openAndProbe(path, "[HEIC] decodeHeicImage: avformat_open_input failed '{}'", &info);
    if (!source) return false;
    if (int64_t(info.canvasWidth) * int64_t(info.canvasHeight) > heic::kMaxCanvasPixels || info.canvasWidth <= 0 ||
        info.canvasHeight <= 0) {
        SPDLOG_ERROR("[HEIC] decodeHeicImage: '{}' canvas {}x{} refused (limit {} pixels)", path, info.canvasWidth,
                     info.canvasHeight, heic::kMaxCanvasPixels);
        return false;
    }

    if (!isGridLayout(info)) {
        if (!source->decodeToRgba(info.videoStreams[0], info.canvasWidth, info.canvasHeight, out->pixels)) return false;
        out->width = info.canvasWidth;
        out->height = info.canvasHeight;
    } else {
        const int tw = info.tileWidth;
        const int th = info.tileHeight;
        const int cw = info.canvasWidth;
        const int ch = info.canvasHeight;
        const int columns = info.meta.gridColumns > 0 ? info.meta.gridColumns : ceilDiv(cw, tw);
        const int rows = info.meta.gridRows > 0 ? info.meta.gridRows : ceilDiv(ch, th);
        out->width = cw;
        out->height = ch;
        out->pixels.assign(size_t(cw) * size_t(ch) * 4, 0);

        std::vector<std::pair<const PhotoStream *, size_t>> placements;
        const auto &order = info.meta.tileOrder;
        for (const auto &s : info.videoStreams) {
            const auto it = std::find(order.begin(), order.end(), s.id);
            if (it != order.end()) placements.emplace_back(&s, size_t(it - order.begin()));
        }
        bool mapped = true;
        if (placements.empty() || placements.size() != order.size()) {
            SPDLOG_WARN("[HEIC] decodeHeicImage: '{}' has no usable item-ID tile mapping (dimgOrder={} entries, {} "
                        "streams matched) -- falling back to raster-order tile placement, image may be mis-tiled",
                        path, order.size(), placements.size());
            placements.clear();
            for (size_t i = 0; i < info.videoStreams.size(); ++i) placements.emplace_back(&info.videoStreams[i], i);
            mapped = false;
        }
        size_t decoded = 0;
        std::vector<uint8_t> tile;
        for (size_t i = 0; i < placements.size(); ++i) {
            const auto &[stream, slot] = placements[i];
            if (!source->decodeToRgba(*stream, tw, th, tile)) {
                SPDLOG_WARN("[HEIC] decodeHeicImage: '{}' tile {}/{} (stream {}) failed to decode -- leaving that "
                            "canvas region blank",
                            path, i, placements.size(), stream->index);
                continue;
            }
            ++decoded;
            const int col = int(slot % size_t(columns));
            const int row = int(slot / size_t(columns));
            const int64_t x = int64_t(col) * tw;
            const int64_t y = int64_t(row) * th;
            const int64_t copyW = std::min<int64_t>(cw - x, tw);
            const int64_t copyH = std::min<int64_t>(ch - y, th);
            if (copyW <= 0 || copyH <= 0) continue;
            for (int64_t r = 0; r < copyH; ++r) {
                std::memcpy(out->pixels.data() + ((y + r) * cw + x) * 4, tile.data() + size_t(r) * size_t(tw) * 4,
                            size_t(copyW) * 4);
            }
        }
        SPDLOG_INFO("[HEIC] decodeHeicImage grid '{}': {}x{} tiles ({} of {} streams) → {}x{} mappedByItemId={}",
                    path, columns, rows, placements.size(), info.videoStreams.size(), cw, ch, mapped);
        // A canvas with no tile on it is no picture; saying so beats handing
        // the caller a transparent image as if it were the photo.
        if (decoded == 0) {
            SPDLOG_WARN("[HEIC] decodeHeicImage: '{}' no tile of {} decoded", path, placements.size());
            return false;
        }
    }
    if (info.meta.rotationDegrees != 0 || info.meta.mirrorHorizontal)
        heic::rotateMirrorRgba(*out, info.meta.rotationDegrees, info.meta.mirrorHorizontal);
    SPDLOG_INFO("[HEIC] decodeHeicImage decoded '{}' {}x{} rotation={} mirrorH={}", path, out->width, out->height,
                info.meta.rotationDegrees, info.meta.mirrorHorizontal);
    return out->isValid(4);
}

bool probeHeicSize(const std::string &path, int32_t *outWidth, int32_t *outHeight) {
    if (!outWidth || !outHeight) {
        SPDLOG_ERROR("[HEIC] probeHeicSize: outW/outH == nullptr (caller bug)");
        return false;
    }
    HeicProbeInfo info;
    if (!openAndProbe(path, "[HEIC] probeHeicSize: avformat_open_input failed '{}'", &info)) return false;
    const int k = ((info.meta.rotationDegrees / 90) % 4 + 4) % 4;
    if (k == 1 || k == 3) {
        *outWidth = info.canvasHeight;
        *outHeight = info.canvasWidth;
    } else {
        *outWidth = info.canvasWidth;
        *outHeight = info.canvasHeight;
    }
    return true;
}

} // namespace jx
