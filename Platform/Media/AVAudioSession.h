#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Foundation/NSError.h"
#include "Runtime/Runtime.h"

inline const char* const AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline const char* const AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
inline const char* const AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline const char* const AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline const char* const AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
enum AVAudioSessionSetActiveOptions : unsigned { AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation = 1 };

// The process's audio session. Safe from any thread. Its notifications are
// posted by the system (tests call kvPost...) with the session as object.
class AVAudioSession : public NSObject {
    OBJC_CLASS(AVAudioSession, NSObject)
public:
    static std::shared_ptr<AVAudioSession> sharedInstance();

    std::string category() const;
    bool setCategory(const std::string& category, NSErrorPtr* error = nullptr);
    bool isActive() const;
    bool setActive(bool active, unsigned options = 0, NSErrorPtr* error = nullptr);
    // The options of the last deactivation.
    unsigned lastDeactivationOptions() const;

    void kvPostInterruption();
    void kvPostRouteChange();
    void resetForTesting();

private:
    mutable std::mutex mutex_;
    std::string category_ = AVAudioSessionCategorySoloAmbient;
    bool active_ = false;
    unsigned lastDeactivationOptions_ = 0;
};
