/*
 * Turns a time in an asset into a still picture. The time is mapped to a movie file and a time
 * inside it, then the file is opened, sought and decoded up to the frame that covers it, which is
 * scaled into an image. The asynchronous form numbers its requests and runs the same decode on the
 * generator's queue, where each block first compares its number with the last cancelled one.
 */
#include "Media/AVAssetImageGenerator.h"

#include <algorithm>
#include <cmath>

#include "Media/AVError.h"
#include "Media/AVMutableComposition.h"
#include "Media/AVURLAsset.h"
#include "Media/KVMediaInput.h"

extern "C" {
#include <libavutil/frame.h>
}

OBJC_REGISTER(AVAssetImageGenerator);

namespace {

// The movie and the time inside it that `time` of the asset shows.
bool resolve(const std::shared_ptr<AVAsset>& asset, double time, std::string* location, double* sourceTime) {
    if (auto url = std::dynamic_pointer_cast<AVURLAsset>(asset)) {
        *location = url->kvLocation();
        *sourceTime = time;
        return !location->empty();
    }
    if (auto composition = std::dynamic_pointer_cast<AVMutableComposition>(asset)) {
        // Segments lie end to end and `at` is where the current one begins. With lengths 4 s and 6
        // s, and the second taken from 2 s of its source, time 5 gives 2 + (5 - 4) = 3 s. A time
        // past the end is held to the end of the last segment; no segments gives false.
        double at = 0;
        const auto& segments = composition->kvSegments();
        for (size_t i = 0; i < segments.size(); ++i) {
            const double length = CMTimeGetSeconds(segments[i].sourceRange.duration);
            if (time < at + length || i + 1 == segments.size()) {
                *location = segments[i].asset->kvLocation();
                *sourceTime = CMTimeGetSeconds(segments[i].sourceRange.start) + std::min(time - at, length);
                return !location->empty();
            }
            at += length;
        }
    }
    return false;
}

}  // namespace

std::shared_ptr<AVAssetImageGenerator> AVAssetImageGenerator::assetImageGeneratorWithAsset(
    const std::shared_ptr<AVAsset>& asset) {
    return std::make_shared<AVAssetImageGenerator>(asset);
}

AVAssetImageGenerator::AVAssetImageGenerator(std::shared_ptr<AVAsset> asset)
    : asset_(std::move(asset)),
      queue_(dispatch_queue_create("com.kv.media.imagegenerator")),
      cancelledBefore_(std::make_shared<std::atomic<uint64_t>>(0)) {}

CGImageRef AVAssetImageGenerator::copyCGImageAtTime(CMTime time, CMTime* actualTime, NSErrorPtr* error) {
    std::string location, reason;
    double at = 0;
    // Invalid, indefinite and infinite times are refused; a negative time is read as 0.
    if (!CMTIME_IS_NUMERIC(time) || !resolve(asset_, std::max(0.0, CMTimeGetSeconds(time)), &location, &at)) {
        NSErrorSet(error, KVMediaError(AVErrorContentIsUnavailable, "no movie at that time"));
        return nullptr;
    }
    auto input = KVMediaInput::open(location, true, &reason);
    if (!input) {
        NSErrorSet(error, KVMediaError(AVErrorFileFormatNotRecognized, reason));
        return nullptr;
    }
    input->seek(at);
    AVFrame* frame = av_frame_alloc();
    AVFrame* held = av_frame_alloc();
    bool haveHeld = false;
    double heldTime = 0;
    for (;;) {
        const int rc = input->nextFrame(frame, &reason);
        if (rc <= 0) break;
        const double t = input->seconds(frame);
        // Keeps the latest frame not after the time, with 1 ms allowed for rounding. For 0.05 s
        // and frames at 0, 0.033 and 0.067, the third ends the loop and 0.033 stays held.
        if (t <= at + 0.001 || !haveHeld) {
            // av_frame_move_ref does not release what its target holds, so the older picture must
            // be dropped first or its buffers leak.
            av_frame_unref(held);
            av_frame_move_ref(held, frame);
            haveHeld = true;
            heldTime = t;
            if (t > at + 0.001) break;  // the first frame comes after the time: it covers it
        } else {
            break;
        }
    }
    CGImageRef image;
    if (haveHeld) {
        int w = 0, h = 0;
        if (maximumSize_.width > 0 && maximumSize_.height > 0) {
            // The limit applies to the upright picture, but w and h follow the decoded frame's
            // orientation, so a quarter turn swaps the sides twice. A 1920x1080 frame turned by 90
            // within 100x100 scales by 100/1920 to w 100, h 56. The 1.0 prevents enlarging.
            const bool turned = upright_ && (input->video().rotation == 90 || input->video().rotation == 270);
            const double sw = turned ? held->height : held->width, sh = turned ? held->width : held->height;
            const double scale = std::min({1.0, maximumSize_.width / sw, maximumSize_.height / sh});
            w = std::max(1, static_cast<int>(std::lround((turned ? sh : sw) * scale)));
            h = std::max(1, static_cast<int>(std::lround((turned ? sw : sh) * scale)));
        }
        image = input->image(held, upright_, w, h);
    }
    av_frame_free(&frame);
    av_frame_free(&held);
    if (!image) {
        NSErrorSet(error, KVMediaError(AVErrorDecodeFailed, reason.empty() ? "no frame at that time" : reason));
        return nullptr;
    }
    // Shifts the asked time by the frame's distance from the source time, which keeps the result
    // on the asset's timeline.
    if (actualTime) *actualTime = CMTimeMakeWithSeconds(CMTimeGetSeconds(time) + (heldTime - at), 600);
    return image;
}

void AVAssetImageGenerator::generateCGImagesAsynchronouslyForTimes(const std::vector<CMTime>& times,
                                                                    Handler handler) {
    auto self = std::static_pointer_cast<AVAssetImageGenerator>(shared_from_this());
    auto cancelled = cancelledBefore_;
    for (const CMTime& time : times) {
        const uint64_t request = ++nextRequest_;
        // Holding self keeps the generator alive until each queued request has been answered.
        dispatch_async(queue_, [self, cancelled, request, time, handler] {
            if (request <= cancelled->load()) {
                if (handler) handler(time, nullptr, kCMTimeInvalid, AVAssetImageGeneratorResult::Cancelled, nullptr);
                return;
            }
            CMTime actual = kCMTimeInvalid;
            NSErrorPtr error;
            CGImageRef image = self->copyCGImageAtTime(time, &actual, &error);
            if (handler)
                handler(time, image, actual,
                        image ? AVAssetImageGeneratorResult::Succeeded : AVAssetImageGeneratorResult::Failed, error);
        });
    }
}

// After requests 1 to 3 this stores 3, so those still waiting report Cancelled while a later
// request 4 runs. One already past its check finishes normally.
void AVAssetImageGenerator::cancelAllCGImageGeneration() { cancelledBefore_->store(nextRequest_); }
