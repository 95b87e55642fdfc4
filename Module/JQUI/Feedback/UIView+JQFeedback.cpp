/*
 * Keeps the feedback views, timer, retry callback and toast queue of a host in associated-object
 * slots on that host, so a plain UIView needs no fields for them. Show and hide calls go through a
 * fetch function that finds the view in its slot or makes it; for the full-size kinds fetching
 * also puts it in the tree. A tap on a load error comes back through a method registered on UIView
 * and runs the stored retry. Progressive loading swaps the spinner for the busy overlay by timer,
 * and queued toasts follow one another by delayed blocks on the main queue.
 */
#include "JQUI/Feedback/UIView+JQFeedback.h"

#include "JQUI/Feedback/JQFeedbackSupport.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/JQToastView.h"
#include "UIKit/KVLayout.h"
#include "Net/KVReachability.h"
#include "LWUI/Toast/LWToastSetting.h"
#include "Net/NSURLError.h"
#include "QVNetworking/QVNetConfig.h"
#include "LWUI/Toast/UIView+LWToast.h"

// A slot is found by the pointer, not by the text it points to. Use these constants: an equal
// string elsewhere may have another address and so name another slot.
const char* const kLoadingViewKey = "kLoadingViewKey";
const char* const kBigLoadingViewKey = "kBigLoadingViewKey";
const char* const kDotBigLoadingViewKey = "kDotBigLoadingViewKey";
const char* const kQueuingLoadingViewKey = "kQueuingLoadingViewKey";
const char* const kImageUploadingViewKey = "kImageUploadingViewKey";
const char* const kEmptyViewKey = "kEmptyViewKey";
const char* const kRetryBlockKey = "kRetryBlockKey";
const char* const kToastQueueKey = "kToastQueueKey";

namespace {

// Private slots.
const char kBusyOverlayKey = 0;
const char kRequestTimerKey = 0;
const char kShowProgressiveKey = 0;

constexpr double kProgressiveDelay = 2.0;
constexpr double kQueuedToastGap = 0.3;
const char* const kNetworkErrorText = "网络异常，请检查后重试";

// Every view answers the loading view's reload request.
[[maybe_unused]] const bool kReloadRegistered = [] {
    // Runs during static initialisation, with the bool as a mere vehicle. It lets any host act as
    // the delegate that jq_getLoadingView sets, without a subclass.
    objc::Class* cls = UIView::class_();
    cls->addProtocol(JQLoadingViewProtocol);
    cls->addInstanceMethod(JQLoadingViewReloadSelector, objc::IMP::of<void()>([](NSObject* self) {
                               if (auto view = self->self_as<UIView>()) loadingViewReload(view);
                           }));
    return true;
}();

// Reads a slot as exactly T. An empty slot or one holding another type gives T{}: a null pointer,
// false or an empty callback. The result is a copy, so changing it leaves the slot as it was.
template <class T>
T slot(const UIView& host, const void* key) {
    const std::any value = host.associatedObject(key);
    if (const T* held = std::any_cast<T>(&value)) return *held;
    return T{};
}

// Null when the slot is empty or holds a view of another class; the fetch functions then make a
// new view.
template <class T>
std::shared_ptr<T> viewSlot(const UIView& host, const void* key) {
    return std::dynamic_pointer_cast<T>(slot<std::shared_ptr<UIView>>(host, key));
}

void setViewSlot(UIView& host, const void* key, const std::shared_ptr<UIView>& view) {
    // The view is stored as a pointer to UIView, whatever its class, because any_cast matches the
    // exact type: a stored std::shared_ptr<JQEmptyView> would not be found by viewSlot. Null
    // clears the slot.
    host.setAssociatedObject(key, view ? std::any(view) : std::any{});
}

// The host's size and centre, renewed on every fetch (only in the tree).
void constrainToHost(const std::shared_ptr<UIView>& view) {
    // The constraints refer to the superview, so a view outside the tree has nothing to be tied
    // to.
    if (!view->superview()) return;
    KVLayout::remake(view, [](KVConstraintMaker& m) {
        m.size.equalToSuperview();
        m.center.equalToSuperview();
    });
}

// A full-size view of one kind: made on first use, added when out of the
// tree, constrained on every fetch.
template <class T>
std::shared_ptr<T> fetchFullSize(const std::shared_ptr<UIView>& host, const char* key,
                                 const std::function<std::shared_ptr<T>(CGRect)>& make) {
    auto view = viewSlot<T>(*host, key);
    if (!view) {
        view = make(host->bounds());
        setViewSlot(*host, key, view);
    }
    // Must come before constrainToHost, which does nothing for a view without a superview. A view
    // already in the tree keeps its place in the stacking order.
    if (!view->superview()) host->addSubview(view);
    constrainToHost(view);
    return view;
}

void showToastView(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast) {
    showToastDurationPosition(host, toast, JQToastDuration, LWToastPositionCenter);
}

}  // namespace

// ================================================================== fetching

std::shared_ptr<JQLoadingView> jq_getLoadingView(const std::shared_ptr<UIView>& host) {
    return fetchFullSize<JQLoadingView>(host, kLoadingViewKey, [&host](CGRect frame) {
        auto view = JQLoadingView::create(frame);
        // Set once, when the view is made; this is the link by which a tap on the error state
        // reaches loadingViewReload. Capturing the host by reference works because make runs
        // before fetchFullSize returns.
        view->setDelegate(host);
        return view;
    });
}

std::shared_ptr<JQBigLoadingView> jq_getBigLoadingView(const std::shared_ptr<UIView>& host) {
    return fetchFullSize<JQBigLoadingView>(host, kBigLoadingViewKey,
                                           [](CGRect frame) { return std::make_shared<JQBigLoadingView>(frame); });
}

std::shared_ptr<JQDotBigLoadingView> jq_getDotBigLoadingView(const std::shared_ptr<UIView>& host) {
    return fetchFullSize<JQDotBigLoadingView>(host, kDotBigLoadingViewKey,
                                              [](CGRect frame) { return std::make_shared<JQDotBigLoadingView>(frame); });
}

std::shared_ptr<JQQueuingLoadingView> jq_getQueuingLoadingView(const std::shared_ptr<UIView>& host) {
    return fetchFullSize<JQQueuingLoadingView>(
        host, kQueuingLoadingViewKey, [](CGRect frame) { return std::make_shared<JQQueuingLoadingView>(frame); });
}

// Unlike the full-size fetch, this adds and constrains the view just when it is made. A view that
// was removed but still sits in the slot would be returned without being added again.
std::shared_ptr<JQControllerImageUploadingView> jq_getImageUploadingView(const std::shared_ptr<UIView>& host) {
    auto view = viewSlot<JQControllerImageUploadingView>(*host, kImageUploadingViewKey);
    if (!view) {
        view = std::make_shared<JQControllerImageUploadingView>(host->bounds());
        host->addSubview(view);
        constrainToHost(view);
        setViewSlot(*host, kImageUploadingViewKey, view);
    }
    return view;
}

// Neither adds nor sizes the view; the two jq_showEmpty functions do that on each show.
std::shared_ptr<JQEmptyView> jq_getEmptyView(const std::shared_ptr<UIView>& host) {
    auto view = viewSlot<JQEmptyView>(*host, kEmptyViewKey);
    if (!view) {
        view = std::make_shared<JQEmptyView>(CGRectZero);
        setViewSlot(*host, kEmptyViewKey, view);
    }
    return view;
}

// ================================================================== loading view

void _jq_showLoadingView(const std::shared_ptr<UIView>& host) {
    auto view = jq_getLoadingView(host);
    if (!view->superview()) host->addSubview(view);
    host->bringSubviewToFront(view);
}

void jq_showLoading(const std::shared_ptr<UIView>& host) {
    _jq_showLoadingView(host);
    auto view = jq_getLoadingView(host);
    view->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    view->setState(JQLoadingViewStateLoading);
}

void jq_showWhiteLoading(const std::shared_ptr<UIView>& host) {
    _jq_showLoadingView(host);
    auto view = jq_getLoadingView(host);
    view->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    view->setState(JQLoadingViewStateLoading);
}

void jq_hideLoading(const std::shared_ptr<UIView>& host) {
    // The fetch adds the view if it was out of the tree, and makes it if the host had none; the
    // removal below undoes the adding. The stored retry callback is not cleared.
    auto view = jq_getLoadingView(host);
    view->stopAnimating();
    view->removeFromSuperview();
}

// Leaves the background and the stacking order as they were, unlike jq_showLoading.
void jq_showActivityOnTopPosition(const std::shared_ptr<UIView>& host) {
    auto view = jq_getLoadingView(host);
    view->setState(JQLoadingViewStateLoading);
    if (view->subviews().empty()) return;
    // Takes the first subview to be the spinner, so it depends on the order in which the loading
    // view adds its children.
    const auto spinner = view->subviews().front();
    // Read before the constraints are remade, so that the spinner keeps its present size while its
    // centre moves.
    const CGSize size = spinner->bounds().size;
    KVLayout::remake(spinner, [size](KVConstraintMaker& m) {
        m.size.equalTo(size);
        m.centerX.equalToSuperview();
        m.centerY.equalToSuperview().offset(50);
    });
    view->setNeedsLayout();
}

// Each call fetches its view first, so a host that never showed one of the three kinds gets it
// made and removed here.
void jq_hideAllLoading(const std::shared_ptr<UIView>& host) {
    jq_hideLoading(host);
    jq_hideBigLoading(host);
    jq_hideDotBigLoading(host);
}

// ================================================================== load error and retry

bool JQNetworkIsNotReachable() {
    // The status is asked for just when monitoring is on; the order of the two tests matters.
    return QVNetConfig::isMonitoringReachability() &&
           KVReachability::sharedReachability()->status() == KVReachabilityStatus::NotReachable;
}

std::shared_ptr<JQLoadingView> jq_showLoadErrorWithLoadingViewStateRetryBlock(const std::shared_ptr<UIView>& host,
                                                                             unsigned long long state,
                                                                             JQRetryBlock retry) {
    // Reachability has the last word on the network state: asking for a network error while the
    // network is up shows the server-busy state instead. Other states pass unchanged.
    if (state == JQLoadingViewStateNetworkError && !JQNetworkIsNotReachable()) state = JQLoadingViewStateServerBusy;
    _jq_showLoadingView(host);
    auto view = jq_getLoadingView(host);
    view->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    view->setState(state);
    // The host owns this callback until the next error replaces it, so a callback that holds the
    // host strongly keeps it alive in a cycle; capture it weakly. An empty one clears the slot, or
    // a tap would run the retry of an earlier error.
    if (retry) host->setAssociatedObject(kRetryBlockKey, std::move(retry), objc::AssociationPolicy::Copy);
    else host->setAssociatedObject(kRetryBlockKey, std::any{});
    return view;
}

std::shared_ptr<JQLoadingView> jq_showLoadErrorWithNetworkErrorRetryBlock(const std::shared_ptr<UIView>& host,
                                                                         const NSErrorPtr&, JQRetryBlock retry) {
    // The error's code plays no part in the choice of state: a time-out on a reachable network
    // shows as server busy.
    return jq_showLoadErrorWithLoadingViewStateRetryBlock(host, JQLoadingViewStateNetworkError, std::move(retry));
}

// The spinner is set before the retry runs. A retry that fails at once may show a new error, and
// setting the state afterwards would cover it. The callback stays stored, so a second failure that
// shows no new error state of its own can still use it.
void loadingViewReload(const std::shared_ptr<UIView>& host) {
    auto view = jq_getLoadingView(host);
    view->setState(JQLoadingViewStateLoading);
    view->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    // A copy: the callback may show a new error, which replaces the slot.
    if (auto retry = slot<JQRetryBlock>(*host, kRetryBlockKey)) retry();
}

// ================================================================== empty state

std::shared_ptr<JQEmptyView> jq_showEmptyWithImageText(const std::shared_ptr<UIView>& host,
                                                      const std::shared_ptr<UIImage>& image, const std::string& text) {
    auto view = jq_getEmptyView(host);
    view->setImage(image);
    view->setText(text);
    // The frame is a copy of the host's present size, not a constraint: after the host is resized,
    // the empty view fits again at the next show.
    view->setFrame(CGRectMake(0, 0, host->bounds().size.width, host->bounds().size.height));
    host->addSubview(view);
    host->bringSubviewToFront(view);
    return view;
}

// Works like jq_showEmptyWithImageText but also sets the scale on the same reused view. The plain
// variant does not touch the scale.
std::shared_ptr<JQEmptyView> jq_showEmptyWithImageScaleText(const std::shared_ptr<UIView>& host,
                                                           const std::shared_ptr<UIImage>& image, double scale,
                                                           const std::string& text) {
    auto view = jq_getEmptyView(host);
    view->setImage(image);
    view->setText(text);
    view->setScale(static_cast<float>(scale));
    view->setFrame(CGRectMake(0, 0, host->bounds().size.width, host->bounds().size.height));
    host->addSubview(view);
    host->bringSubviewToFront(view);
    return view;
}

void jq_hideEmptyView(const std::shared_ptr<UIView>& host) { jq_getEmptyView(host)->removeFromSuperview(); }

// ================================================================== big, dot, queueing, uploading

void jq_showBigLoadingWithText(const std::shared_ptr<UIView>& host, const std::optional<std::string>& text) {
    // The fetch has already added the view, which is why no addSubview follows. Missing text
    // becomes an empty label, replacing the text of an earlier show.
    auto view = jq_getBigLoadingView(host);
    view->label()->setText(text.value_or(""));
    view->sizeToFit();
    view->startAnimating();
}

void jq_hideBigLoading(const std::shared_ptr<UIView>& host) {
    auto view = jq_getBigLoadingView(host);
    view->stopAnimating();
    view->removeFromSuperview();
}

// Reads the slot directly: jq_getBigLoadingView would add the view and make the answer true each
// time. A view kept in the slot but out of the tree counts as not showing.
bool jq_hasBigLoading(const UIView& host) {
    auto view = viewSlot<JQBigLoadingView>(host, kBigLoadingViewKey);
    return view && view->superview();
}

void jq_showDotBigLoadingWithImageAndText(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIImage>& image,
                                         const std::optional<std::string>& text) {
    auto view = jq_getDotBigLoadingView(host);
    view->loading()->setImage(image);
    view->label()->setText(text.value_or(""));
    view->sizeToFit();
    view->startAnimating();
}

// Leaves the image alone, so a reused view keeps the one set by
// jq_showDotBigLoadingWithImageAndText.
void jq_showDotBigLoadingWithText(const std::shared_ptr<UIView>& host, const std::optional<std::string>& text) {
    auto view = jq_getDotBigLoadingView(host);
    view->label()->setText(text.value_or(""));
    view->sizeToFit();
    view->startAnimating();
}

void jq_hideDotBigLoading(const std::shared_ptr<UIView>& host) {
    auto view = jq_getDotBigLoadingView(host);
    view->stopAnimating();
    view->removeFromSuperview();
}

// Like jq_hasBigLoading, this must not go through the fetch function, which would add the view.
bool jq_hasDotBigLoading(const UIView& host) {
    auto view = viewSlot<JQDotBigLoadingView>(host, kDotBigLoadingViewKey);
    return view && view->superview();
}

void jq_showQueuingLoadingWithText(const std::shared_ptr<UIView>& host, const std::optional<std::string>& text) {
    // The fetch is what shows the view; setting the label is all that remains.
    jq_getQueuingLoadingView(host)->label()->setText(text.value_or(""));
}

void jq_hideQueuingLoading(const std::shared_ptr<UIView>& host) {
    jq_getQueuingLoadingView(host)->removeFromSuperview();
}

void jq_showImageUploadingView(const std::shared_ptr<UIView>& host) {
    auto view = jq_getImageUploadingView(host);
    if (auto superview = view->superview()) superview->bringSubviewToFront(view);
}

void jq_hideImageUploadingView(const std::shared_ptr<UIView>& host) {
    jq_getImageUploadingView(host)->removeFromSuperview();
    // Without this the next show would find the removed view in the slot, and
    // jq_getImageUploadingView would return it without adding it.
    setViewSlot(*host, kImageUploadingViewKey, nullptr);
}

// ================================================================== busy overlay and progressive loading

std::shared_ptr<UIView> loadingView(const std::shared_ptr<UIView>& host) {
    // Placed by frames from the host's bounds at the time of making, and not constrained. To have
    // it laid out for a new size, clear the slot with setLoadingView and a null view; the next
    // read builds it again.
    if (auto overlay = slot<std::shared_ptr<UIView>>(*host, &kBusyOverlayKey)) return overlay;
    auto overlay = std::make_shared<UIView>(host->bounds());
    overlay->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    const CGRect b = overlay->bounds();

    auto image = std::make_shared<UIImageView>(CGRectMake(0, 0, 124, 124));
    // In a host of 320 x 480 the image is centred at y 222 and spans 160 to 284, so the label
    // starts at 284.
    image->setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b) - 18));
    const std::string path = jqfeedback::resourcePath("system_busy", "gif", "");
    // Without the file the image view stays empty but keeps its 124 points, so the label does not
    // move.
    if (!path.empty()) image->setImage(jqfeedback::animatedImageWithGIFFile(path));
    overlay->addSubview(image);

    auto label = std::make_shared<UILabel>();
    label->setFont(JQStyleSpec::fontWithCode("14_gray2_regular").value_or(UIFont::systemFontOfSize(14)));
    label->setTextColor(JQStyleSpec::colorWithCode("14_gray2_regular"));
    label->setText("正在拼命加载…");
    // The label must have its size before the next line can centre it: a width of 100 in a
    // 320-point host gives x 110.
    label->sizeToFit();
    label->setFrame(CGRectMake(CGRectGetMidX(b) - label->bounds().size.width / 2, CGRectGetMaxY(image->frame()),
                               label->bounds().size.width, label->bounds().size.height));
    overlay->addSubview(label);

    setLoadingView(host, overlay);
    return overlay;
}

void setLoadingView(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& view) {
    // Changes the slot alone; a former overlay that is in the tree stays there.
    setViewSlot(*host, &kBusyOverlayKey, view);
}

void setLoadingState(const std::shared_ptr<UIView>& host, unsigned long long state) {
    // Builds the overlay even for state zero; on a host without one it is then hidden and not
    // added.
    auto overlay = loadingView(host);
    if (state != 0) {
        if (!overlay->superview()) host->addSubview(overlay);
        host->bringSubviewToFront(overlay);
        overlay->setHidden(false);
    } else {
        overlay->setHidden(true);
    }
}

// With true the spinner stays until it is hidden and no timer is set. With false a pending timer
// is replaced, so the wait counts from the latest call: calls at 0 s and 1.5 s bring the overlay
// at 3.5 s, not at 2 s.
void jq_showProgressive(const std::shared_ptr<UIView>& host, bool immediately) {
    jq_showLoading(host);
    if (immediately) return;
    if (auto timer = requestTimer(*host)) timer->invalidate();
    // The timer holds the host until it fires or is invalidated.
    auto timer = NSTimer::scheduledTimerWithTimeInterval(kProgressiveDelay, false,
                                                         [host](const std::shared_ptr<NSTimer>& t) {
                                                             // Marks the swap as done: jq_hideProgressive takes a
                                                             // valid timer to mean that the spinner is still up.
                                                             t->invalidate();
                                                             jq_hideLoading(host);
                                                             setLoadingState(host, 1);
                                                         });
    setRequestTimer(host, timer);
}

void jq_showProgressive(const std::shared_ptr<UIView>& host) { jq_showProgressive(host, false); }

// The timer tells which view is showing. Hidden after 1 s, the timer is still valid, so it is
// cancelled and the spinner goes; after 3 s it has fired, so the busy overlay is hidden. A spinner
// shown with true has no timer of its own, so hide it with true as well.
void jq_hideProgressive(const std::shared_ptr<UIView>& host, bool immediately) {
    auto timer = requestTimer(*host);
    if (!immediately && !(timer && timer->isValid())) {
        if (timer) timer->invalidate();
        setLoadingState(host, 0);
    } else {
        if (timer) timer->invalidate();
        jq_hideLoading(host);
    }
}

void jq_hideProgressive(const std::shared_ptr<UIView>& host) { jq_hideProgressive(host, false); }

// A fired or cancelled timer stays in the slot, so test isValid and not just for null.
std::shared_ptr<NSTimer> requestTimer(const UIView& host) {
    return slot<std::shared_ptr<NSTimer>>(host, &kRequestTimerKey);
}

void setRequestTimer(const std::shared_ptr<UIView>& host, const std::shared_ptr<NSTimer>& timer) {
    host->setAssociatedObject(&kRequestTimerKey, timer ? std::any(timer) : std::any{});
}

// False on a host where it was never set, as slot then returns bool{}.
bool showProgressive(const UIView& host) { return slot<bool>(host, &kShowProgressiveKey); }

void setShowProgressive(const std::shared_ptr<UIView>& host, bool value) {
    host->setAssociatedObject(&kShowProgressiveKey, value);
}

// ================================================================== toasts

void showToastWithText(const std::shared_ptr<UIView>& host, const std::string& text) {
    showToastView(host, JQToastView::toastWithTextWithActivity(text, false));
}

void showIconToastWithText(const std::shared_ptr<UIView>& host, unsigned long long type, const std::string& text) {
    showToastView(host, JQToastView::toastTextWithType(text, type));
}

void showSucToastWithText(const std::shared_ptr<UIView>& host, const std::string& text) {
    showIconToastWithText(host, JQToastTypeSuccess, text);
}

void showFailToastWithText(const std::shared_ptr<UIView>& host, const std::string& text) {
    showIconToastWithText(host, JQToastTypeFailure, text);
}

void showInfoToastWithText(const std::shared_ptr<UIView>& host, const std::string& text) {
    showIconToastWithText(host, JQToastTypePrompt, text);
}

void showErrorToastwithErrorMsg(const std::shared_ptr<UIView>& host, const std::optional<std::string>& message) {
    showErrorToastwithErrorMsgAndDefaultErrorMsg(host, message, std::nullopt);
}

// An empty message counts as missing: "" with the default "Failed" shows "Failed". The toast is
// the plain one, without the failure icon.
void showErrorToastwithErrorMsgAndDefaultErrorMsg(const std::shared_ptr<UIView>& host,
                                                  const std::optional<std::string>& message,
                                                  const std::optional<std::string>& defaultMessage) {
    if (message && !message->empty()) showToastWithText(host, *message);
    else if (defaultMessage && !defaultMessage->empty()) showToastWithText(host, *defaultMessage);
}

bool jq_networkTimeout(const NSError& error) {
    // Codes have a meaning just within their domain, so the same number from another domain must
    // not match. Within it, a cancelled request is not in the list below and gives false.
    if (error.domain != NSURLErrorDomain) return false;
    switch (error.code) {
        case NSURLErrorTimedOut:
        case NSURLErrorCannotFindHost:
        case NSURLErrorCannotConnectToHost:
        case NSURLErrorNetworkConnectionLost:
        case NSURLErrorNotConnectedToInternet:
        case -1006:  // DNS lookup failed
            return true;
        default:
            return false;
    }
}

void showErrorToastwithNetworkError(const std::shared_ptr<UIView>& host, const NSErrorPtr& error) {
    if (error && jq_networkTimeout(*error)) showToastWithText(host, kNetworkErrorText);
}

// The slot holds a pointer to the vector, so callers change the one shared queue; a vector held by
// value would be copied by slot and a push_back would be lost.
std::shared_ptr<std::vector<std::string>> toastQueue(const std::shared_ptr<UIView>& host) {
    auto queue = slot<std::shared_ptr<std::vector<std::string>>>(*host, kToastQueueKey);
    if (!queue) {
        queue = std::make_shared<std::vector<std::string>>();
        setToastQueue(host, queue);
    }
    return queue;
}

void setToastQueue(const std::shared_ptr<UIView>& host, std::shared_ptr<std::vector<std::string>> queue) {
    host->setAssociatedObject(kToastQueueKey, queue ? std::any(std::move(queue)) : std::any{});
}

// A text stays in the queue while it is on screen, so a non-empty queue means that a followOn
// block is pending and will reach the new text. Just the call that finds the queue empty shows its
// text and starts the chain; a second chain would remove texts too early. Equal texts are queued
// separately.
void queuedShowToastWithText(const std::shared_ptr<UIView>& host, const std::string& text) {
    auto queue = toastQueue(host);
    if (!queue->empty()) {
        queue->push_back(text);
        return;
    }
    showToastWithText(host, text);
    queue->push_back(text);
    followOn(host);
}

// With a fade of 0.2 s the delay is 2.5 s, or 2,500,000,000 ns: for A, B and C queued together, B
// shows at 2.5 s, C at 5 s, and the queue is empty at 7.5 s.
void followOn(const std::shared_ptr<UIView>& host) {
    const double fade = LWToastSetting::shareLWToastSetting()->LWToastFadeDuration();
    const double delay = fade + JQToastDuration + kQueuedToastGap;
    // Held weakly so that waiting texts do not keep a discarded host alive; the chain ends when
    // the host is gone.
    std::weak_ptr<UIView> weakHost = host;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(delay * 1e9)), dispatch_get_main_queue(),
                   [weakHost] {
                       auto h = weakHost.lock();
                       if (!h) return;
                       auto queue = toastQueue(h);
                       // Drops the text whose time is over, then shows the new front. The test
                       // covers a queue replaced or emptied during the wait.
                       if (!queue->empty()) queue->erase(queue->begin());
                       if (queue->empty()) return;
                       showToastWithText(h, queue->front());
                       // Schedules another block and returns, so a long queue does not deepen the
                       // call stack. The fade time is read anew for each text.
                       followOn(h);
                   });
}
