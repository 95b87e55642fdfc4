// The float icon of the home screen: asked on every appearance of the home
// tab; an answer with a picture shows it (floating over the lower right,
// above the tab bar), an answer without one hides it, a failure leaves it as
// it was.
#include "Foundation/NSError.h"
#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "Kits/Bugly/Bugly.h"
#include "Kits/Bugly/BuglyLog.h"
#include "QVHome/Data/QVHomePopRequest.h"
#include "QVHome/QVHomePageViewController.h"
#include "QVLog/QVLogger.h"
#include "UIKit/KVLayout.h"

namespace {

constexpr const char* kQVHomeLogPrefix = "QVHome";

// Accepts a null error, so the log calls always have a string to print. The returned temporary
// lives until the end of the calling statement, which keeps its c_str() valid there.
std::string describe(const NSErrorPtr& error) {
    return error ? error->description() : "(null)";
}

}  // namespace

void QVHomePageViewController::requestFloatIcon() {
    std::weak_ptr<QVHomePageViewController> weak = self_as<QVHomePageViewController>();
    std::make_shared<QVHomePopRequest>()->startWithSuccess(
        [weak](const auto&, const auto&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            auto pop = QVDataObject<QVHomePopModel>(data);
            // An answer that yields no model is treated like one without a picture.
            if (pop && !pop->pictureUrl.empty()) {
                // Stored before the icon is shown, so a tap on it already finds the matching jump
                // URL. The hiding branch leaves popModel_ as it was.
                self->popModel_ = pop;
                self->showFloatIcon(pop);
            } else {
                self->hideFloatIcon();
            }
        },
        [](const auto&, const NSErrorPtr& error) {
            // Logged and reported also when the home screen has gone meanwhile.
            QVLog(5, kQVHomeLogPrefix, "Float-icon request failed: %s", describe(error).c_str());
            Bugly::reportError(error);
        });
}

// The icon becomes visible before its picture has loaded, and a failed download is only logged and
// reported; it does not hide the icon again. A null model just reveals the icon as it stands.
void QVHomePageViewController::showFloatIcon(const std::shared_ptr<QVHomePopModel>& popModel) {
    auto icon = floatIcon();
    icon->setHidden(false);
    if (!popModel) return;
    jq_setImageWithURL(icon, JQWebImageURL(popModel->pictureUrl),
                       [](const std::shared_ptr<UIImage>&, const NSErrorPtr& error, KVImageCacheType,
                          const std::shared_ptr<NSURL>&) {
                           if (!error) return;
                           QVLog(5, kQVHomeLogPrefix, "Float-icon download failed: %s", describe(error).c_str());
                           Bugly::reportError(error);
                       });
}

void QVHomePageViewController::hideFloatIcon() {
    // Reads the field and not floatIcon(), which would build the icon only to hide it.
    if (floatIcon_) floatIcon_->setHidden(true);
}

void QVHomePageViewController::floatIconTaped() {
    // A copy, so the URL stays the same for the log and the router even if a new answer replaces
    // popModel_. Without a model the router is given an empty string.
    const std::string jumpUrl = popModel_ ? popModel_->jumpUrl : "";
    BuglyLog::level(BuglyLogLevelInfo, std::nullopt, "Float icon url is %s", jumpUrl.c_str());
    JQRouter::instance()->pushViewControllerByUrl(jumpUrl);
}

std::shared_ptr<JQAnimatedImageView> QVHomePageViewController::floatIcon() {
    if (!floatIcon_) {
        floatIcon_ = std::make_shared<JQAnimatedImageView>();
        floatIcon_->setUserInteractionEnabled(true);
        // The screen owns the icon and the icon's tap action holds this block, so a strong capture
        // would keep both alive for good.
        std::weak_ptr<QVHomePageViewController> weak = self_as<QVHomePageViewController>();
        addTapActionWithBlock(floatIcon_, [weak](UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->floatIconTaped();
        });
        // The icon needs its superview before the constraints below can refer to it.
        view()->addSubview(floatIcon_);
        KVLayout::make(floatIcon_, [&](KVConstraintMaker& m) {
            m.right.equalToSuperview().offset(-20);
            // Leaves 60 points between the icon and the tab bar: with a bottom safe area of 34 the
            // offset is -(49 + 34 + 60) = -143.
            m.bottom.equalToSuperview().offset(-(kTabBarHeight + JQSafeAreaBottomHeight() + 60));
            m.size.equalTo(CGSizeMake(95, 95));
        });
    }
    // Done on every call, as views added since the last one would otherwise lie over the icon.
    view()->bringSubviewToFront(floatIcon_);
    return floatIcon_;
}
