/*
 * Draws numbered test pictures, encodes them through KVMovieWriter and reads the number back out
 * of a displayed picture. The two movie functions differ in how they place frames: one tick after
 * another, or at ticks rounded from given seconds. Both stop at the first frame the writer
 * refuses, and the writer's destructor then removes the half-made file. Drawing and reading both
 * take their layout from cellRect, so a change there moves both together.
 */
#include "Media/KVMovieFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Graphics/CGContext.h"
#include "Media/KVMovieWriter.h"

namespace {

// Twelve bits count 0 to 4095; frame 4096 shows the same cells as frame 0.
constexpr int kBits = 12;

// The band of frame-number cells: the bottom eighth of the picture.
CGRect cellRect(CGFloat width, CGFloat height, int bit) {
    // For a 192 x 108 picture the band is floor(13.5) = 13 pixels high, from y 95 down to 108, and
    // each cell is 16 wide.
    const CGFloat band = std::max<CGFloat>(2, std::floor(height / 8));
    const CGFloat cell = width / kBits;
    return CGRectMake(bit * cell, height - band, cell, band);
}

}  // namespace

// Later shapes paint over earlier ones, so the number cells are drawn last and nothing can cover
// them.
CGImageRef KVTestPatternFrame(const KVTestPatternMovie& movie, int64_t index) {
    const CGFloat w = movie.width, h = movie.height;
    auto c = CGBitmapContextCreate(static_cast<size_t>(movie.width), static_cast<size_t>(movie.height), true);
    static const CGFloat bars[7][3] = {{0.75, 0.75, 0.75}, {0.75, 0.75, 0}, {0, 0.75, 0.75}, {0, 0.75, 0},
                                       {0.75, 0, 0.75},    {0.75, 0, 0},    {0, 0, 0.75}};
    for (int i = 0; i < 7; ++i) {
        CGContextSetRGBFillColor(c, bars[i][0], bars[i][1], bars[i][2], 1);
        // Rounding the start down and the width up makes neighbours overlap, leaving no gap: at
        // width 192 bar 1 covers 27 to 56, and bar 2 paints over it from 54.
        CGContextFillRect(c, CGRectMake(std::floor(i * w / 7), 0, std::ceil(w / 7) + 1, h));
    }
    const double t = static_cast<double>(index) / movie.framesPerSecond;
    // Progress along the top.
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    const double progress = movie.duration > 0 ? std::min(1.0, t / movie.duration) : 0;
    CGContextFillRect(c, CGRectMake(0, 0, std::round(w * progress), std::max<CGFloat>(2, std::floor(h / 24))));
    // The clock: a dark face and a hand turning once every four seconds.
    const CGFloat r = std::min(w, h) * 0.28;
    const CGPoint centre = CGPointMake(w / 2, h * 0.45);
    CGContextSetRGBFillColor(c, 0.1, 0.1, 0.1, 1);
    CGContextFillEllipseInRect(c, CGRectMake(centre.x - r, centre.y - r, 2 * r, 2 * r));
    const double angle = 2 * M_PI * std::fmod(t, 4.0) / 4.0;
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetLineWidth(c, std::max<CGFloat>(2, r / 8));
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, centre.x, centre.y);
    // The angle runs clockwise from the top, and y grows downwards, hence the minus: at t = 1 the
    // angle is a quarter turn and the hand points right.
    CGContextAddLineToPoint(c, centre.x + 0.9 * r * std::sin(angle), centre.y - 0.9 * r * std::cos(angle));
    CGContextStrokePath(c);
    // The frame number.
    for (int bit = 0; bit < kBits; ++bit) {
        // Frame 5 is 000000000101, so cells 9 and 11 are white.
        const bool on = (index >> (kBits - 1 - bit)) & 1;
        CGContextSetGrayFillColor(c, on ? 1 : 0, 1);
        CGContextFillRect(c, cellRect(w, h, bit));
    }
    return CGBitmapContextCreateImage(c);
}

// Samples the middle of each cell, where scaling and compression blur least. A picture under 12
// pixels wide or 8 high has no whole pixel for each cell.
std::optional<int64_t> KVTestPatternFrameNumber(const CGImageRef& picture) {
    if (!picture || picture->width() < kBits || picture->height() < 8) return std::nullopt;
    const CGFloat w = picture->width(), h = picture->height();
    int64_t n = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const CGRect cell = cellRect(w, h, bit);
        const KVRGBA p = picture->pixelAt(static_cast<size_t>(CGRectGetMidX(cell)), static_cast<size_t>(CGRectGetMidY(cell)));
        const int luma = (p.r * 3 + p.g * 6 + p.b) / 10;
        // Coded cells are near black or near white; anything between is no band.
        if (luma > 60 && luma < 195) return std::nullopt;
        n = (n << 1) | (luma >= 128 ? 1 : 0);
    }
    return n;
}

bool KVWriteTestPatternMovie(const std::string& path, const KVTestPatternMovie& movie, std::string* reason) {
    auto writer = KVMovieWriter::create(path, movie.width, movie.height, movie.framesPerSecond, reason);
    if (!writer) return false;
    // 5 s at 10 frames a second gives 50 frames. The loop below makes at least one, since finish
    // refuses an empty movie.
    const auto frames = static_cast<int64_t>(std::llround(movie.duration * movie.framesPerSecond));
    for (int64_t i = 0; i < std::max<int64_t>(1, frames); ++i) {
        if (!writer->addFrame(KVTestPatternFrame(movie, i), reason)) return false;
    }
    return writer->finish(reason);
}

bool KVWriteTestPatternMovieAtTimes(const std::string& path, const KVTestPatternMovie& movie,
                                    const std::vector<double>& frameTimes, std::string* reason) {
    auto writer = KVMovieWriter::create(path, movie.width, movie.height, movie.framesPerSecond, reason);
    if (!writer || frameTimes.empty()) return false;
    for (size_t i = 0; i < frameTimes.size(); ++i) {
        // Two times that round to one tick fail: at 10 frames a second 0.51 and 0.54 are both tick
        // 5, and the writer already expects 6.
        const auto tick = static_cast<int64_t>(std::llround(frameTimes[i] * movie.framesPerSecond));
        if (!writer->addFrame(KVTestPatternFrame(movie, static_cast<int64_t>(i)), reason, tick)) return false;
    }
    // The last frame lasts until the movie's end.
    const auto end = static_cast<int64_t>(std::llround(movie.duration * movie.framesPerSecond));
    // With the end at tick 50 and the last frame at tick 30, frameCount is 31, so the same picture
    // is added again at tick 49 and the movie runs to 50. A last frame already at 49 needs no
    // repeat.
    if (end > writer->frameCount() &&
        !writer->addFrame(KVTestPatternFrame(movie, static_cast<int64_t>(frameTimes.size() - 1)), reason, end - 1))
        return false;
    return writer->finish(reason);
}

std::vector<uint8_t> KVMovieFileData(double durationSeconds) {
    char folder[] = "/tmp/kv-movie-XXXXXX";
    // mkdtemp writes the chosen name into the array, so it must not be a string literal. The fresh
    // folder also guarantees that movie.mp4 does not exist yet, as the writer demands.
    if (!::mkdtemp(folder)) return {};
    const std::string path = std::string(folder) + "/movie.mp4";
    KVTestPatternMovie movie;
    movie.duration = durationSeconds;
    std::vector<uint8_t> bytes;
    if (KVWriteTestPatternMovie(path, movie)) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return bytes;
}
