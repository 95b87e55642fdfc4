/*
 * Decides from a stored date whether the notification reminder is due, builds its card and puts it
 * on screen inside an alert container. The static entry point runs these steps in that order. The
 * popup keeps no pointer to its container: hide() finds it as the superview, so the popup must be
 * put up through show(). Both buttons end in hide(), the opening one after a delay.
 */
#include "QVHome/Float/QVOpenPushRemindView.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+JQUI.h"
#include "JQUI/Popup/JQAlertContainerView.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "QVUtils/NSUserDefaults+QVFlags.h"
#include "UIKit/KVLayout.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVOpenPushRemindView);

// Lays the card out from top to bottom, each view tied to the bottom of the one above it. Each
// view is added to its parent before its constraints are made, since these refer to the superview.
// self_as is called only inside the button actions, when the popup already has an owner.
QVOpenPushRemindView::QVOpenPushRemindView(CGRect frame) {
    setFrame(frame);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.5));

    card_ = std::make_shared<UIView>();
    // White also stands in when the style's colour code gives no colour.
    card_->setBackgroundColor(
        JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->white()).value_or(UIColor::whiteColor()));
    card_->layer()->setCornerRadius(8);
    // Without clipping, the picture's square top corners would cover the card's rounded ones.
    card_->setClipsToBounds(true);
    addSubview(card_);
    auto image = JQStyleSpec::getImageWithName("homepage_notification_bg");
    // The picture keeps its proportions across the card's width; the card is
    // as tall as the picture and the fixed rows under it.
    const CGFloat ratio = image && image->size().width > 0 ? image->size().height / image->size().width : 0;
    KVLayout::make(card_, [&](KVConstraintMaker& m) {
        m.centerY.equalToSuperview().offset(-40);
        m.left.equalToSuperview().offset(30);
        m.right.equalToSuperview().offset(-30);
        // The constants are the gaps and heights under the picture, 210 in all, and must change
        // with them. A card 300 wide with a picture ratio of 0.5 is 150 + 210 = 360 tall; without
        // a usable picture the ratio is 0 and the card is 210.
        m.height.equalTo(KVLayout::width(card_)).multipliedBy(ratio).offset(28 + 26 + 8 + 48 + 34 + 42 + 24);
    });

    picture_ = std::make_shared<UIImageView>(image);
    picture_->setContentMode(UIViewContentMode::ScaleAspectFit);
    card_->addSubview(picture_);
    KVLayout::make(picture_, [&](KVConstraintMaker& m) {
        m.top.left().right().equalToSuperview();
        // The same ratio as in the card's height, so the picture fills its frame without empty
        // bands.
        m.height.equalTo(KVLayout::width(card_)).multipliedBy(ratio);
    });

    title_ = std::make_shared<UILabel>();
    title_->setFont(UIFont::boldSystemFontOfSize(18));
    title_->setTextColor(jqui::hexColor(0x333333));
    title_->setTextAlignment(NSTextAlignmentCenter);
    title_->setText("小岫能帮您开启消息通知哦！");
    card_->addSubview(title_);
    KVLayout::make(title_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(picture_)).offset(28);
        m.centerX.equalToSuperview();
        m.height.equalTo(26);
    });

    message_ = std::make_shared<UILabel>();
    message_->setFont(UIFont::systemFontOfSize(14));
    message_->setTextColor(jqui::hexColor(0x7F7F7F));
    message_->setTextAlignment(NSTextAlignmentCenter);
    // Zero lifts the label's one-line limit, which the line break in the text needs.
    message_->setNumberOfLines(0);
    setJqText(*message_, std::string("为确保您正常接收预约成功、促销\n活动等消息提醒"));
    card_->addSubview(message_);
    KVLayout::make(message_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(title_)).offset(8);
        m.centerX.equalToSuperview();
        m.height.equalTo(48);
    });

    openButton_ = std::make_shared<JQButton>();
    openButton_->setBackgroundColor(jqui::hexColor(0xCF2D26));
    openButton_->setNormalBackgroundColor(jqui::hexColor(0xCF2D26));
    openButton_->layer()->setCornerRadius(2);
    openButton_->setClipsToBounds(true);
    openButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(16));
    openButton_->setTitle("立即开启", UIControlStateNormal);
    openButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    card_->addSubview(openButton_);
    KVLayout::make(openButton_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(message_)).offset(34);
        m.centerX.equalToSuperview();
        m.left.equalToSuperview().offset(30);
        m.right.equalToSuperview().offset(-30);
        // The button hangs from the message above and is also pinned to the card's bottom. Both
        // hold at once only because the card's height adds up exactly these rows and gaps.
        m.bottom.equalToSuperview().offset(-24);
        m.height.equalTo(42);
    });

    closeButton_ = std::make_shared<JQButton>();
    closeButton_->setImage(JQStyleSpec::getImageWithName("share_share_icon_delete_nor"), UIControlStateNormal);
    closeButton_->setImage(JQStyleSpec::getImageWithName("share_share_icon_delete_sel"), UIControlStateHighlighted);
    setCustomTouchInset(*closeButton_, UIEdgeInsetsMake(8, 8, 8, 8));
    // Added to the popup and not to the card, which clips its content: the button sits 40 points
    // below the card's edge.
    addSubview(closeButton_);
    KVLayout::make(closeButton_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(card_)).offset(40);
        m.centerX.equalToSuperview();
        m.size.equalTo(CGSizeMake(40, 40));
    });

    // The buttons belong to the popup; each action holds the popup while it
    // runs, since closing may drop the container that keeps it.
    openButton_->addActionForControlEvents(
        [this](UIControl&) {
            auto keep = self_as<QVOpenPushRemindView>();
            openPush();
        },
        UIControlEventTouchUpInside);
    closeButton_->addActionForControlEvents(
        [this](UIControl&) {
            // Taken only for the length of the action. A shared pointer captured by the block
            // would make popup and button keep each other alive.
            auto keep = self_as<QVOpenPushRemindView>();
            hide();
        },
        UIControlEventTouchUpInside);
}

// Asking changes the answer: with notifications off, a call that returns true stores the date, so
// a second call right after it returns false. Call it once per decision.
bool QVOpenPushRemindView::shouldshowOpenPushRemindViewWithIsPushAuthorized(bool authorized) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (authorized) {
        setLastPushRemindAlertedDate(defaults, std::nullopt);
        return false;
    }
    const double now = KVClock::wallNow();
    // The difference is negative for a past date. A reminder 1000000 seconds ago gives -1000000,
    // which is above -1296000, so none is due; 1300000 seconds ago makes one due. Exactly 1296000
    // seconds is still too early, and so is a stored date in the future.
    if (auto last = lastPushRemindAlertedDate(defaults); last && *last - now >= -kQVPushRemindInterval) return false;
    setLastPushRemindAlertedDate(defaults, now);
    return true;
}

// Call on the main thread, as it builds views. No reference is kept here: once show() returns, the
// popup lives through the container that holds it.
void QVOpenPushRemindView::showIfNeededWithIsPushAuthorized(bool authorized) {
    if (!shouldshowOpenPushRemindViewWithIsPushAuthorized(authorized)) return;
    std::make_shared<QVOpenPushRemindView>(UIScreen::mainScreen()->bounds())->show();
}

void QVOpenPushRemindView::routeToSystemPushSet() {
    auto app = UIApplication::sharedApplication();
    auto url = NSURL::URLWithString(UIApplicationOpenSettingsURLString);
    // Does nothing, without a message, when there is no application object, the URL cannot be made
    // or the system refuses it.
    if (app && url && app->canOpenURL(url)) app->openURLOptionsCompletionHandler(url, {}, nullptr);
}

void QVOpenPushRemindView::show() {
    // Takes down a container left from an earlier show(), so showing twice does not leave an empty
    // one behind.
    hide();
    JQAlertContainerView::showWithViewAndTapBlockAutoLayoutAlertLevel(self_as<UIView>(), nullptr, false,
                                                                      kQVPushRemindAlertLevel);
}

// Removes the container, and the popup goes with it. Before show() or after an earlier hide()
// there is no container on screen and the call does nothing. If the popup were added straight to
// another view, that view would be removed instead.
void QVOpenPushRemindView::hide() {
    auto container = superview();
    if (container && container->superview()) container->removeFromSuperview();
}

// The popup closes a second later whether or not the settings could be opened. The weak pointer
// lets a popup closed in the meantime be freed without waiting for the timer.
void QVOpenPushRemindView::openPush() {
    routeToSystemPushSet();
    std::weak_ptr<QVOpenPushRemindView> weak = self_as<QVOpenPushRemindView>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), dispatch_get_main_queue(), [weak] {
        if (auto self = weak.lock()) self->hide();
    });
}
