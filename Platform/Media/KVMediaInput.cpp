#include "Media/KVMediaInput.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// Only the MP4 family: other demuxers (playlists, concat lists, image
// sequences) can name further files or protocols from inside the input.
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr const char* kProtocols = "file,http,https,tcp,tls";
// A network read that makes no progress for this long gives up.
constexpr double kNetworkTimeoutSeconds = 10;

double realNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool isNetwork(const std::string& location) {
    return location.rfind("http://", 0) == 0 || location.rfind("https://", 0) == 0;
}

int clockwiseRotation(const AVStream* stream) {
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(angle)) return 0;
    int degrees = static_cast<int>(std::lround(angle / 90.0)) * 90 % 360;
    if (degrees < 0) degrees += 360;
    return degrees;
}

void setReason(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
}

// The MP4 reader takes a movie or track timescale of 0 for 1 and says so
// only in its log: every length of such a movie, counted in ticks, would be
// read as that many seconds (an 8 s clip as 8,000 s). The thread opening an
// input listens for that note while the header is read.
thread_local bool* tlsTimescaleMissing = nullptr;

void kvMediaLog(void* context, int level, const char* format, va_list args) {
    if (tlsTimescaleMissing && format &&
        (std::strncmp(format, "Invalid mvhd time scale", 23) == 0 ||
         std::strncmp(format, "Invalid mdhd time scale", 23) == 0))
        *tlsTimescaleMissing = true;
    av_log_default_callback(context, level, format, args);
}

struct TimescaleWatch {
    bool missing = false;
    bool* previous = tlsTimescaleMissing;
    TimescaleWatch() { tlsTimescaleMissing = &missing; }
    ~TimescaleWatch() { tlsTimescaleMissing = previous; }
    TimescaleWatch(const TimescaleWatch&) = delete;
    TimescaleWatch& operator=(const TimescaleWatch&) = delete;
};

}  // namespace

// Pixel buffers of one size for the pictures of one input. A frame of 720p
// is 3.7 MB: allocated anew each time, the system hands it out as fresh
// zeroed pages and takes it back when the picture goes, which costs more
// than converting the frame. Pictures return their buffer here when they are
// released (on whichever thread lets the last reference go), and the next
// frame takes it again. Only a few spare buffers are kept; the rest are
// freed, so memory follows the pictures alive.
struct KVMediaInput::PixelPool {
    static constexpr size_t kSpare = 4;
    std::mutex mutex;
    size_t bytes = 0;
    std::vector<unsigned char*> spare;

    ~PixelPool() {
        for (auto* p : spare) std::free(p);
    }

    unsigned char* take(size_t size) {
        {
            std::lock_guard lock(mutex);
            if (size != bytes) {
                for (auto* p : spare) std::free(p);
                spare.clear();
                bytes = size;
            }
            if (!spare.empty()) {
                unsigned char* p = spare.back();
                spare.pop_back();
                return p;
            }
        }
        // Aligned and padded past the end for the scaler's whole-vector stores.
        constexpr size_t kScalerAlignment = 64, kScalerPadding = 256;
        void* buffer = nullptr;
        if (size == 0 || posix_memalign(&buffer, kScalerAlignment, size + kScalerPadding) != 0) return nullptr;
        return static_cast<unsigned char*>(buffer);
    }

    void give(unsigned char* p, size_t size) {
        {
            std::lock_guard lock(mutex);
            if (size == bytes && spare.size() < kSpare) {
                spare.push_back(p);
                return;
            }
        }
        std::free(p);
    }
};

void KVMediaQuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(&kvMediaLog);
    });
}

int kvMediaInterrupt(void* opaque) {
    auto* input = static_cast<KVMediaInput*>(opaque);
    if (input->cancel_ && input->cancel_->load()) return 1;
    return input->deadline_ > 0 && realNow() > input->deadline_ ? 1 : 0;
}

// Bytes in memory read as a file (the fuzz target's input).
struct KVMediaInput::MemoryInput {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    AVIOContext* io = nullptr;
    static int read(void* opaque, uint8_t* buf, int size) {
        auto* m = static_cast<MemoryInput*>(opaque);
        const size_t n = std::min(static_cast<size_t>(size), m->bytes.size() - m->at);
        if (n == 0) return AVERROR_EOF;
        std::memcpy(buf, m->bytes.data() + m->at, n);
        m->at += n;
        return static_cast<int>(n);
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* m = static_cast<MemoryInput*>(opaque);
        if (whence == AVSEEK_SIZE) return static_cast<int64_t>(m->bytes.size());
        int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = static_cast<int64_t>(m->at); break;
            case SEEK_END: base = static_cast<int64_t>(m->bytes.size()); break;
            default: return -1;
        }
        if (offset > INT64_MAX - base) return -1;
        const int64_t to = base + offset;
        if (to < 0 || to > static_cast<int64_t>(m->bytes.size())) return -1;
        m->at = static_cast<size_t>(to);
        return to;
    }
    ~MemoryInput() {
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

std::unique_ptr<KVMediaInput> KVMediaInput::open(const std::string& location, bool withDecoder, std::string* reason,
                                                 const std::atomic<bool>* cancel) {
    KVMediaQuietLibraries();
    std::unique_ptr<KVMediaInput> input(new KVMediaInput());
    input->cancel_ = cancel;
    if (location.empty()) {
        setReason(reason, "no address");
        return nullptr;
    }
    const bool network = isNetwork(location);
    if (!network && location.find("://") != std::string::npos) {
        setReason(reason, "not a file or an http(s) address");
        return nullptr;
    }
    input->format_ = avformat_alloc_context();
    if (!input->format_) return nullptr;
    input->format_->format_whitelist = av_strdup(kFormats);
    input->format_->interrupt_callback = {kvMediaInterrupt, input.get()};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
    if (network) {
        av_dict_set(&options, "rw_timeout", std::to_string(static_cast<int64_t>(kNetworkTimeoutSeconds * 1e6)).c_str(), 0);
        input->deadline_ = realNow() + 3 * kNetworkTimeoutSeconds;
    }
    // A plain path goes through the file protocol, whatever it contains.
    const std::string url = network ? location : "file:" + location;
    TimescaleWatch watch;
    const int rc = avformat_open_input(&input->format_, url.c_str(), nullptr, &options);
    input->timescaleMissing_ = watch.missing;
    av_dict_free(&options);
    if (rc < 0) {
        input->format_ = nullptr;  // freed by the failed open
        setReason(reason, "cannot open: " + averror(rc));
        return nullptr;
    }
    if (!input->finishOpen(withDecoder, reason)) return nullptr;
    input->deadline_ = 0;
    return input;
}

std::unique_ptr<KVMediaInput> KVMediaInput::openData(const uint8_t* data, size_t size, bool withDecoder,
                                                     std::string* reason) {
    KVMediaQuietLibraries();
    std::unique_ptr<KVMediaInput> input(new KVMediaInput());
    input->memory_ = std::make_unique<MemoryInput>();
    input->memory_->bytes.assign(data, data + size);
    constexpr int kBuffer = 4096;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (!buffer) return nullptr;
    input->memory_->io = avio_alloc_context(buffer, kBuffer, 0, input->memory_.get(), &MemoryInput::read, nullptr,
                                            &MemoryInput::seek);
    if (!input->memory_->io) {
        av_free(buffer);
        return nullptr;
    }
    input->format_ = avformat_alloc_context();
    if (!input->format_) return nullptr;
    input->format_->format_whitelist = av_strdup(kFormats);
    input->format_->pb = input->memory_->io;
    input->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    TimescaleWatch watch;
    const int rc = avformat_open_input(&input->format_, nullptr, nullptr, nullptr);
    input->timescaleMissing_ = watch.missing;
    if (rc < 0) {
        input->format_ = nullptr;
        setReason(reason, "cannot open: " + averror(rc));
        return nullptr;
    }
    if (!input->finishOpen(withDecoder, reason)) return nullptr;
    return input;
}

bool KVMediaInput::finishOpen(bool withDecoder, std::string* reason) {
    AVFormatContext* f = format_;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVStream* st = f->streams[i];
        const AVCodecParameters* par = st->codecpar;
        KVMediaTrackInfo track;
        track.streamIndex = static_cast<int>(i);
        const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
        track.codecName = desc ? desc->name : "unknown";
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) track.duration = st->duration * av_q2d(st->time_base);
        if (st->nb_frames > 0) track.frameCount = st->nb_frames;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            track.kind = KVMediaTrackInfo::Kind::Video;
            track.width = par->width;
            track.height = par->height;
            track.rotation = clockwiseRotation(st);
            if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0) track.frameRate = av_q2d(st->avg_frame_rate);
            else if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0) track.frameRate = av_q2d(st->r_frame_rate);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            track.kind = KVMediaTrackInfo::Kind::Audio;
        }
        info_.tracks.push_back(track);
    }
    const KVMediaTrackInfo* video = info_.videoTrack();
    if (!video) {
        setReason(reason, info_.tracks.empty() ? "no tracks" : "no video track");
        return false;
    }
    // Refused from the header, before a decoder allocates a single frame.
    if (video->width <= 0 || video->height <= 0) {
        setReason(reason, "video track without a picture size");
        return false;
    }
    if (video->width > kKVMaxVideoSide || video->height > kKVMaxVideoSide ||
        static_cast<long>(video->width) * video->height > kKVMaxVideoPixels) {
        setReason(reason, "video of " + std::to_string(video->width) + "x" + std::to_string(video->height) +
                              " is over the " + std::to_string(kKVMaxVideoSide) + " px limit");
        return false;
    }
    videoIndex_ = video->streamIndex;
    if (timescaleMissing_) {
        setReason(reason, "the header claims a timescale of 0: its lengths cannot be read");
        return false;
    }
    double duration = f->duration != AV_NOPTS_VALUE && f->duration > 0 ? f->duration / double(AV_TIME_BASE) : 0;
    if (duration <= 0) duration = video->duration;
    if (!(duration > 0) || !std::isfinite(duration)) {
        setReason(reason, "movie without a duration");
        return false;
    }
    // The container's own duration is a claim of its header; the tracks'
    // durations come from their sample tables. A movie may rightly run on
    // past its last sample (the last frame stays up), but not by more than
    // its own length and a minute.
    double held = 0;
    for (const auto& track : info_.tracks) held = std::max(held, track.duration);
    if (held > 0 && duration > 2 * held + 60) {
        setReason(reason, "the header claims " + std::to_string(duration) + " s, the tracks hold " +
                              std::to_string(held) + " s");
        return false;
    }
    info_.duration = duration;
    if (!withDecoder) return true;

    const AVStream* st = f->streams[videoIndex_];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        setReason(reason, "no decoder for " + video->codecName);
        return false;
    }
    decoder_ = avcodec_alloc_context3(codec);
    if (!decoder_ || avcodec_parameters_to_context(decoder_, st->codecpar) < 0) {
        setReason(reason, "cannot set up the decoder");
        return false;
    }
    // The stream's own headers may claim more than the container did.
    decoder_->max_pixels = kKVMaxVideoPixels;
    decoder_->thread_count = 1;
    decoder_->pkt_timebase = st->time_base;
    if (const int rc = avcodec_open2(decoder_, codec, nullptr); rc < 0) {
        setReason(reason, "cannot open the decoder: " + averror(rc));
        return false;
    }
    packet_ = av_packet_alloc();
    return packet_ != nullptr;
}

KVMediaInput::~KVMediaInput() {
    if (sws_) sws_freeContext(sws_);
    if (packet_) av_packet_free(&packet_);
    if (decoder_) avcodec_free_context(&decoder_);
    if (format_) avformat_close_input(&format_);
}

bool KVMediaInput::seek(double seconds) {
    const AVStream* st = format_->streams[videoIndex_];
    int64_t ts = static_cast<int64_t>(std::floor(std::max(0.0, seconds) / av_q2d(st->time_base)));
    if (st->start_time != AV_NOPTS_VALUE && st->start_time > 0) ts += st->start_time;
    const int rc = av_seek_frame(format_, videoIndex_, ts, AVSEEK_FLAG_BACKWARD);
    if (decoder_) avcodec_flush_buffers(decoder_);
    draining_ = false;
    ended_ = false;
    return rc >= 0;
}

int KVMediaInput::nextFrame(AVFrame* frame, std::string* reason) {
    if (!decoder_) return -1;
    for (;;) {
        int rc = avcodec_receive_frame(decoder_, frame);
        if (rc == 0) return 1;
        if (rc == AVERROR_EOF) return 0;
        if (rc != AVERROR(EAGAIN)) {
            setReason(reason, "decoding failed: " + averror(rc));
            return -1;
        }
        if (draining_) return 0;
        rc = av_read_frame(format_, packet_);
        if (rc == AVERROR_EOF) {
            draining_ = true;
            avcodec_send_packet(decoder_, nullptr);
            continue;
        }
        if (rc < 0) {
            setReason(reason, "reading failed: " + averror(rc));
            return -1;
        }
        if (packet_->stream_index != videoIndex_) {
            av_packet_unref(packet_);
            continue;
        }
        rc = avcodec_send_packet(decoder_, packet_);
        av_packet_unref(packet_);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            setReason(reason, "damaged video data: " + averror(rc));
            return -1;
        }
    }
}

double KVMediaInput::seconds(const AVFrame* frame) const {
    const AVStream* st = format_->streams[videoIndex_];
    int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts == AV_NOPTS_VALUE) return 0;
    if (st->start_time != AV_NOPTS_VALUE && st->start_time > 0) ts -= st->start_time;
    return ts * av_q2d(st->time_base);
}

CGImageRef KVMediaInput::image(const AVFrame* frame, bool upright, int width, int height) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return nullptr;
    if (width <= 0 || height <= 0) {
        width = frame->width;
        height = frame->height;
    }
    // The context is kept by its shape here rather than by
    // sws_getCachedContext: the scaler files BGR0 under BGRA inside the
    // context, so the cached call never matched and built a new context,
    // with its colour tables, for every frame.
    const ScalerShape shape{frame->width, frame->height, frame->format, width, height};
    if (!sws_ || !(shape == swsShape_)) {
        if (sws_) sws_freeContext(sws_);
        sws_ = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width, height,
                              AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
        swsShape_ = shape;
    }
    if (!sws_) return nullptr;
    // Cairo's RGB24 is one 32-bit word a pixel, x-r-g-b from the high byte:
    // B, G, R, x in memory on this little-endian machine, which is BGR0.
    // Every pixel is written below: the buffer is not cleared first (a
    // cleared 720p frame costs as much as converting it). The scaler's vector
    // code stores whole vectors, past the end of the last row when the row is
    // no multiple of them: the buffer is aligned and padded for that, as the
    // scaler asks of its destinations (without the padding those stores
    // overwrote the heap after small frames).
    const int rowBytes = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (rowBytes <= 0) return nullptr;
    const size_t size = static_cast<size_t>(rowBytes) * height;
    if (!pixels_) pixels_ = std::make_shared<PixelPool>();
    unsigned char* pixels = pixels_->take(size);
    if (!pixels) return nullptr;
    // What the picture's surface holds to hand its pixels back.
    struct Loan {
        std::shared_ptr<PixelPool> pool;
        unsigned char* pixels;
        size_t size;
    };
    cairo_destroy_func_t returnLoan = [](void* data) {
        auto* loan = static_cast<Loan*>(data);
        loan->pool->give(loan->pixels, loan->size);
        delete loan;
    };
    auto* loan = new Loan{pixels_, pixels, size};
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, rowBytes);
    static cairo_user_data_key_t ownedPixels;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &ownedPixels, loan, returnLoan) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        returnLoan(loan);
        return nullptr;
    }
    uint8_t* dst[4] = {cairo_image_surface_get_data(surface), nullptr, nullptr, nullptr};
    int dstStride[4] = {cairo_image_surface_get_stride(surface), 0, 0, 0};
    sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    CGImageRef image = CGImage::createAdoptingSurface(surface);
    if (!image || !upright || video().rotation == 0) return image;
    const UIImageOrientation orientation = video().rotation == 90    ? UIImageOrientationRight
                                           : video().rotation == 180 ? UIImageOrientationDown
                                                                     : UIImageOrientationLeft;
    return KVImageCreateOriented(image, orientation);
}

std::optional<KVMediaInfo> KVProbeMedia(const std::string& location, std::string* reason,
                                        const std::atomic<bool>* cancel) {
    auto input = KVMediaInput::open(location, false, reason, cancel);
    if (!input) return std::nullopt;
    return input->info();
}

std::optional<KVMediaInfo> KVProbeMediaData(const uint8_t* data, size_t size, std::string* reason) {
    auto input = KVMediaInput::openData(data, size, false, reason);
    if (!input) return std::nullopt;
    return input->info();
}
