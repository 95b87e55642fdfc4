// The one object through which a capture screen talks to the camera. It owns
// a capture session set up for still photos or for video, does all session
// work on its serial queue ("com.tarvelle.brisval.mediacaptureagent"), and
// records video as a list of clip files that can be paused, resumed,
// removed from the end and merged into one MPEG-4 file
// (JQVideoClipsMergeAgent). Photos come back as the camera's JPEG bytes and
// the image decoded from them.
//
// Threads: set-up, start, stop, torch, flash and camera switch run on the
// session queue, and the observable keys "currentTorchMode",
// "currentFlashMode" and "currentCameraDevice" change there (observers move
// to the main queue themselves); the set-up's choice of the back camera
// notifies nobody. Recording operations, the clip list and
// totalRecordingDuration belong to the main thread; recording handlers run
// on the main queue. Photo and merge handlers run where the platform and
// the merge agent report.
//
// Faults this agent mends: a new clip is not started while the previous
// one's end has not yet been reported (its late report would otherwise land
// on the new clip, with the new clip's length); a clip whose remaining limit
// is zero or less is not started (the platform would take it as no limit)
// and its handler hears AVErrorMaximumDurationReached at once; and a clip
// file name already taken (two clips in one millisecond) moves on to the
// next free millisecond, so a clip never overwrites or deletes another's file.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "JQUI/Capture/JQMediaCaptureConfiguration.h"
#include "JQUI/Capture/JQVideoClipsInfo.h"
#include "Media/AVCaptureDevice.h"
#include "Media/AVCaptureMovieFileOutput.h"
#include "Media/AVCaptureSession.h"
#include "Media/AVCaptureStillImageOutput.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIImage.h"

inline const char* const JQMediaCaptureAgentErrorDomain = "com.tarvelle.brisval.mediacaptureagent";
enum : long {
    JQMediaCaptureErrorAddVideoInput = 101,
    JQMediaCaptureErrorAddAudioInput = 102,
    JQMediaCaptureErrorAddMovieFileOutput = 103,
    JQMediaCaptureErrorAddImageOutput = 104,
    JQMediaCaptureErrorPhotoConnection = 106,
};

class JQMediaCaptureAgent : public NSObject, public AVCaptureFileOutputRecordingDelegate {
    OBJC_CLASS(JQMediaCaptureAgent, NSObject)
public:
    using ClipHandler = JQVideoClipsInfo::Handler;
    using FileHandler = std::function<void(const std::shared_ptr<NSURL>& fileURL, const NSErrorPtr& error)>;
    using PhotoHandler = std::function<void(const std::shared_ptr<UIImage>& image, const std::optional<NSData>& jpeg,
                                            const NSErrorPtr& error)>;

    // initWithConfiguration:
    explicit JQMediaCaptureAgent(std::shared_ptr<JQMediaCaptureConfiguration> configuration);
    ~JQMediaCaptureAgent() override;

    const std::shared_ptr<JQMediaCaptureConfiguration>& captureConfig() const { return captureConfig_; }
    const std::shared_ptr<AVCaptureSession>& captureSession() const { return captureSession_; }
    unsigned long currentCameraType() const { return currentCameraType_; }
    long currentTorchMode() const { return currentTorchMode_; }
    long currentFlashMode() const { return currentFlashMode_; }
    std::shared_ptr<AVCaptureDevice> currentCameraDevice() const;
    // Video agents only (empty for photo agents).
    const std::vector<std::shared_ptr<JQVideoClipsInfo>>& videoClipInfoArray() const { return videoClipInfoArray_; }
    const std::shared_ptr<JQVideoClipsInfo>& currentRecordingClipInfo() const { return currentRecordingClipInfo_; }
    const std::shared_ptr<AVCaptureDevice>& backCameraDevice() const { return backCameraDevice_; }
    const std::shared_ptr<AVCaptureDevice>& frontCameraDevice() const { return frontCameraDevice_; }
    const std::shared_ptr<AVCaptureDevice>& microphoneDevice() const { return microphoneDevice_; }
    const std::shared_ptr<AVCaptureDeviceInput>& videoInput() const { return videoInput_; }
    const std::shared_ptr<AVCaptureMovieFileOutput>& movieFileOutput() const { return movieFileOutput_; }
    const std::shared_ptr<AVCaptureStillImageOutput>& imageOutput() const { return imageOutput_; }
    const dispatch_queue_t& sessionQueue() const { return sessionQueue_; }

    void runSessionAsynchronously();
    void stopRunningSessionWithCompletionBlock(std::function<void()> block);
    void resumeRunningSessionWithCompletionBlock(std::function<void()> block);
    void switchOnTorch() { setTorchMode(1); }
    void switchOffTorch() { setTorchMode(0); }
    void enableFlash() { setFlashMode(1); }
    void disableFlash() { setFlashMode(0); }
    void setTorchMode(long mode);
    void setFlashMode(long mode);
    // Nonzero: the back camera; 0: the front camera.
    void switchCamera(unsigned long cameraType);

    CMTime totalRecordingDuration() const;
    void startRecordingWithRecordingDidEndHandler(ClipHandler handler);
    void pauseRecordingWithCompletionHandler(ClipHandler handler);
    void deleteLastVideoClip();
    void finishRecordingWithCompletionHandler(FileHandler handler);
    void mergeVideoClipsToFileWithCompletionHandler(FileHandler handler);
    void capturePhotoWithCompletionHandler(PhotoHandler handler);

    std::string constructCurrentTemporaryFileName() const;
    std::string constructExportVideoFileName() const;
    void cleanTemporaryVideoClips();

    void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(
        AVCaptureFileOutput& output, const std::shared_ptr<NSURL>& fileURL,
        const std::vector<std::shared_ptr<AVCaptureConnection>>& connections, const NSErrorPtr& error) override;

private:
    void configureAndStartSession();
    NSErrorPtr addInputWithError();
    NSErrorPtr addOutputWithError();
    void applyTorchMode(long mode);
    void applyFlashMode(long mode);
    void setCurrentTorchMode(long mode);
    void setCurrentFlashMode(long mode);
    void setCurrentCameraDevice(std::shared_ptr<AVCaptureDevice> device);

    std::shared_ptr<JQMediaCaptureConfiguration> captureConfig_;
    std::shared_ptr<AVCaptureSession> captureSession_;
    // Written on the session queue, read anywhere.
    std::atomic<unsigned long> currentCameraType_{0};
    std::atomic<long> currentTorchMode_{0};
    std::atomic<long> currentFlashMode_{0};
    mutable std::mutex cameraMutex_;
    std::shared_ptr<AVCaptureDevice> currentCameraDevice_;
    std::vector<std::shared_ptr<JQVideoClipsInfo>> videoClipInfoArray_;
    std::shared_ptr<AVCaptureDevice> backCameraDevice_, frontCameraDevice_, microphoneDevice_;
    std::shared_ptr<AVCaptureDeviceInput> videoInput_;
    std::shared_ptr<AVCaptureMovieFileOutput> movieFileOutput_;
    std::shared_ptr<AVCaptureStillImageOutput> imageOutput_;
    std::shared_ptr<JQVideoClipsInfo> currentRecordingClipInfo_;
    dispatch_queue_t sessionQueue_;
    // The clip whose recording has been stopped or has ended by itself but
    // whose end the output has not reported yet (main thread).
    std::shared_ptr<JQVideoClipsInfo> finishingClip_;
};
