#include "core/jpeg/JpegIntegrity.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

#include "utils/Log.h"

namespace jx {
namespace {

struct ErrorSink {
    jpeg_error_mgr mgr{};
    std::jmp_buf jump{};
    bool damaged = false;
    std::string detail;
};

std::string messageOf(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    return text;
}

// The warnings that mean picture data is missing or wrong. Others (an
// unknown marker, extra bytes some cameras leave before a marker) do not
// change the picture.
bool losesData(int code) {
    return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC ||
           code == JWRN_HUFF_BAD_CODE || code == JWRN_NOT_SEQUENTIAL || code == JWRN_BOGUS_PROGRESSION;
}

void onError(j_common_ptr info) {
    auto *sink = reinterpret_cast<ErrorSink *>(info->err);
    sink->damaged = true;
    if (sink->detail.empty()) sink->detail = messageOf(info);
    std::longjmp(sink->jump, 1);
}

void onMessage(j_common_ptr info, int level) {
    if (level >= 0) return; // trace messages
    auto *sink = reinterpret_cast<ErrorSink *>(info->err);
    ++sink->mgr.num_warnings;
    if (!losesData(sink->mgr.msg_code)) return;
    if (!sink->damaged) sink->detail = messageOf(info);
    sink->damaged = true;
}

struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f) std::fclose(f);
    }
};

} // namespace

JpegIntegrity checkJpegIntegrity(const std::string &path) {
    JpegIntegrity result;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return result;
    unsigned char magic[3] = {};
    if (std::fread(magic, 1, 3, file.get()) != 3 || magic[0] != 0xFF || magic[1] != 0xD8 || magic[2] != 0xFF)
        return result;
    result.isJpeg = true;
    std::rewind(file.get());

    jpeg_decompress_struct info{};
    ErrorSink sink;
    info.err = jpeg_std_error(&sink.mgr);
    sink.mgr.error_exit = onError;
    sink.mgr.emit_message = onMessage;
    // Nothing with a destructor may be created between here and the decode's
    // end: a fatal error jumps back to this point.
    if (setjmp(sink.jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file.get());
        jpeg_read_header(&info, TRUE);
        info.scale_num = 1;
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&info);
        // Rows from the decoder's own pool, freed with it on any way out.
        JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                   info.output_width * JDIMENSION(info.output_components), 1);
        while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    result.damaged = sink.damaged;
    result.detail = sink.detail;
    if (result.damaged) SPDLOG_WARN("[JPEG] checkJpegIntegrity: '{}' is damaged: {}", path, result.detail);
    return result;
}

} // namespace jx
