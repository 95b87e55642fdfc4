// Internal to Platform/Media (KVMediaInput.cpp, KVVideoDecoder.cpp,
// AVAssetImageGenerator.cpp, AVAssetExportSession.cpp, AVURLAsset.cpp): an
// opened movie with its video decoder, through the container probe's rules.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Graphics/CGImage.h"
#include "Media/KVMediaProbe.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct AVIOContext;

// FFmpeg's own log lines stay off the terminal: the media layer reports
// every refusal and failure itself, one line with its reason.
void KVMediaQuietLibraries();

class KVMediaInput {
public:
    // Opens `location` (path or http(s) address) and, when `withDecoder`, the
    // decoder of its video track. nullptr with the reason when the probe
    // refuses it or no decoder opens.
    static std::unique_ptr<KVMediaInput> open(const std::string& location, bool withDecoder, std::string* reason,
                                              const std::atomic<bool>* cancel = nullptr);
    static std::unique_ptr<KVMediaInput> openData(const uint8_t* data, size_t size, bool withDecoder,
                                                  std::string* reason);
    ~KVMediaInput();
    KVMediaInput(const KVMediaInput&) = delete;
    KVMediaInput& operator=(const KVMediaInput&) = delete;

    const KVMediaInfo& info() const { return info_; }
    const KVMediaTrackInfo& video() const { return *info_.videoTrack(); }

    // Moves to the key frame at or before `seconds` and empties the decoder.
    bool seek(double seconds);
    // The next decoded video frame into `frame`: 1 a frame, 0 the end, -1 an
    // error (the reason set). A file cut short or damaged mid-way ends with -1.
    int nextFrame(AVFrame* frame, std::string* reason);
    // A frame's presentation time in seconds.
    double seconds(const AVFrame* frame) const;
    // The frame as a picture, `width` x `height` (0: the stored size), turned
    // upright when `upright` and the track is rotated.
    CGImageRef image(const AVFrame* frame, bool upright, int width = 0, int height = 0);

private:
    KVMediaInput() = default;
    bool finishOpen(bool withDecoder, std::string* reason);
    struct MemoryInput;
    struct PixelPool;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    // What sws_ was made for: source size and format, destination size.
    struct ScalerShape {
        int sourceWidth = 0, sourceHeight = 0, sourceFormat = -1, width = 0, height = 0;
        bool operator==(const ScalerShape&) const = default;
    } swsShape_;
    std::unique_ptr<MemoryInput> memory_;
    // Shared with the pictures made from it: a picture let go hands its
    // pixels back, so playback does not ask the system for fresh pages at
    // every frame.
    std::shared_ptr<PixelPool> pixels_;
    KVMediaInfo info_;
    int videoIndex_ = -1;
    bool draining_ = false;
    bool ended_ = false;
    bool timescaleMissing_ = false;  // the header's or a track's timescale was 0
    const std::atomic<bool>* cancel_ = nullptr;
    double deadline_ = 0;
    friend int kvMediaInterrupt(void* opaque);
};
