#pragma once
// Shared end of both encoders: hands every ready packet to the callback.

#include "av/AVVideoEncoder.h"

namespace jx::av {

// Receives packets until the codec wants input (EAGAIN) or ended (EOF): 0.
// Another error is logged as "<owner>: receive_packet error: <code>" and
// returned; packets delivered before it stay delivered.
int drainEncoder(AVCodecContext *ctx, AVPacket *packet, const PacketCallback &callback, const char *owner);

} // namespace jx::av
