/*
 * Encodes pictures into an MP4 file with FFmpeg. KVMovieWriter::create makes the file, opens the
 * encoder and writes the header; addFrame converts a picture, stamps it with a tick and sends it
 * to the encoder; drain passes the packets that are ready to the muxer; finish flushes what the
 * encoder still holds and writes the trailer. next_ is the clock they share, counted in frames of
 * 1/framesPerSecond. Until finish succeeds, destroying the writer deletes the file.
 */
#include "Media/KVMovieWriter.h"

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "Foundation/KVPrivateFiles.h"
#include "Media/KVMediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

std::string averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// encoderName and create both ask here, so the name reported is the encoder a movie gets. Null
// when the build has neither.
const AVCodec* chooseEncoder() {
    KVMediaQuietLibraries();
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

void setReason(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
}

}  // namespace

std::string KVMovieWriter::encoderName() {
    const AVCodec* codec = chooseEncoder();
    return codec ? codec->name : "";
}

std::unique_ptr<KVMovieWriter> KVMovieWriter::create(const std::string& path, int width, int height,
                                                     int framesPerSecond, std::string* reason) {
    // 4:2:0 video keeps one colour sample for each 2 x 2 pixels, so sides are made even: 193
    // becomes 192, and 1 becomes 0, which the check below refuses.
    width &= ~1;
    height &= ~1;
    if (width < 2 || height < 2 || framesPerSecond < 1 || framesPerSecond > 240) {
        setReason(reason, "bad movie size or frame rate");
        return nullptr;
    }
    const AVCodec* codec = chooseEncoder();
    if (!codec) {
        setReason(reason, "no video encoder in this FFmpeg build");
        return nullptr;
    }
    // O_EXCL makes an existing file an error. This comes before the writer object exists and path_
    // is set, so a refusal here cannot lead the destructor to delete a file that was there before.
    const int fd = kvOpenPrivateFile(path, O_CREAT | O_EXCL | O_WRONLY);
    if (fd < 0) {
        setReason(reason, errno == EEXIST ? "the output file exists" : "cannot create the output file");
        return nullptr;
    }
    ::close(fd);
    std::unique_ptr<KVMovieWriter> w(new KVMovieWriter());
    w->path_ = path;
    w->width_ = width;
    w->height_ = height;
    // The muxer reopens the file by this name to move the index to the front.
    int rc = avformat_alloc_output_context2(&w->out_, nullptr, "mp4", ("file:" + path).c_str());
    if (rc < 0 || !w->out_) {
        setReason(reason, "no mp4 muxer");
        return nullptr;
    }
    w->encoder_ = avcodec_alloc_context3(codec);
    w->encoder_->width = width;
    w->encoder_->height = height;
    w->encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
    w->encoder_->time_base = AVRational{1, framesPerSecond};
    w->encoder_->framerate = AVRational{framesPerSecond, 1};
    w->encoder_->gop_size = framesPerSecond;  // a key frame every second: seeks stay short
    w->encoder_->thread_count = 1;
    // MP4 keeps the codec's setup data in its header instead of in the key frames. The flag has to
    // be set before the encoder is opened.
    if (w->out_->oformat->flags & AVFMT_GLOBALHEADER) w->encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (std::string(codec->name) == "libx264") {
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "crf", "20", 0);
    } else {
        // 192 x 108 at 10 frames a second gives 25,920 bits a second. The cast comes first because
        // 4096 x 2304 x 240 no longer fits in an int.
        w->encoder_->bit_rate = static_cast<int64_t>(width) * height * framesPerSecond / 8;
        w->encoder_->qmax = 8;
    }
    rc = avcodec_open2(w->encoder_, codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
    // not opening worked.
    av_dict_free(&options);
    if (rc < 0) {
        setReason(reason, "cannot open the encoder: " + averror(rc));
        return nullptr;
    }
    w->stream_ = avformat_new_stream(w->out_, nullptr);
    // Copied after opening, because the encoder fills in its setup data then.
    avcodec_parameters_from_context(w->stream_->codecpar, w->encoder_);
    w->stream_->time_base = w->encoder_->time_base;
    w->stream_->avg_frame_rate = w->encoder_->framerate;
    // The "file:" prefix keeps FFmpeg from taking a path with a colon in it for a protocol name.
    rc = avio_open(&w->out_->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        setReason(reason, "cannot write the output file: " + averror(rc));
        return nullptr;
    }
    AVDictionary* muxOptions = nullptr;
    av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    rc = avformat_write_header(w->out_, &muxOptions);
    av_dict_free(&muxOptions);
    if (rc < 0) {
        setReason(reason, "cannot write the movie header: " + averror(rc));
        return nullptr;
    }
    w->frame_ = av_frame_alloc();
    w->frame_->format = AV_PIX_FMT_YUV420P;
    w->frame_->width = width;
    w->frame_->height = height;
    w->packet_ = av_packet_alloc();
    // The buffer is sized from the format, width and height set above, so they must come first.
    if (av_frame_get_buffer(w->frame_, 0) < 0 || !w->packet_) {
        setReason(reason, "out of memory");
        return nullptr;
    }
    return w;
}

// Runs for failed creates too, at whatever step they stopped, so each pointer is checked. The
// output is closed before its context is freed, since the context holds the pointer to it; stream_
// belongs to that context and is not freed by itself.
KVMovieWriter::~KVMovieWriter() {
    if (sws_) sws_freeContext(sws_);
    if (frame_) av_frame_free(&frame_);
    if (packet_) av_packet_free(&packet_);
    if (encoder_) avcodec_free_context(&encoder_);
    if (out_) {
        if (out_->pb) avio_closep(&out_->pb);
        avformat_free_context(out_);
    }
    // A movie left unfinished is no movie: nothing half-written stays.
    if (!finished_ && !path_.empty()) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
}

// A null picture, or a call after finish, returns false without a reason. A tick may skip ahead
// but not go back, and the frame before then stays up for the gap.
bool KVMovieWriter::addFrame(const CGImageRef& image, std::string* reason, int64_t tick) {
    if (!image || finished_) return false;
    if (tick >= 0) {
        if (tick < next_) {
            setReason(reason, "frames must come in time order");
            return false;
        }
        // After one frame next_ is 1; a tick of 5 moves it to 5, and stamping the frame leaves 6.
        // frameCount therefore gives the ticks covered, not the pictures added.
        next_ = tick;
    }
    cairo_surface_t* surface = image->surface();
    // Cairo must finish pending drawing before its pixels are read directly.
    cairo_surface_flush(surface);
    const int sw = cairo_image_surface_get_width(surface), sh = cairo_image_surface_get_height(surface);
    // ARGB32 (premultiplied) and RGB24 are both B, G, R, A/x in memory here.
    sws_ = sws_getCachedContext(sws_, sw, sh, AV_PIX_FMT_BGRA, width_, height_, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                nullptr, nullptr, nullptr);
    // The encoder may still hold the previous picture's buffer. Making the frame writable gives it
    // a new buffer in that case, so a queued picture is not overwritten.
    if (!sws_ || av_frame_make_writable(frame_) < 0) {
        setReason(reason, "cannot convert the picture");
        return false;
    }
    const uint8_t* src[4] = {cairo_image_surface_get_data(surface), nullptr, nullptr, nullptr};
    const int srcStride[4] = {cairo_image_surface_get_stride(surface), 0, 0, 0};
    sws_scale(sws_, src, srcStride, 0, sh, frame_->data, frame_->linesize);
    frame_->pts = next_++;
    const int rc = avcodec_send_frame(encoder_, frame_);
    if (rc < 0) {
        setReason(reason, "encoding failed: " + averror(rc));
        return false;
    }
    // Emptying the encoder after each picture leaves it room to accept the next.
    return drain(false, reason);
}

bool KVMovieWriter::drain(bool flushing, std::string* reason) {
    for (;;) {
        int rc = avcodec_receive_packet(encoder_, packet_);
        // EAGAIN means the encoder wants more pictures first, and EOF that it is empty after
        // finish's flush; both end the loop as success.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            setReason(reason, "encoding failed: " + averror(rc));
            return false;
        }
        // The muxer may choose a finer time base when it writes the header: with 1/10240, tick 3
        // at 10 frames a second becomes 3072.
        av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // This call takes over the packet's data and leaves the packet blank, so it can be reused
        // without an unref.
        rc = av_interleaved_write_frame(out_, packet_);
        if (rc < 0) {
            setReason(reason, "writing failed: " + averror(rc));
            return false;
        }
    }
    (void)flushing;
}

bool KVMovieWriter::finish(std::string* reason) {
    if (finished_) return true;
    if (next_ == 0) {
        setReason(reason, "no frames");
        return false;
    }
    // A null frame tells the encoder that no more will come, so it releases the pictures it held
    // back. They must reach the muxer before the trailer is written.
    avcodec_send_frame(encoder_, nullptr);
    if (!drain(true, reason)) return false;
    const int rc = av_write_trailer(out_);
    if (rc < 0) {
        setReason(reason, "cannot finish the movie: " + averror(rc));
        return false;
    }
    avio_closep(&out_->pb);
    // Set only once everything has succeeded, so that after any earlier failure the destructor
    // still removes the file.
    finished_ = true;
    return true;
}
