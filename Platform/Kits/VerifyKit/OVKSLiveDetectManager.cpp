/*
 * Plays a face check from the simulator's script on timers. A start reads the script once and
 * queues its whole timeline as delayed main-queue steps: camera exceptions and action progress go
 * out as notifications, the other stages through the caller's handlers. Starting, stopping and
 * finishing each raise a shared generation number, which is how steps queued earlier are silenced
 * without being cancelled. The completion handler is kept in the object until the run ends or is
 * stopped.
 */
#include "Kits/VerifyKit/OVKSLiveDetectManager.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "Kits/VerifyKit/OVKSVerifyKit.h"

OBJC_REGISTER(OVKSLiveDetectManager);

namespace {

bool isBusinessID(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void postStatusChange(UserInfo userInfo) {
    NSNotificationCenter::defaultCenter()->postNotificationName(OVKSLDNotificationStatusChange, nullptr,
                                                                std::move(userInfo));
}

}  // namespace

OVKSLiveDetectManager::OVKSLiveDetectManager(const std::shared_ptr<UIImageView>& imageView, int detectSensit)
    : imageView_(imageView), detectSensit_(detectSensit) {}

OVKSLiveDetectManager::~OVKSLiveDetectManager() = default;

void OVKSLiveDetectManager::after(double seconds, std::function<void()> step) {
    // The number is taken when the step is queued and compared when it fires, so a step from an
    // earlier run does nothing even if a new run is already detecting. The weak pointer lets the
    // manager die with steps pending; the lock keeps it alive while a step that captured a raw
    // `this` runs.
    const uint64_t generation = generation_;
    std::weak_ptr<OVKSLiveDetectManager> weakSelf = self_as<OVKSLiveDetectManager>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(seconds * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [weakSelf, generation, step = std::move(step)] {
                       auto self = weakSelf.lock();
                       if (!self || self->generation_ != generation || !self->detecting_) return;
                       step();
                   });
}

void OVKSLiveDetectManager::finish(unsigned status, const nlohmann::json& dict) {
    // State is cleared before the handler is called, so the handler may start a new detection
    // without this run overwriting it afterwards.
    detecting_ = false;
    ++generation_;
    CompletionHandler completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(status, dict);
}

void OVKSLiveDetectManager::startLiveDetectWithBusinessID(const std::string& businessID,
                                                          ActionsHandler actionsHandler,
                                                          CheckingHandler checkingHandler,
                                                          CompletionHandler completionHandler) {
    ++generation_;
    ++startCount_;
    detecting_ = true;
    completion_ = std::move(completionHandler);
    if (auto view = imageView_.lock()) view->setBackgroundColor(UIColor::colorWithWhite(0.2, 1));

    const OVKSLivenessScript script = OVKSVerifyKitSimulator::livenessScript();
    const double step = script.stepSeconds;
    if (!isBusinessID(businessID)) {
        // Reported one step later, so the caller isn't called back from inside its own start call.
        after(step, [this] { finish(8, nlohmann::json::object()); });
        return;
    }
    double t = step;
    for (int exception : script.exceptions) {
        after(t, [exception] { postStatusChange({{"exception", exception}}); });
        t += step;
    }
    after(t, [actionsHandler, actions = script.actions] {
        if (actionsHandler) actionsHandler({{"actions", actions}});
    });
    if (script.stall) {
        // Counted from the start, not from the moment the actions are announced.
        after(timeoutInterval_, [this] { finish(3, nlohmann::json::object()); });
        return;
    }
    // Two steps per digit, begun then completed. With no exceptions and actions "12", the actions
    // handler runs at step 1, the digits take steps 2 to 5, checking is step 6 and the result step
    // 7.
    for (char digit : script.actions) {
        const std::string key(1, digit);
        t += step;
        after(t, [key] { postStatusChange({{"action", nlohmann::json{{key, false}}}}); });
        t += step;
        after(t, [key] { postStatusChange({{"action", nlohmann::json{{key, true}}}}); });
    }
    t += step;
    after(t, [checkingHandler] {
        if (checkingHandler) checkingHandler();
    });
    t += step;
    after(t, [this, status = script.status, businessID] {
        nlohmann::json dict = nlohmann::json::object();
        if (status == 1) dict["token"] = OVKSVerifyProof::make("live", businessID);
        finish(status, dict);
    });
}

void OVKSLiveDetectManager::stopLiveDetect() {
    ++stopCount_;
    ++generation_;
    detecting_ = false;
    completion_ = nullptr;
}
