#include "QVHome/Bar/QVHomeBar.h"

#include <algorithm>

#include "Foundation/NSNotificationCenter.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVHome/Data/QVHomeMessageRequest.h"
#include "QVHome/Cells/QVHomeStatistics.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVPushMessageManager/QVPushMessageManager.h"
#include "UIKit/KVLayout.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVHomeBar);

namespace {

// The top banner row's height over the screen width (467 ÷ 375).
constexpr CGFloat kTopBannerRatio = 1.2453333333333334;
constexpr unsigned kDarkCaption = 0x333333;

std::shared_ptr<UIImage> homeImage(const std::string& name) { return UIImage_jq_imageNamed(name, kQVHomeBundleName); }

std::shared_ptr<UILabel> caption(const std::string& text) {
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::systemFontOfSize(10));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setText(text);
    return label;
}

bool beginsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

QVHomeBar::QVHomeBar(CGRect frame) : observerToken_(std::make_shared<NSObject>()) {
    setFrame(frame);
    setBackgroundColor(UIColor::clearColor());

    iconContainer_ = std::make_shared<UIView>();
    iconContainer_->setBackgroundColor(UIColor::clearColor());
    addSubview(iconContainer_);
    KVLayout::make(iconContainer_, [&](KVConstraintMaker& m) {
        m.left.bottom().width().equalToSuperview();
        m.height.equalTo(53);
    });

    doodleOnline_ = std::make_shared<UIImageView>(homeImage("home_doodle"));
    doodleOnline_->setUserInteractionEnabled(true);
    iconContainer_->addSubview(doodleOnline_);
    KVLayout::make(doodleOnline_, [&](KVConstraintMaker& m) {
        m.left.equalToSuperview();
        m.centerY.equalToSuperview();
        m.size.equalTo(CGSizeMake(280, 37));
    });

    doodleTitle_ = std::make_shared<UIImageView>(homeImage("home_doodle_title"));
    doodleTitle_->setHidden(true);
    iconContainer_->addSubview(doodleTitle_);
    KVLayout::make(doodleTitle_, [&](KVConstraintMaker& m) {
        m.left.equalToSuperview().offset(15);
        m.centerY.equalToSuperview();
        m.size.equalTo(CGSizeMake(115, 30));
    });

    messageContainerView_ = std::make_shared<UIView>();
    iconContainer_->addSubview(messageContainerView_);
    KVLayout::make(messageContainerView_, [&](KVConstraintMaker& m) {
        m.right.equalToSuperview().offset(-7);
        m.centerY.equalToSuperview();
        m.size.equalTo(CGSizeMake(35, 33));
    });
    msgIcon_ = std::make_shared<UIImageView>(homeImage("home_message_white"));
    messageContainerView_->addSubview(msgIcon_);
    KVLayout::make(msgIcon_, [&](KVConstraintMaker& m) {
        m.centerX.equalToSuperview();
        m.top.equalToSuperview();
        m.size.equalTo(CGSizeMake(18, 18));
    });
    msgText_ = caption("消息");
    messageContainerView_->addSubview(msgText_);
    KVLayout::make(msgText_, [&](KVConstraintMaker& m) {
        m.centerX.equalToSuperview();
        m.top.equalTo(KVLayout::bottom(msgIcon_));
        m.width.equalToSuperview();
        m.height.equalTo(15);
    });
    badge_ = std::make_shared<UIView>();
    badge_->setBackgroundColor(jqui::hexColor(0xDD1921));
    badge_->layer()->setCornerRadius(3);
    badge_->setClipsToBounds(true);
    badge_->setHidden(true);
    messageContainerView_->addSubview(badge_);
    KVLayout::make(badge_, [&](KVConstraintMaker& m) {
        m.right.equalTo(KVLayout::right(msgIcon_)).offset(3);
        m.top.equalToSuperview().offset(-2);
        m.size.equalTo(CGSizeMake(6, 6));
    });

    searchContainerView_ = std::make_shared<UIView>();
    iconContainer_->addSubview(searchContainerView_);
    KVLayout::make(searchContainerView_, [&](KVConstraintMaker& m) {
        m.right.equalTo(KVLayout::left(messageContainerView_));
        m.bottom.equalTo(KVLayout::bottom(messageContainerView_));
        m.size.equalTo(CGSizeMake(35, 33));
    });
    searchText_ = caption("搜索");
    searchContainerView_->addSubview(searchText_);
    KVLayout::make(searchText_, [&](KVConstraintMaker& m) {
        m.centerX.equalToSuperview();
        m.bottom.equalToSuperview();
        m.width.equalToSuperview();
        m.height.equalTo(15);
    });
    searchIcon_ = std::make_shared<UIImageView>(homeImage("home_search_white"));
    searchContainerView_->addSubview(searchIcon_);
    KVLayout::make(searchIcon_, [&](KVConstraintMaker& m) {
        m.centerX.equalToSuperview().offset(-1);
        m.bottom.equalTo(KVLayout::top(searchText_));
        m.size.equalTo(CGSizeMake(18, 18));
    });
}

QVHomeBar::~QVHomeBar() { NSNotificationCenter::defaultCenter()->removeObserver(observerToken_); }

std::shared_ptr<QVHomeBar> QVHomeBar::create(CGRect frame) {
    auto bar = std::make_shared<QVHomeBar>(frame);
    std::weak_ptr<QVHomeBar> weak = bar;
    addTapActionWithBlock(bar->doodleOnline_, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->doodleTaped();
    });
    addTapActionWithBlock(bar->searchContainerView_, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->searchTaped();
    });
    addTapActionWithBlock(bar->messageContainerView_, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->msgTaped();
    });
    QVPushMessageManager::instance()->setAllReadStatusCallBack([weak](bool allRead) {
        auto self = weak.lock();
        if (self && allRead) self->badge_->setHidden(true);
    });
    bar->startUnreadQuery();
    bar->addObservers();
    return bar;
}

CGFloat QVHomeBar::barHeight() { return JQStatusBarHeight() + 50; }

void QVHomeBar::startUnreadQuery() {
    std::weak_ptr<QVHomeBar> weak = self_as<QVHomeBar>();
    std::make_shared<QVHomeMessageRequest>()->startWithSuccess(
        [weak](const auto&, const auto&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            setApplicationIconBadgeNumberZero();
            auto message = QVDataObject<QVHomeMessageModel>(data);
            if (!message) return;
            self->badge_->setHidden(message->unReadCount <= 0);
            // Kept only in a feed the bar already holds; a later feed brings
            // its own message entry.
            if (!message->jumpUrl.empty() && self->model_) {
                if (!self->model_->message) self->model_->message = std::make_shared<QVHomeMessageModel>();
                self->model_->message->jumpUrl = message->jumpUrl;
            }
        },
        nullptr);
}

void QVHomeBar::setModel(const std::shared_ptr<QVHomePageResourceModel>& model) {
    model_ = model;
    const std::string picture = model_ && model_->doodle ? model_->doodle->pictureUrl : "";
    if (!picture.empty()) {
        if (!beginsWith(picture, "http")) {
            if (auto image = homeImage(picture)) doodleOnline_->setImage(image);
        } else {
            jq_setImageWithURL(doodleOnline_, JQWebImageURL(picture));
        }
    }
    searchContainerView_->setHidden(!(model_ && model_->search && model_->search->display));
}

void QVHomeBar::processTheScroll(CGFloat offsetY) {
    if (offsetY < 0) return;
    const CGFloat h = barHeight();
    const CGFloat banner = UIScreen::mainScreen()->bounds().size.width * kTopBannerRatio;
    const CGFloat alpha = std::clamp((offsetY - (banner - h)) / h, CGFloat(0), CGFloat(1));
    setBackgroundColor(UIColor::colorWithWhite(1, alpha));
    const bool opaque = alpha > 0;
    const UIColor captionColor = opaque ? jqui::hexColor(kDarkCaption) : UIColor::whiteColor();
    searchText_->setTextColor(captionColor);
    msgText_->setTextColor(captionColor);
    searchIcon_->setImage(homeImage(opaque ? "home_search" : "home_search_white"));
    msgIcon_->setImage(homeImage(opaque ? "home_message" : "home_message_white"));
    doodleOnline_->setHidden(opaque);
    doodleTitle_->setHidden(!opaque);
    UIApplication::setStatusBarStyle(opaque ? static_cast<UIStatusBarStyle>(JQDarkContentStatusBarStyle())
                                            : UIStatusBarStyle::LightContent);
}

void QVHomeBar::doodleTaped() {
    JQRouter::instance()->pushViewControllerByUrl(model_ && model_->doodle ? model_->doodle->jumpUrl : "");
}

void QVHomeBar::searchTaped() {
    const std::string jumpUrl = model_ && model_->search ? model_->search->jumpUrl : "";
    JQRouter::instance()->pushViewControllerByUrl(jumpUrl.empty() ? "zuderezado://search" : jumpUrl);
}

std::string QVHomeBar::defaultMessageURL() {
    std::string h5 = QVNetConfig::sharedInstance()->getH5Host();
    while (!h5.empty() && h5.back() == '/') h5.pop_back();
    return "zuderezado://webview?url=" + urlEncode(h5 + "/qv/message-push?appConfig=1_1_2");
}

void QVHomeBar::msgTaped() {
    const std::string jumpUrl = model_ && model_->message ? model_->message->jumpUrl : "";
    JQRouter::instance()->pushViewControllerByUrl(jumpUrl.empty() ? defaultMessageURL() : jumpUrl);
    QVHomeStatistics::recordNTK("click_homepage_information");
}

void QVHomeBar::setApplicationIconBadgeNumberZero() { UIApplication::setApplicationIconBadgeNumber(0); }

void QVHomeBar::addObservers() {
    std::weak_ptr<QVHomeBar> weak = self_as<QVHomeBar>();
    NSNotificationCenter::defaultCenter()->addObserver(
        observerToken_,
        [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->applicationDidBecomeActive();
        },
        UIApplicationDidBecomeActiveNotification, nullptr);
}

void QVHomeBar::applicationDidBecomeActive() { setApplicationIconBadgeNumberZero(); }
