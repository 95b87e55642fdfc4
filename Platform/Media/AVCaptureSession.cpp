/*
 * Keeps a capture session's inputs, outputs, preset and running state, and turns clock time into
 * the number of the camera frame shown. An input wraps a device, the session finds its camera
 * among the inputs, and an output reaches back through a weak session pointer set by addOutput.
 * Frame numbers count from the time stored by startRunning. Session state is guarded by one mutex
 * that can't be locked twice by a thread, so the code lets go of it before calling outputs or
 * observers, which may ask the session something.
 */
#include "Media/AVCaptureSession.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/KVClock.h"
#include "Media/AVError.h"
#include "Media/KVCameraFrames.h"

OBJC_REGISTER(AVCaptureInput);
OBJC_REGISTER(AVCaptureDeviceInput);
OBJC_REGISTER(AVCaptureConnection);
OBJC_REGISTER(AVCaptureOutput);
OBJC_REGISTER(AVCaptureSession);

namespace {

std::shared_ptr<AVCaptureDevice> deviceOf(const std::shared_ptr<AVCaptureInput>& input) {
    auto deviceInput = std::dynamic_pointer_cast<AVCaptureDeviceInput>(input);
    return deviceInput ? deviceInput->device() : nullptr;
}

// Two devices without video also count as the same media, which is how a second microphone is
// refused. An input without a device matches nothing.
bool sameMedia(const std::shared_ptr<AVCaptureInput>& a, const std::shared_ptr<AVCaptureInput>& b) {
    auto da = deviceOf(a), db = deviceOf(b);
    return da && db && (da->hasMediaType(AVMediaTypeVideo) == db->hasMediaType(AVMediaTypeVideo));
}

}  // namespace

std::shared_ptr<AVCaptureDeviceInput> AVCaptureDeviceInput::deviceInputWithDevice(
    const std::shared_ptr<AVCaptureDevice>& device, NSErrorPtr* error) {
    if (!device) {
        NSErrorSet(error, KVMediaError(AVErrorDeviceNotConnected, "no capture device"));
        return nullptr;
    }
    const std::string media = device->hasMediaType(AVMediaTypeVideo) ? AVMediaTypeVideo : AVMediaTypeAudio;
    const auto status = AVCaptureDevice::authorizationStatusForMediaType(media);
    // Only Denied and Restricted refuse the input; with any other status it is created. On success
    // the caller's error is left untouched.
    if (status == AVAuthorizationStatus::Denied || status == AVAuthorizationStatus::Restricted) {
        NSErrorSet(error, KVMediaError(AVErrorApplicationIsNotAuthorizedToUseDevice,
                                       "the app is not allowed to use the " + media + " device"));
        return nullptr;
    }
    return std::make_shared<AVCaptureDeviceInput>(device);
}

std::shared_ptr<AVCaptureConnection> AVCaptureOutput::connectionWithMediaType(const std::string& mediaType) const {
    auto session = session_.lock();
    if (mediaType != AVMediaTypeVideo || !session || !session->kvCamera()) return nullptr;
    // Made on first request and then kept, so callers get the same object each time and may
    // compare connections by pointer. Without a camera the answer is nullptr, but the kept object
    // comes back once there is a camera again.
    if (!videoConnection_) videoConnection_ = std::make_shared<AVCaptureConnection>(AVMediaTypeVideo);
    return videoConnection_;
}

std::vector<std::shared_ptr<AVCaptureConnection>> AVCaptureOutput::connections() const {
    auto video = connectionWithMediaType(AVMediaTypeVideo);
    if (!video) return {};
    return {video};
}

AVCaptureSession::~AVCaptureSession() {
    // The weak pointers to this session have already expired here, so an output that asks for
    // kvSession() during this call gets nullptr.
    for (const auto& output : outputs_) output->kvSessionDidStop();
}

std::string AVCaptureSession::sessionPreset() const {
    std::lock_guard lk(mutex_);
    return preset_;
}

bool AVCaptureSession::canSetSessionPreset(const std::string& preset) const {
    return preset == AVCaptureSessionPresetPhoto || preset == AVCaptureSessionPresetHigh ||
           preset == AVCaptureSessionPresetMedium || preset == AVCaptureSessionPresetLow ||
           preset == AVCaptureSessionPreset640x480 || preset == AVCaptureSessionPreset1280x720;
}

void AVCaptureSession::setSessionPreset(const std::string& preset) {
    if (!canSetSessionPreset(preset)) return;
    std::lock_guard lk(mutex_);
    preset_ = preset;
}

bool AVCaptureSession::canAddInput(const std::shared_ptr<AVCaptureInput>& input) const {
    if (!deviceOf(input)) return false;
    std::lock_guard lk(mutex_);
    // Refuses the same input twice as well as a second device of the same media.
    return std::none_of(inputs_.begin(), inputs_.end(),
                        [&](const auto& held) { return held == input || sameMedia(held, input); });
}

void AVCaptureSession::addInput(const std::shared_ptr<AVCaptureInput>& input) {
    // The check takes mutex_ itself, so it has to come before the lock below; the other way round
    // the thread would block on itself.
    if (!canAddInput(input)) return;
    std::lock_guard lk(mutex_);
    inputs_.push_back(input);
}

void AVCaptureSession::removeInput(const std::shared_ptr<AVCaptureInput>& input) {
    std::lock_guard lk(mutex_);
    inputs_.erase(std::remove(inputs_.begin(), inputs_.end(), input), inputs_.end());
}

std::vector<std::shared_ptr<AVCaptureInput>> AVCaptureSession::inputs() const {
    std::lock_guard lk(mutex_);
    return inputs_;
}

bool AVCaptureSession::canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const {
    // An output belongs to one session at a time: one still held by a live session, this one
    // included, is refused until removeOutput clears its link.
    if (!output || output->kvSession()) return false;
    std::lock_guard lk(mutex_);
    return std::none_of(outputs_.begin(), outputs_.end(),
                        [&](const auto& held) { return held->isa() == output->isa(); });
}

void AVCaptureSession::addOutput(const std::shared_ptr<AVCaptureOutput>& output) {
    if (!canAddOutput(output)) return;
    std::lock_guard lk(mutex_);
    outputs_.push_back(output);
    // shared_from_this needs the session to be owned by a shared_ptr, as session() makes it. The
    // link is weak, so outputs don't keep their session alive.
    output->session_ = std::static_pointer_cast<AVCaptureSession>(shared_from_this());
}

void AVCaptureSession::removeOutput(const std::shared_ptr<AVCaptureOutput>& output) {
    {
        std::lock_guard lk(mutex_);
        auto it = std::find(outputs_.begin(), outputs_.end(), output);
        if (it == outputs_.end()) return;
        outputs_.erase(it);
    }
    // Called without the lock, and before the link is cleared, so the output can still query the
    // session while it winds up.
    output->kvSessionDidStop();
    output->session_.reset();
}

std::vector<std::shared_ptr<AVCaptureOutput>> AVCaptureSession::outputs() const {
    std::lock_guard lk(mutex_);
    return outputs_;
}

void AVCaptureSession::startRunning() {
    {
        std::lock_guard lk(mutex_);
        // A repeated start changes nothing, so frame numbering goes on; a start after a stop sets
        // a new start time and counts from 0 again.
        if (running_) return;
        running_ = true;
        startedAt_ = KVClock::monotonicNow();
    }
    didChangeValueForKey("running", false, true);
}

void AVCaptureSession::stopRunning() {
    std::vector<std::shared_ptr<AVCaptureOutput>> outputs;
    {
        std::lock_guard lk(mutex_);
        if (!running_) return;
        // Works on a copy, because the outputs are told without the lock and the list may change
        // meanwhile.
        outputs = outputs_;
    }
    // Recordings end with the frames up to now, before the camera stops.
    for (const auto& output : outputs) output->kvSessionDidStop();
    {
        std::lock_guard lk(mutex_);
        running_ = false;
    }
    // Sent after the lock is released, so an observer can call isRunning() without blocking.
    didChangeValueForKey("running", true, false);
}

bool AVCaptureSession::isRunning() const {
    std::lock_guard lk(mutex_);
    return running_;
}

std::shared_ptr<AVCaptureDevice> AVCaptureSession::kvCamera() const {
    std::lock_guard lk(mutex_);
    for (const auto& input : inputs_)
        if (auto device = deviceOf(input); device && device->hasMediaType(AVMediaTypeVideo)) return device;
    return nullptr;
}

int64_t AVCaptureSession::kvFrameIndexAt(double monotonicSeconds) const {
    std::lock_guard lk(mutex_);
    // Times before the start count as the start, giving frame 0. If the rate were 10 a second,
    // 0.25 s would give 2.5 and so frame 2. Stopping doesn't reset startedAt_, so this still
    // answers for the last run; the -1 comes from kvCurrentFrameIndex.
    const double elapsed = std::max(0.0, monotonicSeconds - startedAt_);
    // A hair of slack so that a clock advanced by exactly n frames shows frame n.
    return static_cast<int64_t>(std::floor(elapsed * KVCameraFramesPerSecond + 1e-6));
}

int64_t AVCaptureSession::kvCurrentFrameIndex() const {
    // Each of these calls takes and releases mutex_ on its own, so this must not be called with
    // the lock held.
    if (!isRunning() || !kvCamera()) return -1;
    return kvFrameIndexAt(KVClock::monotonicNow());
}

CGImageRef AVCaptureSession::kvCurrentFrame(CGSize size) const {
    auto camera = kvCamera();
    const int64_t index = kvCurrentFrameIndex();
    if (!camera || index < 0) return nullptr;
    // One missing dimension is enough to replace the whole size by the preset's.
    if (size.width <= 0 || size.height <= 0) size = KVCameraFrameSize(sessionPreset());
    return KVCameraFrame(camera->position(), index, size);
}
