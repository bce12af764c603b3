#include "av/EncoderDrain.h"

#include "utils/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace jx::av {

int drainEncoder(AVCodecContext *ctx, AVPacket *packet, const PacketCallback &callback, const char *owner)
{
    for (;;) {
        const int rc = avcodec_receive_packet(ctx, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0) {
            SPDLOG_ERROR("{}: receive_packet error: {}", owner, rc);
            return rc;
        }
        if (callback)
            callback(packet);
        av_packet_unref(packet);
    }
}

} // namespace jx::av
