/*
 * Records camera frames to a movie file, but encodes them only once the recording has ended.
 * Starting notes the clock time, the first frame index and a snapshot of the setup; stopping,
 * reaching the limit or losing the session all lead to finish(), which works out the length and
 * queues the writing. State shared between threads is under mutex_, and a generation number ties
 * each end request to its own recording. Delegate calls are made on one queue shared by all
 * outputs.
 */
#include "Media/AVCaptureMovieFileOutput.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "Foundation/NSLog.h"
#include "Media/AVError.h"
#include "Media/KVCameraFrames.h"
#include "Media/KVMovieWriter.h"

OBJC_REGISTER(AVCaptureFileOutput);
OBJC_REGISTER(AVCaptureMovieFileOutput);

// What one recording needs until its file is written, copied at the start so that later changes to
// the output, or a following recording, do not affect it.
struct AVCaptureFileOutput::Recording {
    std::shared_ptr<NSURL> url;
    std::shared_ptr<AVCaptureFileOutputRecordingDelegate> delegate;
    std::vector<std::shared_ptr<AVCaptureConnection>> connections;
    AVCaptureDevicePosition position = AVCaptureDevicePosition::Back;
    int64_t firstFrame = 0;
    CGSize size{};
};

namespace {

// Encoding and the delegate's calls happen here, in recording order.
const dispatch_queue_t& recordingQueue() {
    static const dispatch_queue_t queue = dispatch_queue_create("kv.media.capture.movie");
    return queue;
}

NSErrorPtr recordingError(long code, const std::string& reason, bool fileComplete) {
    UserInfo info;
    info[NSLocalizedDescriptionKey] = reason;
    // Lets a delegate tell an early end with a usable movie from a failure, although both arrive
    // as errors.
    if (fileComplete) info[AVErrorRecordingSuccessfullyFinishedKey] = true;
    return NSError::errorWithDomain(AVFoundationErrorDomain, code, info);
}

// Writes `frames` camera frames from `first` on; empty reason on success.
std::string writeMovie(const std::string& path, AVCaptureDevicePosition position, int64_t first, int64_t frames,
                       CGSize size) {
    std::string reason;
    auto writer = KVMovieWriter::create(path, static_cast<int>(size.width), static_cast<int>(size.height),
                                        KVCameraFramesPerSecond, &reason);
    if (!writer) return reason.empty() ? "cannot create the movie file" : reason;
    // Frames are regenerated from their index: first 100 and frames 3 write 100, 101 and 102. The
    // first failure gives up without finishing the file.
    for (int64_t k = 0; k < frames; ++k)
        if (!writer->addFrame(KVCameraFrame(position, first + k, size), &reason)) return reason;
    if (!writer->finish(&reason)) return reason;
    return {};
}

}  // namespace

bool AVCaptureFileOutput::isRecording() const {
    std::lock_guard lk(mutex_);
    return recording_;
}

CMTime AVCaptureFileOutput::recordedDuration() const {
    std::lock_guard lk(mutex_);
    // The stored length serves between recordings; a running one is measured live. The cap hides a
    // late timer: with a 10 s limit, 10.2 s elapsed reports 10 s.
    double seconds = recorded_;
    if (recording_) {
        seconds = std::max(0.0, KVClock::monotonicNow() - startedAt_);
        if (CMTIME_IS_NUMERIC(maxDuration_) && CMTimeGetSeconds(maxDuration_) > 0)
            seconds = std::min(seconds, CMTimeGetSeconds(maxDuration_));
    }
    return CMTimeMakeWithSeconds(seconds, 600);
}

std::shared_ptr<NSURL> AVCaptureFileOutput::outputFileURL() const {
    std::lock_guard lk(mutex_);
    return url_;
}

CMTime AVCaptureFileOutput::maxRecordedDuration() const {
    std::lock_guard lk(mutex_);
    return maxDuration_;
}

void AVCaptureFileOutput::setMaxRecordedDuration(CMTime duration) {
    std::lock_guard lk(mutex_);
    maxDuration_ = duration;
}

void AVCaptureFileOutput::startRecordingToOutputFileURLRecordingDelegate(
    const std::shared_ptr<NSURL>& url, const std::shared_ptr<AVCaptureFileOutputRecordingDelegate>& delegate) {
    auto self = std::static_pointer_cast<AVCaptureFileOutput>(shared_from_this());
    // A refused start reaches the delegate as a finish call with no start call before it and with
    // no connections. It is queued, so the delegate is not called from inside the start method.
    auto refuse = [&](long code, const std::string& reason) {
        NSLog("Media: recording refused: %s", reason.c_str());
        if (!delegate) return;
        dispatch_async(recordingQueue(), [self, url, delegate, error = recordingError(code, reason, false)] {
            delegate->captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(*self, url, {}, error);
        });
    };
    if (!url || !url->isFileURL()) return refuse(AVErrorExportFailed, "no output file");
    auto session = kvSession();
    auto camera = session ? session->kvCamera() : nullptr;
    if (!session || !session->isRunning() || !camera)
        return refuse(AVErrorSessionNotRunning, "the capture session is not running with a camera");
    auto recording = std::make_shared<Recording>();
    recording->url = url;
    recording->delegate = delegate;
    recording->connections = connections();
    recording->position = camera->position();
    recording->size = KVCameraFrameSize(session->sessionPreset());
    uint64_t generation = 0;
    CMTime limit;
    {
        // The check and the change of state share one lock, so two simultaneous starts cannot both
        // succeed.
        std::lock_guard lk(mutex_);
        if (recording_) {
            // The running recording goes on; this request fails alone.
            recording.reset();
        } else {
            recording_ = true;
            startedAt_ = KVClock::monotonicNow();
            recorded_ = 0;
            url_ = url;
            // Taken from the same instant as startedAt_, so the first frame written matches the
            // measured start.
            recording->firstFrame = session->kvFrameIndexAt(startedAt_);
            current_ = recording;
            generation = ++generation_;
            limit = maxDuration_;
        }
    }
    if (!recording) return refuse(AVErrorUnknown, "a recording is already in progress");
    if (delegate) {
        dispatch_async(recordingQueue(), [self, recording] {
            recording->delegate->captureOutputDidStartRecordingToOutputFileAtURLFromConnections(
                *self, recording->url, recording->connections);
        });
    }
    // A zero, negative or non-numeric limit means no timer.
    if (CMTIME_IS_NUMERIC(limit) && CMTimeGetSeconds(limit) > 0) {
        // The weak pointer keeps a waiting timer from holding the output alive. The generation
        // makes an old timer harmless: if recording 1 stops early and recording 2 is running,
        // finish() sees 1 against 2 and returns.
        std::weak_ptr<AVCaptureFileOutput> weakSelf = self;
        const auto nanos = static_cast<int64_t>(std::llround(CMTimeGetSeconds(limit) * NSEC_PER_SEC));
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, nanos), recordingQueue(), [weakSelf, generation] {
            if (auto output = weakSelf.lock()) output->finish(generation, AVErrorMaximumDurationReached);
        });
    }
}

void AVCaptureFileOutput::stopRecording() {
    uint64_t generation;
    {
        std::lock_guard lk(mutex_);
        if (!recording_) return;
        // Read under the lock, which is then dropped because finish() takes the same mutex. Should
        // the recording end in between, the generation check there rejects this call.
        generation = generation_;
    }
    finish(generation, 0);
}

void AVCaptureFileOutput::kvSessionDidStop() {
    uint64_t generation;
    {
        std::lock_guard lk(mutex_);
        if (!recording_) return;
        generation = generation_;
    }
    // Unlike stopRecording(), passes a code, so the movie is still written but the delegate also
    // gets an error marked as successfully finished.
    finish(generation, AVErrorSessionWasInterrupted);
}

void AVCaptureFileOutput::finish(uint64_t generation, long code) {
    std::shared_ptr<Recording> recording;
    double seconds;
    {
        std::lock_guard lk(mutex_);
        // The first caller to get here clears recording_, so a stop and a timer that coincide
        // produce one file and one finish call.
        if (!recording_ || generation != generation_) return;
        seconds = std::max(0.0, KVClock::monotonicNow() - startedAt_);
        if (CMTIME_IS_NUMERIC(maxDuration_) && CMTimeGetSeconds(maxDuration_) > 0)
            seconds = std::min(seconds, CMTimeGetSeconds(maxDuration_));
        recorded_ = seconds;
        // From here isRecording() is false and a new recording may start, although the file is not
        // written yet; the delegate's finish call marks that point.
        recording_ = false;
        recording = std::move(current_);
    }
    auto self = std::static_pointer_cast<AVCaptureFileOutput>(shared_from_this());
    dispatch_async(recordingQueue(), [self, recording, seconds, code] {
        // At least one frame is written, even for an immediate stop. At a rate of 30, for example,
        // 2.5 s would give 75 frames.
        const auto frames = std::max<int64_t>(1, std::llround(seconds * KVCameraFramesPerSecond));
        const std::string path = recording->url->path();
        NSErrorPtr error;
        std::error_code ec;
        // Checked when writing rather than at the start. An existing file is left untouched, and
        // this error takes precedence over the reason the recording ended.
        if (std::filesystem::exists(path, ec)) {
            error = recordingError(AVErrorFileAlreadyExists, "the output file exists", false);
        } else if (auto reason = writeMovie(path, recording->position, recording->firstFrame, frames, recording->size);
                   !reason.empty()) {
            NSLog("Media: recording failed: %s", reason.c_str());
            error = recordingError(AVErrorUnknown, reason, false);
        } else if (code == AVErrorMaximumDurationReached) {
            error = recordingError(code, "the maximum duration was reached", true);
        } else if (code == AVErrorSessionWasInterrupted) {
            error = recordingError(code, "the capture session stopped", true);
        }
        // Uses the delegate and connections saved at the start, even if another recording has
        // begun since.
        if (recording->delegate)
            recording->delegate->captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(
                *self, recording->url, recording->connections, error);
    });
}
