#include "av/SoftwareEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace jx::av {

const std::string &softwareH264Encoder()
{
    static const std::string name = avcodec_find_encoder_by_name(kPreferredSoftwareH264Encoder)
                                         ? std::string(kPreferredSoftwareH264Encoder)
                                         : std::string(kFallbackSoftwareH264Encoder);
    return name;
}

bool isHardwareH264Encoder(const std::string &name)
{
    return name == "h264_nvenc" || name == "h264_vaapi" || name == "h264_qsv";
}

} // namespace jx::av
