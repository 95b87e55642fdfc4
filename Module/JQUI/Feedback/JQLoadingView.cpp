/*
 * Shows one of five states with a single set of subviews that is built once and then shown, hidden
 * or refilled. setState stores the value and calls stateChanged, which sets the text, image,
 * spinner and buttons and then forces a layout. Taps on the view and on both buttons end in tap,
 * which asks the weakly held delegate to reload. Reachability notices lead to applyNetworkButtons,
 * which swaps the two buttons while the network error is showing. The view has to come from
 * create, because the action targets and the observer need a shared pointer to the finished
 * object.
 */
#include "JQUI/Feedback/JQLoadingView.h"

#include <sstream>
#include <vector>

#include "JQUI/Views/JQButton.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "Net/KVReachability.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIGestureRecognizer.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "UIKit/UITapGestureRecognizer.h"

// The buttons and the tap recogniser in create name their actions by text, so these names must
// match the strings used there.
OBJC_REGISTER(JQLoadingView, [](objc::Class* cls) {
    cls->addMethod("tap", &JQLoadingView::tap);
    cls->addMethod("errorRetryButtonDidTap:", &JQLoadingView::errorRetryButtonDidTap);
    cls->addMethod("jumpToLocalHtml", &JQLoadingView::jumpToLocalHtml);
});

namespace {

constexpr CGFloat kSpinnerSide = 18;
constexpr CGFloat kContainerAboveCentre = 18;
constexpr CGFloat kLabelBelowImage = 2;
constexpr CGFloat kButtonBelowLabel = 13;

// Compares dotted version texts numerically ("9.3" < "10.0").
int compareVersions(const std::string& a, const std::string& b) {
    // A part that strtol cannot convert becomes 0 and does not stop the comparison.
    auto parts = [](const std::string& text) {
        std::vector<long> out;
        std::stringstream stream(text);
        std::string part;
        while (std::getline(stream, part, '.')) out.push_back(std::strtol(part.c_str(), nullptr, 10));
        return out;
    };
    const auto pa = parts(a), pb = parts(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // Missing parts count as 0, so "10" equals "10.0". For "9.3.5" against "10.0" the first
        // parts decide, 9 < 10, where a plain text comparison would put "9" after "1".
        const long x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool systemBelow10() { return compareVersions(UIDevice::currentDevice()->systemVersion(), "10.0") < 0; }

std::shared_ptr<JQButton> makeButton(const std::string& title) {
    auto button = JQButton::jq_BlackHollowButton();
    button->titleLabel()->setFont(JQStyleSpec::fontWithFontCode("14_regular").value_or(UIFont::systemFontOfSize(14)));
    button->setTitle(title, UIControlStateNormal);
    button->setNormalBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    // Starts hidden, so no button shows until stateChanged picks one.
    button->setHidden(true);
    return button;
}

}  // namespace

JQLoadingView::JQLoadingView(CGRect frame) : UIView(frame) {
    loadSubViews();
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
}

std::shared_ptr<JQLoadingView> JQLoadingView::create(CGRect frame) {
    auto view = std::make_shared<JQLoadingView>(frame);
    view->networkErrorButton_->addTarget(view, "jumpToLocalHtml", UIControlEventTouchUpInside);
    view->errorRetryButton_->addTarget(view, "errorRetryButtonDidTap:", UIControlEventTouchUpInside);
    view->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(view, "tap"));
    // The state is applied once at creation: the spinner turns at once.
    view->setState(JQLoadingViewStateLoading);
    // Below 10 the solution button stays hidden whatever the network does, so a reachability
    // change would have nothing to decide and no observer is added.
    if (!systemBelow10()) {
        std::weak_ptr<JQLoadingView> weakView = view;
        // The centre holds the observer weakly; a gone view drops out.
        NSNotificationCenter::defaultCenter()->addObserver(
            view,
            [weakView](const NSNotification& notification) {
                // The block captures the view weakly as well; a strong capture would keep the view
                // alive for as long as the block is held.
                if (auto v = weakView.lock()) v->reachabilityDidChanged(notification);
            },
            KVReachabilityDidChangeNotification, nullptr);
    }
    return view;
}

JQLoadingView::~JQLoadingView() = default;

void JQLoadingView::loadSubViews() {
    activityIndicator_ = std::make_shared<OVKSNBActivityIndicatorView>(CGRectMake(0, 0, kSpinnerSide, kSpinnerSide));
    activityIndicator_->setColor(JQStylePaletteColor(&JQStyleConfiguration::brand));
    activityIndicator_->setLineWidth(1.5);
    addSubview(activityIndicator_);

    containerView_ = std::make_shared<UIView>();
    addSubview(containerView_);

    errorImageView_ = std::make_shared<UIImageView>();
    containerView_->addSubview(errorImageView_);

    label_ = std::make_shared<UILabel>();
    label_->setNumberOfLines(1);
    label_->setFont(JQStyleSpec::fontWithFontCode("14_regular").value_or(UIFont::systemFontOfSize(14)));
    label_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::gray2));
    label_->setTextAlignment(NSTextAlignmentCenter);
    containerView_->addSubview(label_);

    networkErrorButton_ = makeButton("查看解决方案");
    networkErrorButton_->setFrame(CGRectMake(0, 0, 107, 32));
    addSubview(networkErrorButton_);

    errorRetryButton_ = makeButton("点击重试");
    errorRetryButton_->setFrame(CGRectMake(0, 0, 80, 32));
    addSubview(errorRetryButton_);
}

void JQLoadingView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGFloat midX = CGRectGetMidX(b);
    // Unless someone placed the spinner by constraints (the top position).
    if (activityIndicator_->kvConstraints().empty()) activityIndicator_->setCenter(CGPointMake(midX, CGRectGetMidY(b)));

    // Without an image the size is zero, and the label then sits 2 points below the container's
    // top.
    const CGSize imageSize = errorImageView_->image() ? errorImageView_->image()->size() : CGSizeZero;
    const CGSize labelSize = label_->sizeThatFits(CGSizeZero);
    const CGFloat containerHeight = imageSize.height + kLabelBelowImage + labelSize.height;
    // The container's middle lies 18 points above the view's middle. In a view 600 high, an image
    // of 100 and a label of 17 give a container height of 119 and a top of 300 - 18 - 59.5 =
    // 222.5.
    containerView_->setFrame(CGRectMake(0, CGRectGetMidY(b) - kContainerAboveCentre - containerHeight / 2,
                                        b.size.width, containerHeight));
    errorImageView_->setFrame(CGRectMake((b.size.width - imageSize.width) / 2, 0, imageSize.width, imageSize.height));
    label_->setFrame(CGRectMake((b.size.width - labelSize.width) / 2, imageSize.height + kLabelBelowImage,
                                labelSize.width, labelSize.height));

    // Continuing those numbers, the button starts at 222.5 + 119 + 13 = 354.5.
    const CGFloat buttonTop = CGRectGetMaxY(containerView_->frame()) + kButtonBelowLabel;
    // Both buttons get the same place, which works because at most one of them is visible at a
    // time. Their sizes are the ones set in loadSubViews.
    for (const auto& button : {networkErrorButton_, errorRetryButton_}) {
        const CGSize size = button->bounds().size;
        button->setFrame(CGRectMake(midX - size.width / 2, buttonTop, size.width, size.height));
    }
}

void JQLoadingView::setState(unsigned long long state) {
    const unsigned long long old = state_;
    state_ = state;
    // The new value is stored before the change is announced, so an observer that reads state()
    // sees it, but the subviews are updated only afterwards.
    didChangeValueForKey("state", old, state);
    stateChanged();
}

void JQLoadingView::stopAnimating() { activityIndicator_->stopAnimating(); }

void JQLoadingView::tap() {
    // Loading and empty ignore taps, so touching the view during a load does not ask for another
    // reload.
    if (state_ != JQLoadingViewStateServerBusy && state_ != JQLoadingViewStateNetworkError &&
        state_ != JQLoadingViewStateLongQueue)
        return;
    // The locked pointer keeps the host alive during the call. If the host is gone or does not
    // answer the selector, the tap does nothing.
    auto delegate = delegate_.lock();
    if (delegate && delegate->respondsToSelector(JQLoadingViewReloadSelector))
        objc::send<void()>(delegate, JQLoadingViewReloadSelector);
}

void JQLoadingView::errorRetryButtonDidTap(const id&) { tap(); }

// The solution button is offered when there is no network at all. There is
// no solution page to show, so the button does what the rest of the error
// page does, rather than swallowing the tap: it asks the host to retry.
void JQLoadingView::jumpToLocalHtml() { tap(); }

bool JQLoadingView::shouldHideNetworkerrorButton() {
    // The version is tested first, so older systems settle on the retry button without asking for
    // the network status.
    if (systemBelow10()) return true;
    return !JQNetworkIsNotReachable();
}

void JQLoadingView::reachabilityDidChanged(const NSNotification&) {
    // The other states choose their buttons without regard to the network. Without this check a
    // network change could put a button on the empty page or over the spinner.
    if (state_ == JQLoadingViewStateNetworkError) applyNetworkButtons();
}

void JQLoadingView::applyNetworkButtons() {
    // Exactly one of the two buttons is visible afterwards: the solution button when there is no
    // network on system 10 or later, the retry button otherwise.
    const bool hideSolution = shouldHideNetworkerrorButton();
    networkErrorButton_->setHidden(hideSolution);
    errorRetryButton_->setHidden(!hideSolution);
}

std::string JQLoadingView::textForState(unsigned long long state) {
    switch (state) {
        case JQLoadingViewStateEmpty:
            return "抱歉，没有找到商品";
        case JQLoadingViewStateServerBusy:
            return "太火爆了，请稍后再试";
        case JQLoadingViewStateNetworkError:
            return "网络状态待提升，点击重试";
        case JQLoadingViewStateLongQueue:
            return "前方排队人数较多，请重试";
        default:
            return "";
    }
}

std::string JQLoadingView::imageNameForState(unsigned long long state) {
    switch (state) {
        case JQLoadingViewStateEmpty:
            return "emptyerror_empty_icon_returngoods";
        case JQLoadingViewStateServerBusy:
        case JQLoadingViewStateLongQueue:
            return "emptyerror_empty_icon_dataerror";
        case JQLoadingViewStateNetworkError:
            return "emptyerror_empty_icon_nowifi";
        default:
            return "";
    }
}

void JQLoadingView::stateChanged() {
    containerView_->setHidden(false);
    // Text and image are looked up from state_, so the new state must be stored before
    // stateChanged runs.
    auto showError = [this] {
        label_->setText(textForState(state_));
        errorImageView_->setImage(UIImage_jq_imageNamed(imageNameForState(state_), "JQUI"));
        activityIndicator_->stopAnimating();
        activityIndicator_->setHidden(true);
    };
    switch (state_) {
        case JQLoadingViewStateLoading:
            // The container still holds the text and image of an earlier error, so it is hidden as
            // a whole instead of being emptied.
            containerView_->setHidden(true);
            activityIndicator_->startAnimating();
            activityIndicator_->setHidden(false);
            networkErrorButton_->setHidden(true);
            errorRetryButton_->setHidden(true);
            break;
        case JQLoadingViewStateEmpty:
            showError();
            networkErrorButton_->setHidden(true);
            errorRetryButton_->setHidden(true);
            break;
        case JQLoadingViewStateServerBusy:
        case JQLoadingViewStateLongQueue:
            showError();
            networkErrorButton_->setHidden(true);
            errorRetryButton_->setHidden(false);
            break;
        case JQLoadingViewStateNetworkError:
            showError();
            applyNetworkButtons();
            break;
        // An unknown value leaves the spinner, text, image and buttons as the previous state set
        // them; only the container is made visible.
        default:
            break;
    }
    // A new text or image changes the container's height and with it the button's position, so the
    // frames are recomputed at once and not in a later layout pass.
    setNeedsLayout();
    layoutIfNeeded();
}
