// The app's one door to the verification kit's captcha. Configured once at
// launch (JQLifecycleVerifyCode); the screens that get a 4025 answer open
// the captcha with a completion block and resend their request with the
// validate string of a passed captcha.
//
// Each showing replaces the stored block; the block stays until the next
// showing and is called for every validation result the kit reports
// meanwhile (a passed one closes the view first). A member closing the
// captcha calls no block. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kits/VerifyKit/OVKSVerifyCodeManager.h"
#include "Runtime/Runtime.h"

class QVVerifyCodeMnager : public NSObject, public OVKSVerifyCodeManagerDelegate {
    OBJC_CLASS(QVVerifyCodeMnager, NSObject)
public:
    // (message, result, validate)
    using Handler = std::function<void(const std::string& message, bool result, const std::string& validate)>;

    // The captcha timeout the kit is configured with.
    static constexpr double kVerifyCodeTimeout = 12.0;

    // The singleton; made once, it makes itself the kit manager's delegate.
    static std::shared_ptr<QVVerifyCodeMnager> manager();

    QVVerifyCodeMnager();

    void configureVerifyCode(const std::optional<std::string>& captchaId);
    void showWithHandler(Handler handler);
    void showInView(const std::shared_ptr<UIView>& view, Handler handler);
    void close();

    // The kit's captcha manager.
    std::shared_ptr<OVKSVerifyCodeManager> kitManager() const { return manager_; }
    bool hasHandler() const { return static_cast<bool>(handler_); }

    // --- OVKSVerifyCodeManagerDelegate
    void verifyCodeInitFinish() override;
    void verifyCodeInitFailed(const std::string& description) override;
    void verifyCodeValidateFinish(bool result, const std::string& validate, const std::string& message) override;
    void verifyCodeCloseWindow(OVKSVerifyCodeCloseType closeType) override;

private:
    std::shared_ptr<OVKSVerifyCodeManager> manager_;
    Handler handler_;
};
