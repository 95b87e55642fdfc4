// The verification kit's captcha: one manager per process that, once
// configured with a captcha id, opens the captcha view over the current
// screen (or inside a given view) and reports to its delegate.
//
// This kit simulates the member in front of the captcha: each opening (and
// each new attempt after a failed one) takes the next answer the simulator
// holds (OVKSVerifyKitSimulator), or the default answer, after a short pause
// on KVClock. A passed captcha yields a validate string that the brand's
// server can check (OVKSVerifyProof). The view also has two buttons a
// person (or a UI test) can tap: "完成验证" answers at once, "关闭验证" (its
// accessibility label) closes the captcha as a member would.
//
// Main thread only; every delegate callback is delivered on the main queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Runtime/Runtime.h"
#include "UIKit/UIView.h"

// How the captcha view was closed.
enum class OVKSVerifyCodeCloseType : int {
    Manual = 1,  // the member closed it
};

// The captcha manager's delegate; every method is optional (does nothing
// unless overridden).
class OVKSVerifyCodeManagerDelegate {
public:
    virtual ~OVKSVerifyCodeManagerDelegate() = default;
    virtual void verifyCodeInitFinish() {}
    virtual void verifyCodeInitFailed(const std::string& description) {}
    // result YES: validate is the proof the server accepts; NO: validate is "".
    virtual void verifyCodeValidateFinish(bool result, const std::string& validate, const std::string& message) {}
    virtual void verifyCodeCloseWindow(OVKSVerifyCodeCloseType closeType) {}
};

class OVKSVerifyCodeView;

class OVKSVerifyCodeManager : public NSObject {
    OBJC_CLASS(OVKSVerifyCodeManager, NSObject)
public:
    OVKSVerifyCodeManager();
    ~OVKSVerifyCodeManager() override;

    // The kit's one captcha manager.
    static std::shared_ptr<OVKSVerifyCodeManager> getInstance();

    // Held weakly.
    void setDelegate(const std::shared_ptr<OVKSVerifyCodeManagerDelegate>& delegate);
    std::shared_ptr<OVKSVerifyCodeManagerDelegate> delegate() const { return delegate_.lock(); }

    // Configures the captcha: its id and the seconds the kit gives its
    // captcha to load (the simulated one loads at once). A nil or empty id
    // reports verifyCodeInitFailed, any other verifyCodeInitFinish.
    void configureVerifyCode(const std::optional<std::string>& captchaId, double timeout);

    // Opens the captcha view over the key window's content (or inside
    // `view`). Without a successful configuration nothing opens and the
    // delegate hears verifyCodeInitFailed. Opening while open restarts it.
    void openVerifyCodeView();
    void openVerifyCodeView(const std::shared_ptr<UIView>& view);
    // Removes the view; no delegate call. Harmless when closed.
    void closeVerifyCodeView();

    // --- inspection
    std::optional<std::string> captchaId() const { return captchaId_; }
    double timeout() const { return timeout_; }
    bool isConfigured() const { return configured_; }
    bool isShowing() const;
    std::shared_ptr<UIView> verifyCodeView() const;
    // Openings since the process started (or the last reset).
    int openCount() const { return openCount_; }

    // The member's next move on the open view, now (what the "完成验证"
    // button does): takes the simulator's next answer.
    void answerNow();

    // Forgets configuration, delegate and view (tests).
    static void resetForTesting();

private:
    void open(const std::shared_ptr<UIView>& host);
    void scheduleAttempt();
    void deliver(int answerKind, const std::string& message);
    void closeByMember(OVKSVerifyCodeCloseType type);

    std::weak_ptr<OVKSVerifyCodeManagerDelegate> delegate_;
    std::optional<std::string> captchaId_;
    double timeout_ = 0;
    bool configured_ = false;
    std::shared_ptr<OVKSVerifyCodeView> view_;
    uint64_t generation_ = 0;  // bumps at each open and close: stale scheduled answers are dropped
    int openCount_ = 0;
};
