#include "core/heif/HeifPhotoDecoder.h"

#include <cstring>

#include <libheif/heif.h>

#include "utils/Log.h"

namespace jx {
namespace {

const char *messageOf(const heif_error &e) { return e.message ? e.message : "?"; }

// Owning handles, released in reverse order of acquisition.
struct ContextPtr {
    heif_context *p = nullptr;
    ~ContextPtr() {
        if (p) heif_context_free(p);
    }
};
struct HandlePtr {
    heif_image_handle *p = nullptr;
    ~HandlePtr() {
        if (p) heif_image_handle_release(p);
    }
};
struct ImagePtr {
    heif_image *p = nullptr;
    ~ImagePtr() {
        if (p) heif_image_release(p);
    }
};

bool openPrimaryHandle(const std::string &path, const char *caller, ContextPtr &ctx, HandlePtr &primary) {
    ctx.p = heif_context_alloc();
    if (!ctx.p) {
        SPDLOG_ERROR("[HEIF] {}: heif_context_alloc failed path='{}'", caller, path);
        return false;
    }
    heif_error err = heif_context_read_from_file(ctx.p, path.c_str(), nullptr);
    if (err.code != heif_error_Ok) {
        SPDLOG_DEBUG("[HEIF] {}: read_from_file failed path='{}' msg='{}'", caller, path, messageOf(err));
        return false;
    }
    err = heif_context_get_primary_image_handle(ctx.p, &primary.p);
    if (err.code != heif_error_Ok || !primary.p) {
        SPDLOG_DEBUG("[HEIF] {}: get_primary_image_handle failed path='{}' msg='{}'", caller, path, messageOf(err));
        return false;
    }
    return true;
}

bool decodeHeifHandle(heif_image_handle *handle, const std::string &path, const char *caller, DecodedPhoto &out) {
    ImagePtr image;
    const heif_error err =
        heif_decode_image(handle, &image.p, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (err.code != heif_error_Ok || !image.p) {
        SPDLOG_DEBUG("[HEIF] {}: heif_decode_image failed path='{}' msg='{}'", caller, path, messageOf(err));
        return false;
    }
    int stride = 0;
    const uint8_t *data = heif_image_get_plane_readonly(image.p, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.p, heif_channel_interleaved);
    const int h = heif_image_get_height(image.p, heif_channel_interleaved);
    if (!data || w <= 0 || h <= 0 || int64_t(stride) < int64_t(w) * 4) {
        SPDLOG_WARN("[HEIF] {}: invalid decoded plane path='{}' w={} h={} stride={}", caller, path, w, h, stride);
        return false;
    }
    const size_t row = size_t(w) * 4;
    out.width = w;
    out.height = h;
    out.pixels.resize(row * size_t(h));
    if (size_t(stride) == row) {
        std::memcpy(out.pixels.data(), data, row * size_t(h));
    } else {
        for (int y = 0; y < h; ++y) std::memcpy(out.pixels.data() + row * size_t(y), data + size_t(stride) * size_t(y), row);
    }
    return out.isValid(4);
}

} // namespace

bool decodeHeifImage(const std::string &path, DecodedPhoto *out) {
    if (!out) {
        SPDLOG_ERROR("[HEIF] decodeHeifImage: out == nullptr (caller bug)");
        return false;
    }
    ContextPtr ctx;
    HandlePtr primary;
    if (!openPrimaryHandle(path, "decodeHeifImage", ctx, primary)) return false;
    if (!decodeHeifHandle(primary.p, path, "decodeHeifImage", *out)) return false;
    SPDLOG_INFO("[HEIF] decodeHeifImage decoded '{}' {}x{}", path, out->width, out->height);
    return true;
}

bool decodeHeifThumbnail(const std::string &path, DecodedPhoto *out) {
    if (!out) {
        SPDLOG_ERROR("[HEIF] decodeHeifThumbnail: out == nullptr (caller bug)");
        return false;
    }
    ContextPtr ctx;
    HandlePtr primary;
    if (!openPrimaryHandle(path, "decodeHeifThumbnail", ctx, primary)) return false;
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_thumbnail_IDs(primary.p, &id, 1) < 1) {
        SPDLOG_DEBUG("[HEIF] decodeHeifThumbnail: no embedded thumbnail item path='{}'", path);
        return false;
    }
    HandlePtr thumb;
    const heif_error err = heif_image_handle_get_thumbnail(primary.p, id, &thumb.p);
    if (err.code != heif_error_Ok || !thumb.p) {
        SPDLOG_DEBUG("[HEIF] decodeHeifThumbnail: get_thumbnail failed path='{}' msg='{}'", path, messageOf(err));
        return false;
    }
    if (!decodeHeifHandle(thumb.p, path, "decodeHeifThumbnail", *out)) return false;
    SPDLOG_INFO("[HEIF] decodeHeifThumbnail decoded embedded thumbnail '{}' {}x{}", path, out->width, out->height);
    return true;
}

bool probeHeifSize(const std::string &path, int *outWidth, int *outHeight) {
    if (!outWidth || !outHeight) {
        SPDLOG_ERROR("[HEIF] probeHeifSize: out == nullptr (caller bug)");
        return false;
    }
    ContextPtr ctx;
    HandlePtr primary;
    if (!openPrimaryHandle(path, "probeHeifSize", ctx, primary)) return false;
    // The handle's size is the one after the file's rotation and crop.
    const int w = heif_image_handle_get_width(primary.p);
    const int h = heif_image_handle_get_height(primary.p);
    if (w <= 0 || h <= 0) return false;
    *outWidth = w;
    *outHeight = h;
    return true;
}

} // namespace jx
