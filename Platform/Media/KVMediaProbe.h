// The container probe: what a movie file (or an http(s) address) holds,
// read from its header through libavformat: duration, tracks, a video
// track's size, frame rate and rotation. It is the one reader of outside
// movie bytes; the decoder, the image generator and the export session open
// their input through it, so its refusals hold for all of them:
//   - only MP4-family containers (a playlist or concat file that points at
//     other files or protocols is not opened), read over file, http or https;
//   - a video track over kKVMaxVideoSide a side or kKVMaxVideoPixels in all
//     (an 8K movie, or a hostile header) is refused from its header, before
//     any frame buffer is allocated;
//   - a file with no video track (audio only, or nothing) is no video;
//   - the duration is the header's, bounded by what the tracks' sample
//     tables hold: a movie may run on past its last sample (the last frame
//     stays up), but a header claiming more than twice the tracks' length
//     and a minute (136 years over seconds of frames) is a hostile header
//     and refused, so nothing sizes its work by such a claim;
//   - a movie or track timescale of 0 is refused too: the lengths counted in
//     it cannot be read (taken as whole seconds, an 8 s clip would be 8,000).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kKVMaxVideoSide = 4096;
inline constexpr long kKVMaxVideoPixels = 4096L * 2304L;

struct KVMediaTrackInfo {
    enum class Kind { Video, Audio, Other };
    Kind kind = Kind::Other;
    int streamIndex = -1;
    int width = 0, height = 0;  // stored picture size (video)
    int rotation = 0;           // clockwise degrees that show it upright: 0, 90, 180 or 270
    double frameRate = 0;       // nominal frames a second (video), 0 when unknown
    double duration = 0;        // seconds, as the track's sample table holds them
    int64_t frameCount = 0;     // samples of the track, 0 when unknown
    std::string codecName;
};

struct KVMediaInfo {
    double duration = 0;  // seconds
    std::vector<KVMediaTrackInfo> tracks;
    const KVMediaTrackInfo* videoTrack() const {
        for (const auto& t : tracks)
            if (t.kind == KVMediaTrackInfo::Kind::Video) return &t;
        return nullptr;
    }
};

// Reads the header of the movie at `location` (a file path, or an http(s)
// address). nullopt with the reason (one line, for the log) when it is no
// playable movie. `cancel`, when given, ends a slow network read early.
std::optional<KVMediaInfo> KVProbeMedia(const std::string& location, std::string* reason = nullptr,
                                        const std::atomic<bool>* cancel = nullptr);
// The same over bytes in memory (what the fuzz target feeds).
std::optional<KVMediaInfo> KVProbeMediaData(const uint8_t* data, size_t size, std::string* reason = nullptr);
