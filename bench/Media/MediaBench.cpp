// Video playback, each figure beside its reference in the same run:
//   - a 720p clip (5 s, 30 frames a second, the build's encoder) decoded and
//     presented through the player (decoder thread, frame queue, the layer's
//     pictures on the clock's ticks) beside FFmpeg's own decode loop over the
//     same file, and beside that loop with the conversion to screen pixels;
//   - one decoded frame converted to screen pixels at its stored size and at
//     the sizes the layer shows it at;
//   - exact seeks to the last frame before each of the clip's key frames
//     (one a second) through the player, beside FFmpeg's seek and decode up
//     to the same frames with the two pictures the player keeps converted;
//   - playback start (item made to its first frame on the layer) through the
//     caching proxy, cold (nothing cached) and cached, beside playing the
//     local server's file directly.
// Counters are milliseconds of wall time per run and the ratio to the
// reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "LocalServer/KVBrandVideoServer.h"
#include "LocalServer/KVLocalServer.h"
#include "Media/AVFoundation.h"
#include "QVVideoPlayer/Proxy/QVVideoCacheProxy.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the whole process (the decoder's thread included), ms.
double processMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

const fs::path& folder() {
    static const fs::path made = [] {
        fs::path dir = fs::temp_directory_path() / ("kv-media-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        KVTestPatternMovie movie{5.0, 1280, 720, 30};
        std::string reason;
        if (!KVWriteTestPatternMovie((dir / "clip720.mp4").string(), movie, &reason)) {
            std::fprintf(stderr, "MediaBench: cannot make the clip: %s\n", reason.c_str());
            std::abort();
        }
        return dir;
    }();
    return made;
}

std::string clip() { return (folder() / "clip720.mp4").string(); }

void prepareLoop() {
    static bool done = false;
    if (done) return;
    done = true;
    RunLoop::main().adoptCurrentThreadAsMain();
    KVClock::useManualClock(1700000000.0);
}

// FFmpeg's own loop: every frame decoded, optionally converted to the
// screen's pixel format; answers the frame count.
int ffmpegDecode(const std::string& path, bool convert) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) std::abort();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    decoder->thread_count = 1;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<uint8_t> pixels;
    int frames = 0;
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            ++frames;
            if (convert) {
                // Made once: sws_getCachedContext never matches a BGR0
                // context (the scaler keeps it as BGRA) and would build a
                // new one for every frame, which a sound loop does not do.
                if (!sws)
                    sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                         frame->width, frame->height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr,
                                         nullptr);
                pixels.resize(static_cast<size_t>(frame->width) * frame->height * 4);
                uint8_t* dst[4] = {pixels.data(), nullptr, nullptr, nullptr};
                int stride[4] = {frame->width * 4, 0, 0, 0};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return frames;
}

// The player: item, player and layer; played to the end on the clock.
uint64_t playThrough(const std::shared_ptr<NSURL>& url) {
    auto item = AVPlayerItem::playerItemWithURL(url);
    auto player = AVPlayer::playerWithPlayerItem(item);
    auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
    layer->setFrame(CGRectMake(0, 0, 375, 211));
    player->play();
    RunLoop::main().runUntilIdle(60);
    RunLoop::main().runFor(5.05);
    return item->kvDecodedFrames();
}

void BM_DecodeAndPresent720p(benchmark::State& state) {
    prepareLoop();
    const std::string path = clip();
    // One untimed round first: the first decode in the process sets up the
    // codec's tables, binds the libraries' symbols and grows the heap, and
    // the player, timed first in each round, would pay for all of it.
    playThrough(NSURL::fileURLWithPath(path));
    ffmpegDecode(path, false);
    ffmpegDecode(path, true);
    // Processor time: the player's decoder works on its own thread while the
    // clock's ticks take its pictures, so wall time would count the test
    // clock's hand-offs rather than the work.
    double player = 0, decode = 0, convert = 0, playerWall = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        auto wall = Clock::now();
        double t = processMs();
        frames = playThrough(NSURL::fileURLWithPath(path));
        player += processMs() - t;
        playerWall += msSince(wall);
        t = processMs();
        ffmpegDecode(path, false);
        decode += processMs() - t;
        t = processMs();
        ffmpegDecode(path, true);
        convert += processMs() - t;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["player_cpu_ms"] = player / n;
    state.counters["player_wall_ms"] = playerWall / n;
    state.counters["ffmpeg_decode_cpu_ms"] = decode / n;
    state.counters["ffmpeg_decode_convert_cpu_ms"] = convert / n;
    state.counters["ratio"] = player / decode;
    state.counters["ratio_to_convert"] = player / convert;
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_DecodeAndPresent720p)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// What converting one decoded 720p frame costs by the size it is made at:
// the stored size (the scaler's unscaled path, which the player takes) and
// the size the benchmark's layer shows it at (375 x 211 points: 1125 x 633
// pixels at the screen's scale 3, and 375 x 211 at scale 1), both with the
// player's filter and with the scaler's cheapest one. Milliseconds a frame,
// each size converting the same 30 frames.
void BM_ConversionBySize720p(benchmark::State& state) {
    const std::string path = clip();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) std::abort();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    decoder->thread_count = 1;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    std::vector<AVFrame*> frames;
    while (frames.size() < 30 && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        AVFrame* frame = av_frame_alloc();
        if (avcodec_receive_frame(decoder, frame) == 0) frames.push_back(frame);
        else av_frame_free(&frame);
    }
    if (frames.empty()) std::abort();
    struct Size {
        const char* name;
        int width, height, flags;
    } sizes[] = {
        {"stored_1280x720", 1280, 720, SWS_BILINEAR},
        {"shown_1125x633_bilinear", 1125, 633, SWS_BILINEAR},
        {"shown_1125x633_fast", 1125, 633, SWS_FAST_BILINEAR},
        {"shown_375x211_bilinear", 375, 211, SWS_BILINEAR},
        {"shown_375x211_fast", 375, 211, SWS_FAST_BILINEAR},
    };
    std::vector<double> totals(std::size(sizes), 0);
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(sizes); ++i) {
            const Size& s = sizes[i];
            const AVFrame* first = frames.front();
            SwsContext* sws = sws_getContext(first->width, first->height, static_cast<AVPixelFormat>(first->format),
                                             s.width, s.height, AV_PIX_FMT_BGR0, s.flags, nullptr, nullptr, nullptr);
            const int stride = (s.width * 4 + 63) & ~63;
            std::vector<uint8_t> pixels(static_cast<size_t>(stride) * s.height + 256);
            uint8_t* dst[4] = {pixels.data(), nullptr, nullptr, nullptr};
            int dstStride[4] = {stride, 0, 0, 0};
            sws_scale(sws, first->data, first->linesize, 0, first->height, dst, dstStride);  // pages touched once
            const double t = processMs();
            for (const AVFrame* f : frames) sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
            totals[i] += (processMs() - t) / static_cast<double>(frames.size());
            sws_freeContext(sws);
        }
    }
    const double n = static_cast<double>(state.iterations());
    for (size_t i = 0; i < std::size(sizes); ++i) state.counters[std::string(sizes[i].name) + "_ms"] = totals[i] / n;
    for (AVFrame* f : frames) av_frame_free(&f);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
}
BENCHMARK(BM_ConversionBySize720p)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Seek targets: the last frame of each second, the farthest from its key
// frame.
constexpr double kSeekTargets[] = {0.97, 1.97, 2.97, 3.97};

// FFmpeg's exact seek: back to the key frame, decode up to the target, and
// convert the frame the target shows and the one after it.
void ffmpegSeeks(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) std::abort();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    decoder->thread_count = 1;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* held = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<uint8_t> pixels;
    const auto convert = [&](AVFrame* f) {
        if (!sws)
            sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                 AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
        pixels.resize(static_cast<size_t>(f->width) * f->height * 4);
        uint8_t* dst[4] = {pixels.data(), nullptr, nullptr, nullptr};
        int stride[4] = {f->width * 4, 0, 0, 0};
        sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    };
    for (const double target : kSeekTargets) {
        av_seek_frame(format, index, static_cast<int64_t>(target / av_q2d(stream->time_base)), AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder);
        bool past = false;
        while (!past && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            while (!past && avcodec_receive_frame(decoder, frame) == 0) {
                if (frame->best_effort_timestamp * av_q2d(stream->time_base) <= target) {
                    av_frame_unref(held);
                    av_frame_move_ref(held, frame);
                } else {
                    convert(held);
                    convert(frame);
                    av_frame_unref(frame);
                    past = true;
                }
            }
        }
        av_frame_unref(held);
    }
    sws_freeContext(sws);
    av_frame_free(&held);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
}

void BM_ExactSeeks720p(benchmark::State& state) {
    prepareLoop();
    const std::string path = clip();
    ffmpegSeeks(path);  // untimed, as above
    double player = 0, reference = 0;
    for (auto _ : state) {
        auto item = AVPlayerItem::playerItemWithURL(NSURL::fileURLWithPath(path));
        auto avPlayer = AVPlayer::playerWithPlayerItem(item);
        auto layer = AVPlayerLayer::playerLayerWithPlayer(avPlayer);
        layer->setFrame(CGRectMake(0, 0, 375, 211));
        RunLoop::main().runUntilIdle(60);
        if (item->status() != AVPlayerItemStatus::ReadyToPlay) std::abort();
        double t = processMs();
        for (const double target : kSeekTargets) {
            bool done = false;
            avPlayer->seekToTimeToleranceBeforeToleranceAfter(CMTimeMakeWithSeconds(target, 600), kCMTimeZero,
                                                              kCMTimeZero, [&](bool) { done = true; });
            RunLoop::main().runUntil([&] { return done; }, 30);
            RunLoop::main().runUntilIdle(30);
        }
        player += processMs() - t;
        t = processMs();
        ffmpegSeeks(path);
        reference += processMs() - t;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["player_cpu_ms"] = player / n;
    state.counters["ffmpeg_seek_cpu_ms"] = reference / n;
    state.counters["ratio"] = player / reference;
}
BENCHMARK(BM_ExactSeeks720p)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

KVLocalServer& server() {
    static KVLocalServer* const made = [] {
        auto* s = new KVLocalServer();
        s->start();
        KVBrandVideos::install(*s, folder().string());
        return s;
    }();
    return *made;
}

// Item made to the first frame on its layer.
double startPlayback(const std::shared_ptr<NSURL>& url) {
    const auto t = Clock::now();
    auto item = AVPlayerItem::playerItemWithURL(url);
    auto player = AVPlayer::playerWithPlayerItem(item);
    auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
    player->play();
    RunLoop::main().runUntil([&] { return layer->isReadyForDisplay() || item->status() == AVPlayerItemStatus::Failed; },
                             30);
    if (!layer->isReadyForDisplay()) std::abort();
    return msSince(t);
}

void BM_PlaybackStartThroughProxy(benchmark::State& state) {
    prepareLoop();
    static QVVideoCacheProxy* proxy = [] {
        auto* p = new QVVideoCacheProxy((folder() / "cache").string());
        if (!p->start()) std::abort();
        return p;
    }();
    const auto origin = NSURL::URLWithString(KVBrandVideos::url(server(), "clip720.mp4"));
    const auto local = proxy->proxyURL(origin);
    double direct = 0, cold = 0, cached = 0;
    for (auto _ : state) {
        direct += startPlayback(origin);
        proxy->deleteAllCaches();
        cold += startPlayback(local);
        // Fill the cache by playing the whole video through the proxy once.
        playThrough(local);
        RunLoop::main().runUntil([&] { return proxy->isCached(origin->absoluteString()); }, 30);
        if (!proxy->isCached(origin->absoluteString())) std::abort();
        cached += startPlayback(local);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["direct_ms"] = direct / n;
    state.counters["proxy_cold_ms"] = cold / n;
    state.counters["proxy_cached_ms"] = cached / n;
    state.counters["cold_ratio"] = cold / direct;
    state.counters["cached_ratio"] = cached / direct;
}
BENCHMARK(BM_PlaybackStartThroughProxy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
