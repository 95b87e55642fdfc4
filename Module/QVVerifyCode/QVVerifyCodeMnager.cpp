/*
 * Wraps the captcha library's shared manager and acts as its delegate. A show call stores the
 * caller's handler and opens the view; the result comes back through verifyCodeValidateFinish,
 * which passes it to that handler. One handler is kept at a time, so a second show call replaces
 * the first one's.
 */
#include "QVVerifyCode/QVVerifyCodeMnager.h"

#include <mutex>

#include "Foundation/NSLog.h"

OBJC_REGISTER(QVVerifyCodeMnager);

std::shared_ptr<QVVerifyCodeMnager> QVVerifyCodeMnager::manager() {
    static std::once_flag once;
    static std::shared_ptr<QVVerifyCodeMnager> instance;
    std::call_once(once, [] {
        instance = std::make_shared<QVVerifyCodeMnager>();
        // Set here and not in the constructor, because the shared_ptr to pass does not exist until
        // make_shared returns.
        instance->manager_->setDelegate(instance);
    });
    return instance;
}

QVVerifyCodeMnager::QVVerifyCodeMnager() : manager_(OVKSVerifyCodeManager::getInstance()) {}

void QVVerifyCodeMnager::configureVerifyCode(const std::optional<std::string>& captchaId) {
    manager_->configureVerifyCode(captchaId, kVerifyCodeTimeout);
}

void QVVerifyCodeMnager::showWithHandler(Handler handler) {
    handler_ = std::move(handler);
    manager_->openVerifyCodeView();
}

void QVVerifyCodeMnager::showInView(const std::shared_ptr<UIView>& view, Handler handler) {
    handler_ = std::move(handler);
    manager_->openVerifyCodeView(view);
}

void QVVerifyCodeMnager::close() { manager_->closeVerifyCodeView(); }

void QVVerifyCodeMnager::verifyCodeInitFinish() {}

void QVVerifyCodeMnager::verifyCodeInitFailed(const std::string& description) {
    NSLog("the code init fail %s", description.c_str());
}

void QVVerifyCodeMnager::verifyCodeValidateFinish(bool result, const std::string& validate,
                                                  const std::string& message) {
    // A failed result leaves the view open, yet the handler runs for both outcomes. It takes the
    // message first, unlike this method.
    if (result) close();
    // A copy: the handler may start a new showing, which replaces the stored one.
    if (Handler handler = handler_) handler(message, result, validate);
}

void QVVerifyCodeMnager::verifyCodeCloseWindow(OVKSVerifyCodeCloseType) {}
