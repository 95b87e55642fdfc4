/*
 * Shows a content view over a dimmed, full-screen overlay, either as a sheet moved by a
 * translation or as a centred card with a short scale animation. The overlay starts transparent;
 * show() puts it on the key window and records it as the shown alert, and hide() animates back and
 * clears both at the end. The type and content may be set in either order for a sheet, since both
 * setters place it. The object must be owned by a shared_ptr before show(), hide() or
 * setHiddenWhenTapBG(true) is called, as these use shared_from_this().
 */
#include "qvpaySdk/ZKAlertView.h"

#include "Graphics/UIBezierPath.h"
#include "UIKit/CAKeyframeAnimation.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/CATransform3D.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UIWindow.h"

// The name must match the selector given to the tap recognizer in setHiddenWhenTapBG.
OBJC_REGISTER(ZKAlertView, [](objc::Class* cls) { cls->addMethod("tapBackground:", &ZKAlertView::tapBackground); });

namespace {

// Weak, so the record does not keep an alert alive. The holder is allocated once and not
// destroyed, which keeps it usable while other statics are torn down at exit.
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
        // Created on first use, possibly after the content was added; it must then go underneath,
        // or it would cover the content and take its touches.
        if (contentView_ && contentView_->superview().get() == this) insertSubviewBelowSubview(bgView_, contentView_);
        else addSubview(bgView_);
    }
    return bgView_;
}

// Just below the screen's bottom edge, centred across, its top corners
// rounded by a mask; showing slides it up by its height.
void ZKAlertView::placeAsSheet() {
    CGRect frame = contentView_->frame();
    // On a 390-point-wide overlay, a 350-point-wide sheet starts at x = 20.
    frame.origin.x = (CGRectGetMaxX(bounds()) - frame.size.width) / 2;
    frame.origin.y = CGRectGetMaxY(bounds());
    contentView_->setFrame(frame);
    auto mask = CAShapeLayer::layer();
    mask->setFrame(contentView_->bounds());
    mask->path = UIBezierPath::bezierPathWithRoundedRectByRoundingCornersCornerRadii(
                     contentView_->bounds(), UIRectCornerTopLeft | UIRectCornerTopRight, CGSizeMake(10, 10))
                     .CGPath();
    contentView_->layer()->setMask(mask);
}

void ZKAlertView::setType(unsigned long type) {
    type_ = type;
    if (contentView_ && type_ == 1) placeAsSheet();
}

void ZKAlertView::setContentView(const std::shared_ptr<UIView>& contentView) {
    if (contentView_) contentView_->removeFromSuperview();
    contentView_ = contentView;
    if (!contentView_) return;
    if (type_ == 1)
        placeAsSheet();
    else
        contentView_->setCenter(CGPointMake(CGRectGetMidX(bounds()), CGRectGetMidY(bounds())));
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
    // The recognizer stays attached when the flag is turned off later, so the flag is checked
    // again at each tap.
    if (hiddenWhenTapBG_) hide();
}

void ZKAlertView::show() {
    auto self = std::static_pointer_cast<ZKAlertView>(shared_from_this());
    if (!window())
        if (auto keyWindow = UIApplication::keyWindow()) keyWindow->addSubview(self);
    shownAlert() = self;
    if (type_ == 1) {
        auto content = contentView_;
        UIView::animateWithDuration(0.25, [self, content] {
            self->setAlpha(1);
            // The frame stays at the bottom edge and only the transform moves: a 300-point-high
            // sheet rises by 300. hide() can therefore lower it by restoring the identity.
            if (content) content->setTransform(CGAffineTransformMakeTranslation(0, -content->frame().size.height));
        });
        return;
    }
    setAlpha(1);
    if (!contentView_) return;
    auto pop = CAKeyframeAnimation::animationWithKeyPath("transform");
    pop->setDuration(0.3);
    // The last keyframe is the normal size, so removing the animation at its end causes no jump.
    pop->setValues(
        {CATransform3DMakeScale(0.9, 0.9, 1), CATransform3DMakeScale(1.1, 1.1, 1), CATransform3DMakeScale(1, 1, 1)});
    pop->setFillMode(kCAFillModeForwards);
    pop->setRemovedOnCompletion(true);
    contentView_->layer()->addAnimation(pop);
}

void ZKAlertView::hide() {
    auto self = std::static_pointer_cast<ZKAlertView>(shared_from_this());
    auto content = contentView_;
    UIView::animateWithDuration(
        0.25,
        [self, content] {
            self->setAlpha(0);
            if (content) content->setTransform(CGAffineTransformIdentity);
        },
        [self](bool) {
            self->removeFromSuperview();
            // Another alert may have been shown during the fade; its record must survive, so only
            // this alert's own is cleared.
            if (shownAlert().lock() == self) shownAlert().reset();
        });
}

std::shared_ptr<ZKAlertView> ZKAlertView::kvShown() { return shownAlert().lock(); }
