// Records the session's camera into a movie file: from startRecording until
// stopRecording, the maximum recorded duration, or the session's stop. The
// frames the camera showed in that time (KVCameraFrames.h) are encoded as an
// MP4 movie (KVMovieWriter.h) on the output's own queue once the recording
// ends; then the delegate hears of the finished file on that queue. The
// recorded duration counts on KVClock while recording and keeps the
// recording's length afterwards, until the next recording starts. No sound
// is recorded. An existing file at the URL fails the recording
// (AVErrorFileAlreadyExists) and is left alone.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Media/AVCaptureSession.h"
#include "Media/CMTime.h"

class AVCaptureFileOutput;

class AVCaptureFileOutputRecordingDelegate {
public:
    virtual ~AVCaptureFileOutputRecordingDelegate() = default;
    // Optional: the recording has begun.
    virtual void captureOutputDidStartRecordingToOutputFileAtURLFromConnections(
        AVCaptureFileOutput& output, const std::shared_ptr<NSURL>& fileURL,
        const std::vector<std::shared_ptr<AVCaptureConnection>>& connections) {}
    // The recording ended. `error` is set for a failure, and also when the
    // file is complete but the recording ended by itself (the user info's
    // AVErrorRecordingSuccessfullyFinishedKey is true then).
    virtual void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(
        AVCaptureFileOutput& output, const std::shared_ptr<NSURL>& fileURL,
        const std::vector<std::shared_ptr<AVCaptureConnection>>& connections, const NSErrorPtr& error) = 0;
};

class AVCaptureFileOutput : public AVCaptureOutput {
    OBJC_CLASS(AVCaptureFileOutput, AVCaptureOutput)
public:
    bool isRecording() const;
    CMTime recordedDuration() const;
    std::shared_ptr<NSURL> outputFileURL() const;
    // Invalid (the default) or zero: no limit.
    CMTime maxRecordedDuration() const;
    void setMaxRecordedDuration(CMTime duration);

    // Starts a recording into the file URL; the delegate is held until it
    // has been told of the end. Starting while recording, or without a
    // running session with a camera, reports a failure to the delegate.
    void startRecordingToOutputFileURLRecordingDelegate(
        const std::shared_ptr<NSURL>& url, const std::shared_ptr<AVCaptureFileOutputRecordingDelegate>& delegate);
    void stopRecording();

protected:
    void kvSessionDidStop() override;

private:
    struct Recording;
    void finish(uint64_t generation, long code);
    mutable std::mutex mutex_;
    bool recording_ = false;
    double startedAt_ = 0, recorded_ = 0;
    CMTime maxDuration_ = kCMTimeInvalid;
    std::shared_ptr<NSURL> url_;
    uint64_t generation_ = 0;
    std::shared_ptr<Recording> current_;
};

class AVCaptureMovieFileOutput : public AVCaptureFileOutput {
    OBJC_CLASS(AVCaptureMovieFileOutput, AVCaptureFileOutput)
};
