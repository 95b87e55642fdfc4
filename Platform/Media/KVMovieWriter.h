// Internal to Platform/Media (KVMovieWriter.cpp, KVMovieFile.cpp,
// AVAssetExportSession.cpp): writes pictures as an MP4 movie (H.264 through
// libx264 when the FFmpeg build has it, else MPEG-4 part 2), one key frame a
// second, its index at the front so that playback over http can start before
// the whole file has come.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Graphics/CGImage.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

class KVMovieWriter {
public:
    // The file must not exist: it is created 0600, exclusively, so a stale
    // file is never written into. Width and height are rounded down to even.
    static std::unique_ptr<KVMovieWriter> create(const std::string& path, int width, int height, int framesPerSecond,
                                                 std::string* reason);
    ~KVMovieWriter();
    KVMovieWriter(const KVMovieWriter&) = delete;
    KVMovieWriter& operator=(const KVMovieWriter&) = delete;

    // Adds the next frame (scaled to the movie's size), at `tick` (in
    // 1/framesPerSecond units, after the previous frame's) or, when -1, one
    // tick after the previous frame.
    bool addFrame(const CGImageRef& image, std::string* reason, int64_t tick = -1);
    // Flushes the encoder and writes the index; the file is complete after it.
    bool finish(std::string* reason);
    int width() const { return width_; }
    int height() const { return height_; }
    int64_t frameCount() const { return next_; }
    // The encoder this FFmpeg build offers ("libx264" or "mpeg4").
    static std::string encoderName();

private:
    KVMovieWriter() = default;
    bool drain(bool flushing, std::string* reason);
    AVFormatContext* out_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    std::string path_;
    int width_ = 0, height_ = 0;
    int64_t next_ = 0;
    bool finished_ = false;
};
