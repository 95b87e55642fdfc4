/*
 * Simulates capture devices and the permission to use them. Process-wide state under one mutex
 * holds the permission statuses, the prepared answer, the device availability and the shared
 * device objects. Each device guards its own torch, flash, focus and lock state with a separate
 * mutex. Callers look a device up, lock it for configuration, change modes and unlock it; the kv
 * calls steer what they meet.
 */
#include "Media/AVCaptureDevice.h"

#include <map>
#include <mutex>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVPermissionSetting.h"
#include "Media/AVError.h"

OBJC_REGISTER(AVCaptureDevice);

namespace {

struct CameraState {
    std::mutex mutex;
    std::map<std::string, AVAuthorizationStatus> statuses;
    bool accessAnswer = true;
    bool cameraAvailable = true;
    int requests = 0;
    // Holds only what kvSetDeviceAvailable has set; a device with no entry here counts as present.
    std::map<std::pair<std::string, AVCaptureDevicePosition>, bool> devices;
    // Owns the shared objects, so a device keeps its modes even when no caller holds it.
    std::map<std::pair<std::string, AVCaptureDevicePosition>, std::shared_ptr<AVCaptureDevice>> instances;
};

// The video status of a device as KV_PERMISSIONS describes it.
void applyStartState(CameraState& s) {
    // Takes no lock itself: the caller either holds the mutex or is still building the state. Any
    // other setting, "ask" included, leaves the status map as it is, and a missing entry reads as
    // not determined.
    const auto setting = KVPermissionSetting("camera");
    if (!setting) return;
    if (*setting == "denied") s.statuses[AVMediaTypeVideo] = AVAuthorizationStatus::Denied;
    else if (*setting == "restricted") s.statuses[AVMediaTypeVideo] = AVAuthorizationStatus::Restricted;
    else if (*setting == "authorized") s.statuses[AVMediaTypeVideo] = AVAuthorizationStatus::Authorized;
}

CameraState& state() {
    static CameraState* s = [] {
        auto* made = new CameraState;  // reached by handlers still queued at exit
        applyStartState(*made);
        return made;
    }();
    return *s;
}

}  // namespace

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const std::string& mediaType) {
    std::lock_guard lk(state().mutex);
    auto it = state().statuses.find(mediaType);
    return it == state().statuses.end() ? AVAuthorizationStatus::NotDetermined : it->second;
}

void AVCaptureDevice::requestAccessForMediaType(const std::string& mediaType, std::function<void(bool)> handler) {
    bool granted = false;
    {
        std::lock_guard lk(state().mutex);
        ++state().requests;
        // A media type seen for the first time gets a zero value here, which is NotDetermined, and
        // so takes the prepared answer below. A status already decided is left alone, though the
        // call is still counted.
        auto& status = state().statuses[mediaType];
        if (status == AVAuthorizationStatus::NotDetermined)
            status = state().accessAnswer ? AVAuthorizationStatus::Authorized : AVAuthorizationStatus::Denied;
        granted = status == AVAuthorizationStatus::Authorized;
    }
    if (!handler) return;
    // Queued after the mutex is released and even when the answer was already known, so the
    // handler does not run inside this call. Restricted and Denied both arrive as false.
    dispatch_async(dispatch_get_main_queue(), [handler = std::move(handler), granted] { handler(granted); });
}

bool AVCaptureDevice::isCameraAvailable() {
    std::lock_guard lk(state().mutex);
    return state().cameraAvailable;
}

void AVCaptureDevice::kvSetAuthorizationStatus(const std::string& mediaType, AVAuthorizationStatus status) {
    std::lock_guard lk(state().mutex);
    state().statuses[mediaType] = status;
}

void AVCaptureDevice::kvSetAccessAnswer(bool granted) {
    std::lock_guard lk(state().mutex);
    state().accessAnswer = granted;
}

void AVCaptureDevice::kvSetCameraAvailable(bool available) {
    std::lock_guard lk(state().mutex);
    // Affects isCameraAvailable() alone; looking up a default device goes by the entries of
    // kvSetDeviceAvailable.
    state().cameraAvailable = available;
}

int AVCaptureDevice::kvAccessRequestCount() {
    std::lock_guard lk(state().mutex);
    return state().requests;
}

void AVCaptureDevice::kvReset() {
    std::lock_guard lk(state().mutex);
    state().statuses.clear();
    state().accessAnswer = true;
    state().cameraAvailable = true;
    state().requests = 0;
    state().devices.clear();
    // Owners of earlier devices keep their objects, but the next lookup creates a new one that
    // shares no modes with them.
    state().instances.clear();
    // Must follow the clearing of the statuses, or the start status would be wiped again.
    applyStartState(state());
}

std::shared_ptr<AVCaptureDevice> AVCaptureDevice::defaultDeviceWithDeviceTypeMediaTypePosition(
    const std::string& deviceType, const std::string& mediaType, AVCaptureDevicePosition position) {
    // A camera needs an explicit back or front position; Unspecified gives nullptr.
    const bool camera = deviceType == AVCaptureDeviceTypeBuiltInWideAngleCamera && mediaType == AVMediaTypeVideo &&
                        position != AVCaptureDevicePosition::Unspecified;
    const bool microphone = deviceType == AVCaptureDeviceTypeBuiltInMicrophone && mediaType == AVMediaTypeAudio;
    if (!camera && !microphone) return nullptr;
    // Every position asked for a microphone maps to one key, so callers share a single object. Its
    // availability is therefore steered with the Unspecified position.
    const auto where = microphone ? AVCaptureDevicePosition::Unspecified : position;
    std::lock_guard lk(state().mutex);
    auto it = state().devices.find({deviceType, where});
    // The object stays in the map while steered away, so making the device available again returns
    // it with its modes intact.
    if (it != state().devices.end() && !it->second) return nullptr;
    auto& device = state().instances[{deviceType, where}];
    if (!device) device = std::make_shared<AVCaptureDevice>(deviceType, mediaType, where);
    return device;
}

std::string AVCaptureDevice::uniqueID() const {
    // The back wide-angle camera, for example, gives
    // "AVCaptureDeviceTypeBuiltInWideAngleCamera:1".
    return deviceType_ + ":" + std::to_string(static_cast<int>(position_));
}

void AVCaptureDevice::kvSetDeviceAvailable(const std::string& deviceType, AVCaptureDevicePosition position,
                                           bool available) {
    std::lock_guard lk(state().mutex);
    state().devices[{deviceType, position}] = available;
}

namespace {
// Off, On and Auto give 1, 2 and 4. A value out of range gives 0, which matches no mode and adds
// or removes none, and avoids an invalid shift.
unsigned modeBit(int mode) { return mode >= 0 && mode < 3 ? 1u << mode : 0u; }
}  // namespace

bool AVCaptureDevice::hasTorch() const {
    std::lock_guard lk(mutex_);
    return hasTorch_;
}

bool AVCaptureDevice::hasFlash() const {
    std::lock_guard lk(mutex_);
    return hasFlash_;
}

bool AVCaptureDevice::isTorchModeSupported(AVCaptureTorchMode mode) const {
    std::lock_guard lk(mutex_);
    // Without a torch even Off counts as unsupported, whatever the mask says.
    return hasTorch_ && (torchModes_ & modeBit(static_cast<int>(mode))) != 0;
}

bool AVCaptureDevice::isFlashModeSupported(AVCaptureFlashMode mode) const {
    std::lock_guard lk(mutex_);
    return hasFlash_ && (flashModes_ & modeBit(static_cast<int>(mode))) != 0;
}

AVCaptureTorchMode AVCaptureDevice::torchMode() const {
    std::lock_guard lk(mutex_);
    return torchMode_;
}

AVCaptureFlashMode AVCaptureDevice::flashMode() const {
    std::lock_guard lk(mutex_);
    return flashMode_;
}

void AVCaptureDevice::setTorchMode(AVCaptureTorchMode mode) {
    std::lock_guard lk(mutex_);
    // A refused change is silent, so a caller that needs to know must read torchMode() back.
    if (locked_ && hasTorch_ && (torchModes_ & modeBit(static_cast<int>(mode)))) torchMode_ = mode;
}

void AVCaptureDevice::setFlashMode(AVCaptureFlashMode mode) {
    std::lock_guard lk(mutex_);
    if (locked_ && hasFlash_ && (flashModes_ & modeBit(static_cast<int>(mode)))) flashMode_ = mode;
}

CGPoint AVCaptureDevice::focusPointOfInterest() const {
    std::lock_guard lk(mutex_);
    return focusPoint_;
}

void AVCaptureDevice::setFocusPointOfInterest(CGPoint point) {
    std::lock_guard lk(mutex_);
    // Both ends of the range are allowed; a NaN fails the comparisons and leaves the point
    // unchanged.
    if (locked_ && hasMediaType(AVMediaTypeVideo) && point.x >= 0 && point.x <= 1 && point.y >= 0 && point.y <= 1)
        focusPoint_ = point;
}

bool AVCaptureDevice::lockForConfiguration(NSErrorPtr* error) {
    std::lock_guard lk(mutex_);
    // A refusal leaves locked_ as it was, so a lock taken earlier still holds.
    if (refusesLock_) {
        NSErrorSet(error, KVMediaError(AVErrorDeviceLockedForConfigurationByAnotherProcess,
                                       "the device is locked for configuration by another process"));
        return false;
    }
    // This is a flag, not a count or an owner: a second lock also succeeds, and a single unlock
    // ends both.
    locked_ = true;
    return true;
}

void AVCaptureDevice::unlockForConfiguration() {
    std::lock_guard lk(mutex_);
    locked_ = false;
}

bool AVCaptureDevice::kvIsLockedForConfiguration() const {
    std::lock_guard lk(mutex_);
    return locked_;
}

void AVCaptureDevice::kvSetHasTorch(bool has) {
    std::lock_guard lk(mutex_);
    // The chosen mode and the mask are kept, so torchMode() goes on returning the last mode set.
    hasTorch_ = has;
}

void AVCaptureDevice::kvSetHasFlash(bool has) {
    std::lock_guard lk(mutex_);
    hasFlash_ = has;
}

void AVCaptureDevice::kvSetTorchModeSupported(AVCaptureTorchMode mode, bool supported) {
    std::lock_guard lk(mutex_);
    const unsigned bit = modeBit(static_cast<int>(mode));
    // With all three modes set (0b111), removing On (2) leaves 0b101. The current mode stays even
    // if it is the one removed.
    torchModes_ = supported ? (torchModes_ | bit) : (torchModes_ & ~bit);
}

void AVCaptureDevice::kvSetFlashModeSupported(AVCaptureFlashMode mode, bool supported) {
    std::lock_guard lk(mutex_);
    const unsigned bit = modeBit(static_cast<int>(mode));
    flashModes_ = supported ? (flashModes_ | bit) : (flashModes_ & ~bit);
}

void AVCaptureDevice::kvSetRefusesLock(bool refuses) {
    std::lock_guard lk(mutex_);
    refusesLock_ = refuses;
}
