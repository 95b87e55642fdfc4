// The container probe: the header of a movie from outside (a file the app
// is given, an answer of the video host) read through libavformat with the
// media layer's limits. Whatever the bytes, the probe answers or refuses;
// what it accepts has a video track within the size limits and a finite,
// positive duration.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Media/KVMediaProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reason;
    const auto info = KVProbeMediaData(data, size, &reason);
    if (!info) {
        if (reason.empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    const KVMediaTrackInfo* video = info->videoTrack();
    if (!video) __builtin_trap();
    if (video->width <= 0 || video->height <= 0 || video->width > kKVMaxVideoSide ||
        video->height > kKVMaxVideoSide || static_cast<long>(video->width) * video->height > kKVMaxVideoPixels)
        __builtin_trap();
    if (!(info->duration > 0) || !std::isfinite(info->duration)) __builtin_trap();
    if (video->rotation % 90 != 0 || video->rotation < 0 || video->rotation >= 360) __builtin_trap();
    return 0;
}
