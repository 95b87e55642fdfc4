#include "qvpaySdk/ZKAlertView.h"

#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(ZKAlertView, [](objc::Class* cls) { cls->addMethod("tapBackground:", &ZKAlertView::tapBackground); });

namespace {

std::weak_ptr<ZKAlertView>& shownAlert() {
    static auto* shown = new std::weak_ptr<ZKAlertView>;
    return *shown;
}

}  // namespace

ZKAlertView::ZKAlertView() : UIView(UIScreen::mainScreen()->bounds()) {
    setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.3));
    setAlpha(0);
}

const std::shared_ptr<UIView>& ZKAlertView::bgView() {
    if (!bgView_) {
        bgView_ = std::make_shared<UIView>(bounds());
        if (contentView_ && contentView_->superview().get() == this) insertSubviewBelowSubview(bgView_, contentView_);
        else addSubview(bgView_);
    }
    return bgView_;
}

void ZKAlertView::setContentView(const std::shared_ptr<UIView>& contentView) {
    if (contentView_) contentView_->removeFromSuperview();
    contentView_ = contentView;
    if (!contentView_) return;
    CGRect frame = contentView_->frame();
    if (type == 1) {
        frame.origin.x = (CGRectGetMaxX(bounds()) - frame.size.width) / 2;
        frame.origin.y = CGRectGetMaxY(bounds());
        contentView_->layer()->setCornerRadius(10);
        contentView_->layer()->setMaskedCorners(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);
        contentView_->setFrame(frame);
    } else {
        contentView_->setCenter(CGPointMake(CGRectGetMidX(bounds()), CGRectGetMidY(bounds())));
    }
    addSubview(contentView_);
}

void ZKAlertView::setHiddenWhenTapBG(bool hidden) {
    hiddenWhenTapBG_ = hidden;
    if (hidden) {
        auto tap = std::make_shared<UITapGestureRecognizer>(shared_from_this(), SEL("tapBackground:"));
        bgView()->addGestureRecognizer(tap);
    }
}

void ZKAlertView::tapBackground(const id&) {
    if (hiddenWhenTapBG_) hide();
}

void ZKAlertView::show() {
    auto self = std::static_pointer_cast<ZKAlertView>(shared_from_this());
    if (auto window = UIApplication::keyWindow()) window->addSubview(self);
    setAlpha(1);
    if (type == 1 && contentView_) {
        CGRect frame = contentView_->frame();
        frame.origin.y = CGRectGetMaxY(bounds()) - frame.size.height;
        contentView_->setFrame(frame);
    }
    shownAlert() = self;
}

void ZKAlertView::hide() {
    setAlpha(0);
    removeFromSuperview();
    if (shownAlert().lock().get() == this) shownAlert().reset();
}

std::shared_ptr<ZKAlertView> ZKAlertView::kvShown() { return shownAlert().lock(); }
