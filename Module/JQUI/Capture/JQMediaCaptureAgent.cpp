/*
 * Builds a capture session, then turns it into clip files, a merged movie or still photos.
 * runSessionAsynchronously has to come first, because the devices, inputs and outputs are created
 * there; without them recording returns at once and a photo request gets an error. A recording
 * adds a clip to the list, the output later reports its end, and that report is moved to the main
 * queue, where it fills in the clip's length and calls the stored handler. The clip list then
 * feeds the duration limit of the next recording, the merge and the clean-up.
 */
#include "JQUI/Capture/JQMediaCaptureAgent.h"

#include <cmath>

#include "Dispatch/KVClock.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"
#include "JQLog/JQLog.h"
#include "JQUI/Capture/JQCaptureSupport.h"
#include "JQUI/Capture/JQVideoClipsMergeAgent.h"
#include "JQUI/Media/AVCaptureDevice+JQDevices.h"
#include "Media/AVError.h"

OBJC_REGISTER(JQMediaCaptureAgent);

namespace {

NSErrorPtr agentError(long code, const char* text) {
    UserInfo info;
    info[NSLocalizedDescriptionKey] = std::string(text);
    return NSError::errorWithDomain(JQMediaCaptureAgentErrorDomain, code, info);
}

// Tells a recording that ended by itself with a usable file from a failed one. The platform
// reports reaching the duration limit as an error although the file is complete, and it marks
// other complete files with a true AVErrorRecordingSuccessfullyFinishedKey. A null error gives
// false, since that is an ordinary stop.
bool errorEndsRecording(const NSErrorPtr& error) {
    if (!error) return false;
    if (error->code == AVErrorMaximumDurationReached) return true;
    auto it = error->userInfo.find(AVErrorRecordingSuccessfullyFinishedKey);
    if (it == error->userInfo.end()) return false;
    const bool* finished = std::any_cast<bool>(&it->second);
    return finished && *finished;
}

// Gives "()" for an empty list; otherwise each clip stands on its own indented line, separated by
// commas.
std::string describeClips(const std::vector<std::shared_ptr<JQVideoClipsInfo>>& clips) {
    std::string out = "(";
    for (size_t i = 0; i < clips.size(); ++i) out += (i ? ",\n    " : "\n    ") + clips[i]->description();
    return out + (clips.empty() ? ")" : "\n)");
}

}  // namespace

// The error domain string doubles as the label of the session queue. No device is touched yet.
JQMediaCaptureAgent::JQMediaCaptureAgent(std::shared_ptr<JQMediaCaptureConfiguration> configuration)
    : captureConfig_(std::move(configuration)),
      captureSession_(AVCaptureSession::session()),
      sessionQueue_(dispatch_queue_create(JQMediaCaptureAgentErrorDomain)) {}

// Stops the session directly, on whichever thread lets go of the last reference, since a block on
// the session queue could no longer lock a weak reference to this object. The file removal started
// here copies paths and does not need the agent to live on.
JQMediaCaptureAgent::~JQMediaCaptureAgent() {
    if (captureSession_->isRunning()) captureSession_->stopRunning();
    cleanTemporaryVideoClips();
    JQLogInfo("Media capture: %s:%s: dealloced.", className().c_str(), "dealloc");
}

std::shared_ptr<AVCaptureDevice> JQMediaCaptureAgent::currentCameraDevice() const {
    std::lock_guard lk(cameraMutex_);
    return currentCameraDevice_;
}

// MARK: - Session

void JQMediaCaptureAgent::runSessionAsynchronously() {
    // The weak reference lets the agent go away before the block runs; the set-up is then skipped.
    std::weak_ptr<JQMediaCaptureAgent> weakSelf = self_as<JQMediaCaptureAgent>();
    dispatch_async(sessionQueue_, [weakSelf] {
        if (auto self = weakSelf.lock()) self->configureAndStartSession();
    });
}

// Runs on the session queue. A failed input or output is logged and the set-up goes on, so the
// session may start with a part missing.
void JQMediaCaptureAgent::configureAndStartSession() {
    const bool video = captureConfig_ && captureConfig_->captureType() == 1;
    if (captureConfig_) captureSession_->setSessionPreset(captureConfig_->captureSessionPreset());
    backCameraDevice_ = jq_backCameraDevice();
    frontCameraDevice_ = jq_frontCameraDevice();
    if (video) microphoneDevice_ = jq_microphoneDevice();

    if (auto error = addInputWithError())
        JQLogError("Media capture: %s:%s: add input error: %s", className().c_str(), "configureAndStartSession",
                   JQCaptureErrorDescription(error).c_str());
    if (auto error = addOutputWithError())
        JQLogError("Media capture: %s:%s: add output error: %s", className().c_str(), "configureAndStartSession",
                   JQCaptureErrorDescription(error).c_str());

    // Assigned directly: the set-up's choice is no change to observers.
    {
        std::lock_guard lk(cameraMutex_);
        currentCameraDevice_ = backCameraDevice_;
    }
    currentCameraType_ = 1;
    // Both calls queue their work on the session queue this method is occupying, so torch and
    // flash are switched off after startRunning has returned.
    switchOffTorch();
    disableFlash();
    captureSession_->startRunning();
}

// The video input goes in first and stays in the session if the audio part then fails. A null
// result means success; for photos the method is done after the camera.
NSErrorPtr JQMediaCaptureAgent::addInputWithError() {
    NSErrorPtr error;
    videoInput_ = AVCaptureDeviceInput::deviceInputWithDevice(backCameraDevice_, &error);
    if (!videoInput_) return error;
    if (!captureSession_->canAddInput(videoInput_))
        return agentError(JQMediaCaptureErrorAddVideoInput, "Add video input error.");
    captureSession_->addInput(videoInput_);
    if (!captureConfig_ || captureConfig_->captureType() != 1) return nullptr;
    auto audioInput = AVCaptureDeviceInput::deviceInputWithDevice(microphoneDevice_, &error);
    if (!audioInput) return error;
    if (!captureSession_->canAddInput(audioInput))
        return agentError(JQMediaCaptureErrorAddAudioInput, "Add audio input error.");
    captureSession_->addInput(audioInput);
    return nullptr;
}

NSErrorPtr JQMediaCaptureAgent::addOutputWithError() {
    // Without a configuration the agent is set up for photos. A type other than 0 or 1 adds no
    // output and reports no error.
    const unsigned long type = captureConfig_ ? captureConfig_->captureType() : 0;
    if (type == 0) {
        imageOutput_ = std::make_shared<AVCaptureStillImageOutput>();
        if (!captureSession_->canAddOutput(imageOutput_))
            return agentError(JQMediaCaptureErrorAddImageOutput, "Add movie image output error.");
        captureSession_->addOutput(imageOutput_);
    } else if (type == 1) {
        movieFileOutput_ = std::make_shared<AVCaptureMovieFileOutput>();
        if (!captureSession_->canAddOutput(movieFileOutput_))
            return agentError(JQMediaCaptureErrorAddMovieFileOutput, "Add movie file output error.");
        captureSession_->addOutput(movieFileOutput_);
    }
    return nullptr;
}

void JQMediaCaptureAgent::stopRunningSessionWithCompletionBlock(std::function<void()> block) {
    // When the session is not running the block is not called, so callers must not wait for it.
    // Otherwise it runs on the session queue, after the session has stopped.
    if (!captureSession_->isRunning()) return;
    auto session = captureSession_;
    dispatch_async(sessionQueue_, [session, block = std::move(block)] {
        session->stopRunning();
        if (block) block();
    });
}

void JQMediaCaptureAgent::resumeRunningSessionWithCompletionBlock(std::function<void()> block) {
    if (captureSession_->isRunning()) return;
    // The block holds the session rather than the agent, so the restart is carried out even if the
    // agent goes away meanwhile.
    auto session = captureSession_;
    dispatch_async(sessionQueue_, [session, block = std::move(block)] {
        session->startRunning();
        if (block) block();
    });
}

// MARK: - Torch, flash, camera

void JQMediaCaptureAgent::setTorchMode(long mode) {
    std::weak_ptr<JQMediaCaptureAgent> weakSelf = self_as<JQMediaCaptureAgent>();
    dispatch_async(sessionQueue_, [weakSelf, mode] {
        if (auto self = weakSelf.lock()) self->applyTorchMode(mode);
    });
}

void JQMediaCaptureAgent::setFlashMode(long mode) {
    std::weak_ptr<JQMediaCaptureAgent> weakSelf = self_as<JQMediaCaptureAgent>();
    dispatch_async(sessionQueue_, [weakSelf, mode] {
        if (auto self = weakSelf.lock()) self->applyFlashMode(mode);
    });
}

// Leaves currentTorchMode unchanged when there is no camera, no torch, no configuration lock or no
// support for the mode, so the key reflects what was really set on the device.
void JQMediaCaptureAgent::applyTorchMode(long mode) {
    auto device = currentCameraDevice();
    if (!device || !device->hasTorch()) return;
    if (!device->lockForConfiguration()) return;
    const auto torch = static_cast<AVCaptureTorchMode>(mode);
    if (device->isTorchModeSupported(torch)) {
        device->setTorchMode(torch);
        setCurrentTorchMode(mode);
    }
    device->unlockForConfiguration();
}

void JQMediaCaptureAgent::applyFlashMode(long mode) {
    auto device = currentCameraDevice();
    if (!device || !device->hasFlash()) return;
    // The platform requires this lock before a device setting is changed. Past this point the
    // method must reach unlockForConfiguration, so an unsupported mode skips the inner block
    // instead of returning.
    if (!device->lockForConfiguration()) return;
    const auto flash = static_cast<AVCaptureFlashMode>(mode);
    if (device->isFlashModeSupported(flash)) {
        device->setFlashMode(flash);
        setCurrentFlashMode(mode);
    }
    device->unlockForConfiguration();
}

void JQMediaCaptureAgent::setCurrentTorchMode(long mode) {
    // The exchange stores the new mode and fetches the old one in one step, so the pair handed to
    // observers belongs together.
    const long old = currentTorchMode_.exchange(mode);
    didChangeValueForKey("currentTorchMode", old, mode);
}

void JQMediaCaptureAgent::setCurrentFlashMode(long mode) {
    const long old = currentFlashMode_.exchange(mode);
    didChangeValueForKey("currentFlashMode", old, mode);
}

void JQMediaCaptureAgent::setCurrentCameraDevice(std::shared_ptr<AVCaptureDevice> device) {
    std::shared_ptr<AVCaptureDevice> old;
    {
        std::lock_guard lk(cameraMutex_);
        old = currentCameraDevice_;
        currentCameraDevice_ = device;
    }
    // Observers are told after the mutex is released: one that calls currentCameraDevice() from
    // its callback would otherwise lock the same non-recursive mutex again and hang.
    didChangeValueForKey("currentCameraDevice", old, device);
}

void JQMediaCaptureAgent::switchCamera(unsigned long cameraType) {
    std::weak_ptr<JQMediaCaptureAgent> weakSelf = self_as<JQMediaCaptureAgent>();
    dispatch_async(sessionQueue_, [weakSelf, cameraType] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto& session = self->captureSession_;
        // The exchange of inputs is grouped up to commitConfiguration, so the session applies it
        // as one change.
        session->beginConfiguration();
        auto camera = cameraType ? self->backCameraDevice_ : self->frontCameraDevice_;
        const auto inputs = session->inputs();
        // The old camera has to leave before canAddInput is asked, because a session may refuse a
        // second camera beside it.
        if (std::find(inputs.begin(), inputs.end(), self->videoInput_) != inputs.end())
            session->removeInput(self->videoInput_);
        NSErrorPtr error;
        self->videoInput_ = AVCaptureDeviceInput::deviceInputWithDevice(camera, &error);
        if (!self->videoInput_)
            JQLogError("Media capture: create video input error: %s", JQCaptureErrorDescription(error).c_str());
        if (self->videoInput_ && session->canAddInput(self->videoInput_))
            session->addInput(self->videoInput_);
        else
            JQLogError("Media capture: captureSession addInput error: %s", JQCaptureErrorDescription(error).c_str());
        session->commitConfiguration();
        self->currentCameraType_ = cameraType;
        self->setCurrentCameraDevice(camera);
        // Torch and flash belong to the device, so both keys are read afresh from the new camera;
        // without a camera they become 0.
        self->setCurrentTorchMode(camera ? static_cast<long>(camera->torchMode()) : 0);
        self->setCurrentFlashMode(camera ? static_cast<long>(camera->flashMode()) : 0);
    });
}

// MARK: - Recording

CMTime JQMediaCaptureAgent::totalRecordingDuration() const {
    CMTime total = kCMTimeZero;
    for (const auto& clip : videoClipInfoArray_) total = CMTimeAdd(total, clip->duration());
    if (movieFileOutput_ && movieFileOutput_->isRecording())
        total = CMTimeAdd(total, movieFileOutput_->recordedDuration());
    return total;
}

void JQMediaCaptureAgent::startRecordingWithRecordingDidEndHandler(ClipHandler handler) {
    if (!movieFileOutput_) {
        JQLogError("Media capture: %s:%s: no movie file output", className().c_str(),
                   "startRecordingWithRecordingDidEndHandler:");
        return;
    }
    // finishingClip_ is set at the start of a recording and cleared when its end is handled on the
    // main queue, so it also covers the gap in which the output has stopped but not yet reported.
    if (movieFileOutput_->isRecording() || finishingClip_) {
        JQLogInfo("Media capture: Recording...");
        return;
    }
    const CMTime max = captureConfig_->maxCapturededDuration();
    // The limit is shared by the clips in the list. With a maximum of 10 s and clips of 4 s and
    // 3.5 s, this one may last 2.5 s.
    const CMTime limit = videoClipInfoArray_.empty() ? max : CMTimeSubtract(max, totalRecordingDuration());
    // Written as a negated comparison so that a limit whose seconds are not a number is turned
    // away as well.
    if (!(CMTimeGetSeconds(limit) > 0)) {
        // Nothing left to record: the output would take a zero limit as none.
        JQLogInfo("Media capture: %s:%s: the maximum duration is used up", className().c_str(),
                  "startRecordingWithRecordingDidEndHandler:");
        if (handler) {
            UserInfo info;
            info[NSLocalizedDescriptionKey] = std::string("the maximum duration was reached");
            auto error = NSError::errorWithDomain(AVFoundationErrorDomain, AVErrorMaximumDurationReached, info);
            // Sent through the main queue even though the answer is known, so the handler does not
            // run inside the call that passed it. Its clip is null, as none was created.
            dispatch_async(dispatch_get_main_queue(), [handler, error] { handler(nullptr, error); });
        }
        return;
    }
    movieFileOutput_->setMaxRecordedDuration(limit);
    // The file name is chosen before the clip joins the list, because the name search compares
    // against the clips already there.
    auto clip = std::make_shared<JQVideoClipsInfo>(constructCurrentTemporaryFileName(), kCMTimeZero);
    currentRecordingClipInfo_ = clip;
    videoClipInfoArray_.push_back(clip);
    clip->setEndRecordHanlder(std::move(handler));
    // The clip, its handler and this marker must be in place before the output starts, since the
    // end report finds the clip through them.
    finishingClip_ = clip;
    JQLogInfo("Media capture: Start a new record, video is: %s, movieFileOutput.isRecording is: %d",
              clip->fileURL()->description().c_str(), movieFileOutput_->isRecording() ? 1 : 0);
    movieFileOutput_->startRecordingToOutputFileURLRecordingDelegate(
        clip->fileURL(), std::static_pointer_cast<AVCaptureFileOutputRecordingDelegate>(self_as<JQMediaCaptureAgent>()));
}

void JQMediaCaptureAgent::pauseRecordingWithCompletionHandler(ClipHandler handler) {
    // The handler is stored before the output is told to stop, so the report of that stop finds
    // it. It also decides the route there: a pause handler is preferred to the end handler unless
    // the recording ended by itself.
    if (currentRecordingClipInfo_) currentRecordingClipInfo_->setPauseRecordHanlder(std::move(handler));
    JQLogInfo("Media capture: Will pause recording, video is: %s, movieFileOutput.isRecording is: %d",
              currentRecordingClipInfo_ ? currentRecordingClipInfo_->fileURL()->description().c_str() : "(null)",
              movieFileOutput_ && movieFileOutput_->isRecording() ? 1 : 0);
    if (movieFileOutput_) movieFileOutput_->stopRecording();
}

// The stop is sorted into three outcomes on the main queue. Ended by itself, for instance at the
// duration limit: the end handler runs with a null error. Paused: the pause handler runs with the
// error as reported. Otherwise, for instance a failure nobody asked for: the end handler runs with
// the error.
void JQMediaCaptureAgent::captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(
    AVCaptureFileOutput& output, const std::shared_ptr<NSURL>& fileURL,
    const std::vector<std::shared_ptr<AVCaptureConnection>>&, const NSErrorPtr& error) {
    JQLogInfo("Media capture: Did finish recording video to file: %s, error is: %s, movieFileOutput.isRecording is: %d",
              fileURL ? fileURL->description().c_str() : "(null)", JQCaptureErrorDescription(error).c_str(),
              output.isRecording() ? 1 : 0);
    // Strong references keep the agent and the output alive until the main queue has run the
    // block, which still reads the recorded length from the output.
    auto self = self_as<JQMediaCaptureAgent>();
    auto movieOutput = std::static_pointer_cast<AVCaptureFileOutput>(output.shared_from_this());
    const bool ended = errorEndsRecording(error);
    dispatch_async(dispatch_get_main_queue(), [self, movieOutput, error, ended] {
        auto clip = self->finishingClip_ ? self->finishingClip_ : self->currentRecordingClipInfo_;
        // Cleared before the handlers run, so a handler may start the next clip straight away
        // without being turned back by the check in startRecordingWithRecordingDidEndHandler.
        self->finishingClip_.reset();
        if (!clip) return;
        if (ended) {
            // The length is set before the handler is called, so totalRecordingDuration already
            // includes this clip when the handler asks.
            clip->setDuration(movieOutput->recordedDuration());
            if (auto end = clip->endRecordHanlder()) end(clip, nullptr);
            return;
        }
        if (auto pause = clip->pauseRecordHanlder()) {
            clip->setDuration(movieOutput->recordedDuration());
            pause(clip, error);
        } else if (auto end = clip->endRecordHanlder()) {
            clip->setDuration(movieOutput->recordedDuration());
            end(clip, error);
        }
    });
}

// The clip leaves the list at once, so the total duration drops immediately, while its file is
// removed later on a low-priority queue. An empty list is left as it is.
void JQMediaCaptureAgent::deleteLastVideoClip() {
    if (videoClipInfoArray_.empty()) return;
    auto clip = videoClipInfoArray_.back();
    videoClipInfoArray_.pop_back();
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_LOW), [clip] {
        const std::string path = clip->fileURL()->path();
        auto fileManager = NSFileManager::defaultManager();
        // A file that is not there counts as already deleted and is not logged as an error.
        if (!fileManager->fileExistsAtPath(path)) return;
        NSErrorPtr error;
        if (!fileManager->removeItemAtPath(path, &error))
            JQLogError("Media capture: Error occured when delete video clip file: %s",
                       JQCaptureErrorDescription(error).c_str());
    });
}

void JQMediaCaptureAgent::finishRecordingWithCompletionHandler(FileHandler handler) {
    mergeVideoClipsToFileWithCompletionHandler([handler](const std::shared_ptr<NSURL>& url, const NSErrorPtr& error) {
        if (handler) handler(url, error);
    });
}

// Hands the clip files to a merge agent in list order, which is the order they were recorded in,
// along with the configuration's export preset and render size. The list and the clip files are
// left untouched, so more clips can be added and merged again.
void JQMediaCaptureAgent::mergeVideoClipsToFileWithCompletionHandler(FileHandler handler) {
    auto merge = std::make_shared<JQVideoClipsMergeAgent>();
    merge->setExportFileURL(NSURL::fileURLWithPath(constructExportVideoFileName()));
    merge->setAssetExportPreset(captureConfig_->exportPreset());
    merge->setRenderSize(captureConfig_->renderSize());
    std::vector<std::shared_ptr<NSURL>> files;
    for (const auto& clip : videoClipInfoArray_) files.push_back(clip->fileURL());
    merge->addAssetsFromFiles(files);
    // A strong capture would make the merge agent own itself for as long as it keeps the handler.
    // If it is already gone when the handler runs, the caller gets a null URL with a null error.
    std::weak_ptr<JQVideoClipsMergeAgent> weakMerge = merge;
    merge->exportVideoWithCompletionHanlder([handler, weakMerge](const NSErrorPtr& error) {
        if (!handler) return;
        if (error) return handler(nullptr, error);
        auto agent = weakMerge.lock();
        handler(agent ? agent->exportFileURL() : nullptr, nullptr);
    });
}

// MARK: - Photos

void JQMediaCaptureAgent::capturePhotoWithCompletionHandler(PhotoHandler handler) {
    // Video agents have no image output, so they take the error path too. The handler is then
    // called before this method returns, on the caller's thread.
    auto connection = imageOutput_ ? imageOutput_->connectionWithMediaType(AVMediaTypeVideo) : nullptr;
    if (!connection) {
        auto error = agentError(JQMediaCaptureErrorPhotoConnection, "Cannot capture photo due to connection error.");
        if (handler) handler(nullptr, std::nullopt, error);
        JQLogError("Media capture: %s:%s: %s", className().c_str(), "capturePhotoWithCompletionHandler:",
                   JQCaptureErrorDescription(error).c_str());
        return;
    }
    imageOutput_->captureStillImageAsynchronouslyFromConnectionCompletionHandler(
        connection, [handler](CMSampleBufferRef buffer, NSErrorPtr error) {
            if (!handler) return;
            // A missing buffer without an error reaches the handler as no image, no data and a
            // null error, so callers have to check the image as well.
            if (error || !buffer) return handler(nullptr, std::nullopt, error);
            NSData data = AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(buffer);
            auto image = UIImage::imageWithData(data);
            handler(image, data, nullptr);
        });
}

// MARK: - Files

std::string JQMediaCaptureAgent::constructCurrentTemporaryFileName() const {
    auto millis = static_cast<long>(KVClock::wallNow() * 1000);
    auto fileManager = NSFileManager::defaultManager();
    auto taken = [&](const std::string& path) {
        if (fileManager->fileExistsAtPath(path)) return true;
        // The list is searched as well as the disk, because the file of a listed clip may not have
        // been written yet.
        for (const auto& clip : videoClipInfoArray_)
            if (clip->fileURL()->path() == path) return true;
        return false;
    };
    std::string path;
    do {
        path = NSStringFormat("%s%s-%ld.mov", NSTemporaryDirectory().c_str(), "video_clip", millis++);
    } while (taken(path));
    return path;
}

// The name is fixed, so successive exports share one path, and cleanTemporaryVideoClips does not
// remove that file.
std::string JQMediaCaptureAgent::constructExportVideoFileName() const {
    return NSStringFormat("%s%s.mp4", NSTemporaryDirectory().c_str(), "video_captured");
}

void JQMediaCaptureAgent::cleanTemporaryVideoClips() {
    JQLogInfo("Media capture: %s:%s: cleanup... remove temp files: %s", className().c_str(),
              "cleanTemporaryVideoClips", describeClips(videoClipInfoArray_).c_str());
    for (const auto& clip : videoClipInfoArray_) {
        const std::string path = clip->fileURL()->path();
        // The block copies the path and nothing of the agent, which is what allows the call from
        // the destructor. The result of the removal is ignored, and the list keeps its entries.
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_LOW),
                       [path] { NSFileManager::defaultManager()->removeItemAtPath(path); });
    }
}
