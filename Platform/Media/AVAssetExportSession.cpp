/*
 * Turns an asset into a list of pieces of source movies, cuts that list to the time range, and
 * encodes the pieces back to back into one writer at a constant frame rate. The size and rate,
 * taken from the first piece unless a video composition sets them, hold for the whole output. The
 * work runs on a global queue and reads the session's settings without a lock, so they have to be
 * set before the export starts; status, progress and the cancel flag are atomic and cross threads
 * meanwhile.
 */
#include "Media/AVAssetExportSession.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSLog.h"
#include "Media/AVError.h"
#include "Media/AVMutableComposition.h"
#include "Media/AVURLAsset.h"
#include "Media/KVMediaInput.h"
#include "Media/KVMovieWriter.h"

extern "C" {
#include <libavutil/frame.h>
}

OBJC_REGISTER(AVAssetExportSession);

namespace {

struct Piece {
    std::string location;
    double start = 0, length = 0;  // in the source movie
};

// The largest picture a preset writes (0: the source's size).
CGSize presetBox(const std::string& preset) {
    if (preset == AVAssetExportPreset640x480) return CGSizeMake(640, 480);
    if (preset == AVAssetExportPreset960x540) return CGSizeMake(960, 540);
    if (preset == AVAssetExportPreset1280x720) return CGSizeMake(1280, 720);
    if (preset == AVAssetExportPresetLowQuality) return CGSizeMake(320, 320);
    if (preset == AVAssetExportPresetMediumQuality) return CGSizeMake(640, 640);
    // Passthrough, highest quality and unknown names end here and keep the size.
    return CGSizeZero;
}

}  // namespace

std::shared_ptr<AVAssetExportSession> AVAssetExportSession::exportSessionWithAsset(
    const std::shared_ptr<AVAsset>& asset, const std::string& presetName) {
    if (!asset) return nullptr;
    return std::make_shared<AVAssetExportSession>(asset, presetName);
}

AVAssetExportSession::AVAssetExportSession(std::shared_ptr<AVAsset> asset, std::string presetName)
    : asset_(std::move(asset)), preset_(std::move(presetName)) {}

void AVAssetExportSession::exportAsynchronouslyWithCompletionHandler(std::function<void()> handler) {
    // Keeps the session alive until the handler has returned, even if the caller drops it; this
    // needs a session already owned by a shared_ptr.
    auto self = std::static_pointer_cast<AVAssetExportSession>(shared_from_this());
    status_ = AVAssetExportSessionStatus::Waiting;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT), [self, handler] {
        self->run();
        if (handler) handler();
    });
}

void AVAssetExportSession::run() {
    status_ = AVAssetExportSessionStatus::Exporting;
    // The error is stored before the status, so whoever sees Failed finds the error in place.
    const auto fail = [this](long code, const std::string& reason) {
        error_ = KVMediaError(code, reason);
        NSLog("Media: export failed: %s", reason.c_str());
        status_ = AVAssetExportSessionStatus::Failed;
    };
    if (!outputURL_ || !outputURL_->isFileURL()) return fail(AVErrorExportFailed, "no output file");
    if (fileType_ != AVFileTypeMPEG4 && fileType_ != AVFileTypeQuickTimeMovie)
        return fail(AVErrorExportFailed, "unsupported output file type " + fileType_);

    // The clips, in the asset's timeline.
    std::vector<Piece> pieces;
    if (auto composition = std::dynamic_pointer_cast<AVMutableComposition>(asset_)) {
        for (const auto& s : composition->kvSegments())
            pieces.push_back({s.asset->kvLocation(), CMTimeGetSeconds(s.sourceRange.start),
                              CMTimeGetSeconds(s.sourceRange.duration)});
    } else if (auto movie = std::dynamic_pointer_cast<AVURLAsset>(asset_)) {
        NSErrorPtr error;
        const auto duration = movie->loadDuration(&error);
        if (!duration) return fail(AVErrorFileFormatNotRecognized, error ? error->localizedDescription() : "no movie");
        pieces.push_back({movie->kvLocation(), 0, *duration});
    }
    if (pieces.empty()) return fail(AVErrorExportFailed, "nothing to export");
    // The time range cuts the timeline.
    if (CMTIMERANGE_IS_VALID(timeRange_)) {
        const double from = std::max(0.0, CMTimeGetSeconds(timeRange_.start));
        const double to = from + CMTimeGetSeconds(timeRange_.duration);
        std::vector<Piece> cut;
        double at = 0;
        for (const auto& p : pieces) {
            // The overlap of this piece with the range, in timeline seconds. Pieces of 4 and 6
            // seconds cut to the range from 3 to 8 give the last second of the first and the first
            // 4 seconds of the second. Overlaps of half a millisecond or less are dropped.
            const double a = std::max(at, from), b = std::min(at + p.length, to);
            if (b - a > 0.0005) cut.push_back({p.location, p.start + (a - at), b - a});
            at += p.length;
        }
        pieces = std::move(cut);
        if (pieces.empty()) return fail(AVErrorExportFailed, "the time range holds nothing of the asset");
    }

    std::string reason;
    auto first = KVMediaInput::open(pieces.front().location, false, &reason);
    if (!first) return fail(AVErrorFileFormatNotRecognized, reason);
    const auto& video = first->video();
    // A quarter turn swaps the sides: a stored 1920x1080 at 90 degrees counts as 1080x1920.
    const bool turned = video.rotation == 90 || video.rotation == 270;
    double width = turned ? video.height : video.width, height = turned ? video.width : video.height;
    const CGSize render = videoComposition_ ? videoComposition_->renderSize() : CGSizeZero;
    if (render.width >= 2 && render.height >= 2 && render.width <= kKVMaxVideoSide &&
        render.height <= kKVMaxVideoSide) {
        width = render.width;
        height = render.height;
    }
    const CGSize box = presetBox(preset_);
    if (box.width > 0) {
        // Fit the box in the picture's own orientation.
        const double bw = width >= height ? std::max(box.width, box.height) : std::min(box.width, box.height);
        const double bh = width >= height ? std::min(box.width, box.height) : std::max(box.width, box.height);
        // The 1.0 keeps small pictures from being enlarged. An upright 1080x1920 with the 1280x720
        // preset gets a box of 720x1280 and a scale of 2/3.
        const double scale = std::min({1.0, bw / width, bh / height});
        width *= scale;
        height *= scale;
    }
    double rate = video.frameRate > 0 ? video.frameRate : 30;
    if (videoComposition_ && CMTIME_IS_NUMERIC(videoComposition_->frameDuration()) &&
        CMTimeGetSeconds(videoComposition_->frameDuration()) > 0)
        rate = 1.0 / CMTimeGetSeconds(videoComposition_->frameDuration());
    const int fps = std::clamp(static_cast<int>(std::lround(rate)), 1, 60);
    first.reset();

    const std::string path = outputURL_->path();
    auto writer = KVMovieWriter::create(path, static_cast<int>(std::lround(width)),
                                        static_cast<int>(std::lround(height)), fps, &reason);
    if (!writer) {
        // A taken path is told from other failures only by this text, so it must match the
        // writer's wording for the caller to get AVErrorFileAlreadyExists.
        return fail(reason == "the output file exists" ? AVErrorFileAlreadyExists : AVErrorExportFailed, reason);
    }
    double total = 0;
    for (const auto& p : pieces) total += p.length;
    double outStart = 0;
    AVFrame* frame = av_frame_alloc();
    bool ok = true;
    for (const auto& p : pieces) {
        auto input = KVMediaInput::open(p.location, true, &reason);
        if (!input) {
            ok = false;
            break;
        }
        input->seek(p.start);
        // Frame numbers come from the running total, so rounding does not add up over the pieces.
        // At 30 fps two pieces of 1.01 seconds get frames 0 to 29 and 30 to 60, 61 in all, where
        // rounding each alone would give 60.
        const auto firstFrame = static_cast<int64_t>(std::llround(outStart * fps));
        const auto endFrame = static_cast<int64_t>(std::llround((outStart + p.length) * fps));
        // held is the picture to write now, pending the one read ahead whose time has not come
        // yet. Both start empty for each piece, so no picture carries over from the previous clip.
        CGImageRef held, pending;
        double pendingTime = -1;
        bool ended = false;
        for (int64_t k = firstFrame; k < endFrame && ok; ++k) {
            if (cancelled_) break;
            // Output time turned into source time: at 30 fps, with k 45, outStart 1 and p.start 2,
            // it is 2.5 plus half a millisecond, so a frame stamped a hair late still counts.
            const double wanted = p.start + (static_cast<double>(k) / fps - outStart) + 0.0005;
            // Take source frames up to the one that covers `wanted`.
            while (!ended && (!held || (pending ? pendingTime <= wanted : true))) {
                if (pending) {
                    held = std::move(pending);
                    pending = nullptr;
                    continue;
                }
                const int rc = input->nextFrame(frame, &reason);
                if (rc < 0) {
                    ok = false;
                    break;
                }
                if (rc == 0) {
                    // Once the source has run out, the last held picture is repeated until the
                    // piece is full.
                    ended = true;
                    break;
                }
                const double t = input->seconds(frame);
                CGImageRef image = input->image(frame, true);
                av_frame_unref(frame);
                // The first picture is taken even when it lies after the wanted time, so a piece
                // whose frames start late does not fail.
                if (!held || t <= wanted) {
                    held = image;
                } else {
                    pending = image;
                    pendingTime = t;
                    break;
                }
            }
            if (!ok) break;
            if (!held) {
                reason = "no frames in the range";
                ok = false;
                break;
            }
            if (!writer->addFrame(held, &reason)) ok = false;
            // Capped because rounding can write slightly more than total: 61 frames at 30 fps are
            // 2.033 seconds of 2.02.
            progress_ = static_cast<float>(std::min(1.0, (static_cast<double>(k + 1) / fps) / total));
        }
        outStart += p.length;
        if (!ok || cancelled_) break;
    }
    av_frame_free(&frame);
    // Tested before ok, so a cancel wins over a failure and also counts when it comes just after
    // the last frame.
    if (cancelled_) {
        writer.reset();  // removes the unfinished file
        error_ = KVMediaError(AVErrorOperationCancelled, "the export was cancelled");
        status_ = AVAssetExportSessionStatus::Cancelled;
        return;
    }
    if (!ok || !writer->finish(&reason)) {
        // The writer goes first, so that the unfinished file is gone before the status turns to
        // Failed.
        writer.reset();
        return fail(AVErrorExportFailed, reason);
    }
    progress_ = 1;
    status_ = AVAssetExportSessionStatus::Completed;
}
