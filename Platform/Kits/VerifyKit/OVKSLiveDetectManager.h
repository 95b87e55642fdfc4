// The verification kit's face liveness check: it draws the front camera into
// the given image view, asks the member for a sequence of actions, checks the
// result in the service's cloud and reports a status.
//
// Callbacks: the actions handler ({"actions": "<digits>"}), the checking
// handler (the cloud check begins) and the completion handler (status 1...9
// and, after status 1, {"token": <proof>}), all on the main queue. While
// detecting the kit posts "OVKSLDNotificationStatusChange" on the main queue
// with the user information "exception" (int 1...4, a camera condition) or
// "action" (nlohmann::json object {"<digit>": completed flag}).
//
// What the camera "sees" is the simulator's liveness script
// (OVKSVerifyKitSimulator). Statuses: 1 passed, 2 not live, 3 actions timed
// out, 4 configuration timed out, 5 cloud check timed out, 6 upload failed,
// 7 no network, 8 kit error, 9 no camera permission.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"
#include "UIKit/UIImageView.h"

inline constexpr const char* OVKSLDNotificationStatusChange = "OVKSLDNotificationStatusChange";

class OVKSLiveDetectManager : public NSObject {
    OBJC_CLASS(OVKSLiveDetectManager, NSObject)
public:
    using ActionsHandler = std::function<void(const nlohmann::json& dict)>;
    using CheckingHandler = std::function<void()>;
    using CompletionHandler = std::function<void(unsigned status, const nlohmann::json& dict)>;

    // initWithImageView:withDetectSensit: (the view is held weakly).
    OVKSLiveDetectManager(const std::shared_ptr<UIImageView>& imageView, int detectSensit);
    ~OVKSLiveDetectManager() override;

    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    double timeoutInterval() const { return timeoutInterval_; }
    int detectSensit() const { return detectSensit_; }

    // Starts one detection; a running one is stopped first (its handlers are
    // not called again).
    void startLiveDetectWithBusinessID(const std::string& businessID, ActionsHandler actionsHandler,
                                       CheckingHandler checkingHandler, CompletionHandler completionHandler);
    // Ends the detection; no handler is called afterwards. Repeated calls are harmless.
    void stopLiveDetect();

    bool isDetecting() const { return detecting_; }
    int startCount() const { return startCount_; }
    int stopCount() const { return stopCount_; }

private:
    void after(double seconds, std::function<void()> step);
    void finish(unsigned status, const nlohmann::json& dict);

    std::weak_ptr<UIImageView> imageView_;
    int detectSensit_ = 1;
    double timeoutInterval_ = 20;
    bool detecting_ = false;
    uint64_t generation_ = 0;
    int startCount_ = 0;
    int stopCount_ = 0;
    CompletionHandler completion_;
};
