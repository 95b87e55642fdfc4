/*
 * Keeps the category, the active flag and the last deactivation options of one shared session,
 * with a mutex around each read and write. Setters record what they are given and report success.
 * Notifications are posted separately and do not change this state.
 */
#include "Media/AVAudioSession.h"

#include "Foundation/NSNotificationCenter.h"

OBJC_REGISTER(AVAudioSession);

std::shared_ptr<AVAudioSession> AVAudioSession::sharedInstance() {
    // Never destroyed: work queued by objects torn down at exit may still
    // reach the session from a worker thread after static destruction.
    static const auto* session = new std::shared_ptr<AVAudioSession>(std::make_shared<AVAudioSession>());
    return *session;
}

std::string AVAudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

bool AVAudioSession::setCategory(const std::string& category, NSErrorPtr* error) {
    std::lock_guard lock(mutex_);
    // The string is stored as given, without a check against the known categories.
    category_ = category;
    if (error) *error = nullptr;
    return true;
}

bool AVAudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

bool AVAudioSession::setActive(bool active, unsigned options, NSErrorPtr* error) {
    std::lock_guard lock(mutex_);
    active_ = active;
    // Activation leaves the stored options alone: setActive(false, 1) followed by setActive(true)
    // still reports 1.
    if (!active) lastDeactivationOptions_ = options;
    if (error) *error = nullptr;
    return true;
}

unsigned AVAudioSession::lastDeactivationOptions() const {
    std::lock_guard lock(mutex_);
    return lastDeactivationOptions_;
}

void AVAudioSession::kvPostInterruption() {
    // Posted without holding mutex_, so an observer that reads the session during the post cannot
    // deadlock on it.
    NSNotificationCenter::defaultCenter()->postNotificationName(AVAudioSessionInterruptionNotification,
                                                                shared_from_this());
}

void AVAudioSession::kvPostRouteChange() {
    NSNotificationCenter::defaultCenter()->postNotificationName(AVAudioSessionRouteChangeNotification,
                                                                shared_from_this());
}

void AVAudioSession::resetForTesting() {
    std::lock_guard lock(mutex_);
    // These values must match the member initialisers in the header, so that a reset session
    // equals a new one.
    category_ = AVAudioSessionCategorySoloAmbient;
    active_ = false;
    lastDeactivationOptions_ = 0;
}
