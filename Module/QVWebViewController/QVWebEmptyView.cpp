/*
 * Builds the picture and button of the retry view, places them around its centre, and shows or
 * hides the loading view on a host view. The constructor calls both lazy getters, so the layout
 * can use the two fields directly.
 */
#include "QVWebViewController/QVWebEmptyView.h"

#include "Foundation/NSBundle.h"
#include "Graphics/ImageIO.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(QVWebEmptyView);

QVWebEmptyView::QVWebEmptyView(CGRect frame) : UIView(frame) {
    addSubview(logoIV());
    addSubview(refreshBtn());
}

const std::shared_ptr<UIImageView>& QVWebEmptyView::logoIV() {
    if (!logoIV_) {
        logoIV_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 135, 135));
        // Without the picture file the image view stays blank but keeps its place.
        if (auto path = NSBundle::mainBundle()->pathForResource("empty_icon_nowifi", "gif")) {
            logoIV_->setImage(UIImage::imageWithContentsOfFile(*path));
        }
    }
    return logoIV_;
}

const std::shared_ptr<UIButton>& QVWebEmptyView::refreshBtn() {
    if (!refreshBtn_) {
        refreshBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
        refreshBtn_->setTitle("点击重试", UIControlStateNormal);
        refreshBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        refreshBtn_->setBackgroundColor(UIColor::colorWithRed(197 / 255.0, 168 / 255.0, 102 / 255.0, 1));
        refreshBtn_->layer()->setCornerRadius(2);
        refreshBtn_->setClipsToBounds(true);
    }
    return refreshBtn_;
}

void QVWebEmptyView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    // In a view of 375 by 667 on a screen as wide, the picture sits at x 120, y 236 and ends at
    // 371; the button starts at y 401, x 40 and is 295 wide.
    logoIV_->setFrame(CGRectMake((b.size.width - 135) / 2, b.size.height / 2 - 30 - 135 / 2.0, 135, 135));
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 80;
    refreshBtn_->setFrame(CGRectMake((b.size.width - width) / 2, CGRectGetMaxY(logoIV_->frame()) + 30, width, 45));
}

void QVWebToast::showLoadingInView(const std::shared_ptr<UIView>& view) {
    // The host is worked out on each call, so show and hide need the same view; without view and
    // key window nothing happens.
    std::shared_ptr<UIView> host = view ? view : std::static_pointer_cast<UIView>(UIApplication::keyWindow());
    if (host) jq_showLoading(host);
}

void QVWebToast::hideLoadingInView(const std::shared_ptr<UIView>& view) {
    std::shared_ptr<UIView> host = view ? view : std::static_pointer_cast<UIView>(UIApplication::keyWindow());
    if (host) jq_hideLoading(host);
}
