/*
 * Shows a captcha card over a host view and turns timed or tapped answers into delegate callbacks.
 * Opening builds a fresh view, wires its buttons and schedules an answer on the main queue. Timer
 * and button both end in answerNow and deliver, which may issue a proof, schedule another try or
 * close the view. A generation counter shared by opening, closing and answering lets a late timer
 * see that it has been overtaken. A non-empty captcha id has to be configured before opening,
 * otherwise the delegate just hears a failure.
 */
#include "Kits/VerifyKit/OVKSVerifyCodeManager.h"

#include "Dispatch/Dispatch.h"
#include "Kits/VerifyKit/OVKSVerifyKit.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIWindow.h"

// The captcha panel: a dimmed cover over the host with a white card in the
// middle holding the title, the hint and the two buttons.
class OVKSVerifyCodeView : public UIView {
    OBJC_CLASS(OVKSVerifyCodeView, UIView)
public:
    explicit OVKSVerifyCodeView(CGRect frame) : UIView(frame) {
        setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
        setAccessibilityIdentifier("OVKSVerifyCodeView");
        // The card is centred from the frame given at construction: in a 390 by 844 host its
        // origin is ((390 - 300) / 2, (844 - 190) / 2) = (45, 327).
        const CGFloat width = 300, height = 190;
        card_ = std::make_shared<UIView>(CGRectMake((frame.size.width - width) / 2,
                                                    (frame.size.height - height) / 2, width, height));
        card_->setBackgroundColor(UIColor::whiteColor());
        card_->layer()->setCornerRadius(8);
        addSubview(card_);

        auto title = std::make_shared<UILabel>(CGRectMake(0, 20, width, 24));
        title->setText("安全验证");
        title->setFont(UIFont::systemFontOfSizeWeight(17, UIFontWeightMedium));
        title->setTextAlignment(NSTextAlignmentCenter);
        card_->addSubview(title);

        hint_ = std::make_shared<UILabel>(CGRectMake(20, 56, width - 40, 40));
        hint_->setText("请完成安全验证");
        hint_->setFont(UIFont::systemFontOfSize(14));
        hint_->setTextColor(UIColor::darkGrayColor());
        hint_->setTextAlignment(NSTextAlignmentCenter);
        hint_->setNumberOfLines(2);
        card_->addSubview(hint_);

        answerButton_ = std::make_shared<UIButton>(CGRectMake(40, 116, width - 80, 44));
        answerButton_->setTitle("完成验证", UIControlStateNormal);
        answerButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        answerButton_->setBackgroundColor(UIColor::colorWithRed(0.0, 0.25, 0.6, 1));
        answerButton_->layer()->setCornerRadius(4);
        card_->addSubview(answerButton_);

        // Sits flush in the card's top right corner, from x 256 to 300. It is added after the
        // title, whose full-width frame reaches under it from y 20 to 44.
        closeButton_ = std::make_shared<UIButton>(CGRectMake(width - 44, 0, 44, 44));
        closeButton_->setTitle("×", UIControlStateNormal);
        closeButton_->setTitleColor(UIColor::grayColor(), UIControlStateNormal);
        closeButton_->setAccessibilityLabel("关闭验证");
        card_->addSubview(closeButton_);
    }

    void setHint(const std::string& text) { hint_->setText(text); }
    const std::shared_ptr<UIButton>& answerButton() const { return answerButton_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }

private:
    std::shared_ptr<UIView> card_;
    std::shared_ptr<UILabel> hint_;
    std::shared_ptr<UIButton> answerButton_;
    std::shared_ptr<UIButton> closeButton_;
};

OBJC_REGISTER(OVKSVerifyCodeView);
OBJC_REGISTER(OVKSVerifyCodeManager);

namespace {

// Hands out the slot itself, so callers can fill or empty it; they must hold instanceMutex while
// they do.
std::shared_ptr<OVKSVerifyCodeManager>& instanceSlot() {
    static std::shared_ptr<OVKSVerifyCodeManager> instance;
    return instance;
}

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

OVKSVerifyCodeManager::OVKSVerifyCodeManager() = default;

// Takes a captcha that is still open off its host, because its buttons hold the manager weakly and
// would do nothing once it is gone.
OVKSVerifyCodeManager::~OVKSVerifyCodeManager() {
    if (view_) view_->removeFromSuperview();
}

std::shared_ptr<OVKSVerifyCodeManager> OVKSVerifyCodeManager::getInstance() {
    std::lock_guard lk(instanceMutex());
    if (!instanceSlot()) instanceSlot() = std::make_shared<OVKSVerifyCodeManager>();
    return instanceSlot();
}

void OVKSVerifyCodeManager::resetForTesting() {
    // The old manager is moved out under the lock but closed after the lock is released, so view
    // teardown and a possible destructor never run with the mutex held. The move leaves the slot
    // null, which makes the next getInstance build a fresh manager. Anyone still holding the old
    // one keeps it alive.
    std::shared_ptr<OVKSVerifyCodeManager> old;
    {
        std::lock_guard lk(instanceMutex());
        old = std::move(instanceSlot());
    }
    if (old) old->closeVerifyCodeView();
}

void OVKSVerifyCodeManager::setDelegate(const std::shared_ptr<OVKSVerifyCodeManagerDelegate>& delegate) {
    delegate_ = delegate;
}

void OVKSVerifyCodeManager::configureVerifyCode(const std::optional<std::string>& captchaId, double timeout) {
    captchaId_ = captchaId;
    timeout_ = timeout;
    // The last call decides: a missing or empty id also undoes an earlier successful
    // configuration. A view that is already open is not touched.
    configured_ = captchaId && !captchaId->empty();
    std::weak_ptr<OVKSVerifyCodeManager> weakSelf = self_as<OVKSVerifyCodeManager>();
    // The outcome is copied, so another configuration made before the block runs cannot change
    // what this call reports. The delegate is looked up when the block runs, so one set right
    // after this call still hears the result.
    const bool ok = configured_;
    dispatch_async(dispatch_get_main_queue(), [weakSelf, ok] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto delegate = self->delegate();
        if (!delegate) return;
        if (ok)
            delegate->verifyCodeInitFinish();
        else
            delegate->verifyCodeInitFailed("captcha id is missing");
    });
}

void OVKSVerifyCodeManager::openVerifyCodeView() { open(nullptr); }

void OVKSVerifyCodeManager::openVerifyCodeView(const std::shared_ptr<UIView>& view) { open(view); }

void OVKSVerifyCodeManager::open(const std::shared_ptr<UIView>& requestedHost) {
    std::shared_ptr<UIView> host = requestedHost;
    if (!host) host = UIApplication::keyWindow();
    std::string failure;
    // Configuration is tested first, so with neither an id nor a host the delegate hears about the
    // configuration.
    if (!configured_)
        failure = "captcha is not configured";
    else if (!host)
        failure = "no view to show the captcha in";
    // A refused opening returns before any state changes: a view opened earlier stays up, and
    // generation_ and openCount_ keep their values.
    if (!failure.empty()) {
        std::weak_ptr<OVKSVerifyCodeManager> weakSelf = self_as<OVKSVerifyCodeManager>();
        dispatch_async(dispatch_get_main_queue(), [weakSelf, failure] {
            auto self = weakSelf.lock();
            if (!self) return;
            if (auto delegate = self->delegate()) delegate->verifyCodeInitFailed(failure);
        });
        return;
    }

    if (view_) view_->removeFromSuperview();
    // Invalidates the attempt scheduled for the view just replaced, which would otherwise answer
    // on the new one.
    ++generation_;
    ++openCount_;
    view_ = std::make_shared<OVKSVerifyCodeView>(host->bounds());
    // The manager owns the view and the view owns its buttons, so a strong capture in their
    // actions would form a cycle and keep the manager alive.
    std::weak_ptr<OVKSVerifyCodeManager> weakSelf = self_as<OVKSVerifyCodeManager>();
    view_->answerButton()->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->answerNow();
        },
        UIControlEventTouchUpInside);
    view_->closeButton()->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->closeByMember(OVKSVerifyCodeCloseType::Manual);
        },
        UIControlEventTouchUpInside);
    host->addSubview(view_);
    // Comes last because the attempt captures the generation as raised above, and it will act only
    // if the view has a superview by then.
    scheduleAttempt();
}

void OVKSVerifyCodeManager::closeVerifyCodeView() {
    // A pending attempt compares its captured number with this one, so it stays void even if a new
    // view is open by the time it fires.
    ++generation_;
    if (view_) {
        view_->removeFromSuperview();
        view_.reset();
    }
}

// Holding the view is not enough: one that its host has dropped counts as not showing, although
// view_ still points to it.
bool OVKSVerifyCodeManager::isShowing() const { return view_ && view_->superview(); }

std::shared_ptr<UIView> OVKSVerifyCodeManager::verifyCodeView() const { return view_; }

void OVKSVerifyCodeManager::scheduleAttempt() {
    const uint64_t generation = generation_;
    std::weak_ptr<OVKSVerifyCodeManager> weakSelf = self_as<OVKSVerifyCodeManager>();
    // Read at each attempt, so a changed delay applies from the next one. In nanoseconds, 1.0
    // becomes 1000000000.
    const double delay = OVKSVerifyKitSimulator::captchaAnswerDelay();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(delay * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [weakSelf, generation] {
                       auto self = weakSelf.lock();
                       // Example: opening sets the generation to 1 and the timer captures 1. A tap
                       // on the answer button raises it to 2, so the timer finds 2, returns, and
                       // takes no answer from the simulator.
                       if (!self || self->generation_ != generation || !self->isShowing()) return;
                       self->answerNow();
                   });
}

void OVKSVerifyCodeManager::answerNow() {
    // Tested before the simulator is asked, so a call without a visible view does not use up a
    // queued answer.
    if (!isShowing()) return;
    ++generation_;  // a scheduled attempt is superseded by this one
    const OVKSCaptchaAnswer answer = OVKSVerifyKitSimulator::nextCaptchaAnswer();
    deliver(static_cast<int>(answer.kind), answer.message);
}

void OVKSVerifyCodeManager::deliver(int answerKind, const std::string& message) {
    // This strong reference keeps the delegate alive for the length of its callback.
    auto delegate = this->delegate();
    switch (static_cast<OVKSCaptchaAnswer::Kind>(answerKind)) {
        case OVKSCaptchaAnswer::Kind::Pass: {
            const std::string proof = OVKSVerifyProof::make("captcha", captchaId_.value_or(""));
            // The hint is set before the callback, since the delegate may close the view there and
            // leave view_ null. Passing does not close the view by itself.
            view_->setHint("验证成功");
            if (delegate) delegate->verifyCodeValidateFinish(true, proof, message.empty() ? "验证成功" : message);
            break;
        }
        case OVKSCaptchaAnswer::Kind::Fail: {
            view_->setHint("验证失败，请重试");
            // The delegate may close the view in this call, which is why the retry below tests
            // isShowing again. With an empty queue no retry is scheduled, so a default of Fail
            // fails once and then waits for a tap instead of looping.
            if (delegate) delegate->verifyCodeValidateFinish(false, "", message.empty() ? "验证失败" : message);
            // The member tries again when the simulator holds another move.
            if (isShowing() && OVKSVerifyKitSimulator::hasQueuedCaptchaAnswers()) scheduleAttempt();
            break;
        }
        case OVKSCaptchaAnswer::Kind::Cancel:
            closeByMember(OVKSVerifyCodeCloseType::Manual);
            break;
        // The answer is used up and no attempt is scheduled, so the view waits for a tap or a
        // close.
        case OVKSCaptchaAnswer::Kind::Ignore:
            break;
    }
}

void OVKSVerifyCodeManager::closeByMember(OVKSVerifyCodeCloseType type) {
    if (!isShowing()) return;
    // Closing comes before the callback, so the delegate finds the captcha gone and may open a new
    // one from there. A second tap stops at the check above and reports nothing.
    closeVerifyCodeView();
    if (auto delegate = this->delegate()) delegate->verifyCodeCloseWindow(type);
}
