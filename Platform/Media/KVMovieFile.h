// Test-pattern movies: real MP4 files made by the encoder, for the start-up
// videos the build makes, the clips the local server serves and the movies
// tests play. Each frame shows colour bars, a clock hand that turns once
// every four seconds, a bar that fills with the movie's progress, and along
// its bottom edge the frame's number in twelve black-or-white cells (the
// most significant bit first), so a test can read which frame is on screen
// (KVTestPatternFrameNumber).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/CGImage.h"

struct KVTestPatternMovie {
    double duration = 5.0;  // seconds
    int width = 192;
    int height = 108;
    int framesPerSecond = 10;
};

// Writes the movie to `path`, which must not exist. False with the reason
// otherwise.
bool KVWriteTestPatternMovie(const std::string& path, const KVTestPatternMovie& movie, std::string* reason = nullptr);
// A movie whose frames (numbered 0, 1, ...) start at the given seconds,
// rounded to 1/framesPerSecond: a variable frame rate. Its length is the
// movie's duration.
bool KVWriteTestPatternMovieAtTimes(const std::string& path, const KVTestPatternMovie& movie,
                                    const std::vector<double>& frameTimes, std::string* reason = nullptr);
// The bytes of such a movie of that duration (small and quick to make).
std::vector<uint8_t> KVMovieFileData(double durationSeconds);
// The picture of frame `index` of a pattern movie of that size.
CGImageRef KVTestPatternFrame(const KVTestPatternMovie& movie, int64_t index);
// The frame number a pattern picture (at any scale, upright) shows; nullopt
// when its band cannot be read (a blank or foreign picture).
std::optional<int64_t> KVTestPatternFrameNumber(const CGImageRef& picture);
