/*
 * Lays out the picture and its save button from design measures scaled to the screen, and turns
 * taps outside them into a single close. The subviews are created on first use, so a picture or a
 * button action can be set before the view loads. updateShareImage stores the height that
 * layoutPanel later reads, and layoutPanel runs again whenever the view is about to lay out its
 * subviews.
 */
#include "QVShare/Classes/SaveImage/QVShareViewController.h"

#include <algorithm>

#include "Foundation/NSLog.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITouch.h"

OBJC_REGISTER(QVShareViewController, [](objc::Class*) {});

namespace {
constexpr CGFloat kDesignWidth = 414;
constexpr CGFloat kImageWidth = 292.5;
// Taps this close to the button are taken as missed presses, not as "close".
constexpr CGFloat kButtonSlop = 50;
}  // namespace

QVShareViewController::~QVShareViewController() { NSLog("QVShareViewController dealloc"); }

// A 375-point screen gives 375 / 414, about 0.906, so the picture is about 265 points wide. A
// 768-point screen is capped at 1 and keeps 292.5.
CGFloat QVShareViewController::layoutFactor() {
    return std::min(UIScreen::mainScreen()->bounds().size.width, kDesignWidth) / kDesignWidth;
}

const std::shared_ptr<UIImageView>& QVShareViewController::qvShareIV() {
    if (!qvShareIV_) qvShareIV_ = std::make_shared<UIImageView>();
    return qvShareIV_;
}

const std::shared_ptr<UIButton>& QVShareViewController::qvSaveBtn() {
    if (!qvSaveBtn_) {
        qvSaveBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
        qvSaveBtn_->setTitle("保存图片", UIControlStateNormal);
        qvSaveBtn_->setTitle("保存图片", UIControlStateSelected);
        qvSaveBtn_->setTitleColor(JQStylePaletteColor(&JQStyleConfiguration::white), UIControlStateNormal);
        setStyleCode(qvSaveBtn_->titleLabel(), "18_white_regular");
        qvSaveBtn_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::gold));
        qvSaveBtn_->layer()->setCornerRadius(2);
        qvSaveBtn_->setClipsToBounds(true);
    }
    return qvSaveBtn_;
}

void QVShareViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
    view()->addSubview(qvShareIV());
    view()->addSubview(qvSaveBtn());
    layoutPanel();
}

void QVShareViewController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    layoutPanel();
}

void QVShareViewController::layoutPanel() {
    const CGFloat f = layoutFactor();
    // Centring uses the view's own width, while the scale comes from the screen.
    const CGFloat width = view()->bounds().size.width;
    const CGFloat imageWidth = kImageWidth * f;
    const CGFloat imageHeight = imageHeight_ * f;
    const CGFloat top = (JQNavigationBarHeight() + 50) * 0.8 * f;
    qvShareIV()->setFrame(CGRectMake((width - imageWidth) / 2, top, imageWidth, imageHeight));
    const CGFloat buttonWidth = 243 * f;
    qvSaveBtn()->setFrame(CGRectMake((width - buttonWidth) / 2, top + imageHeight + 41.4 * f, buttonWidth, 40.5 * f));
}

void QVShareViewController::updateShareImage(const std::shared_ptr<UIImage>& image) {
    if (!image || image->size().width <= 0 || image->size().height <= 0) return;
    qvShareIV()->setImage(image);
    // The height is kept unscaled because layoutPanel applies the factor: a 600 by 800 picture
    // gives 292.5 * 800 / 600 = 390. The area check above keeps this from dividing by zero.
    imageHeight_ = kImageWidth * image->size().height / image->size().width;
    // Asking for view() would load it, so before loading only the height is stored and viewDidLoad
    // does the layout.
    if (isViewLoaded()) layoutPanel();
}

void QVShareViewController::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || !isViewLoaded()) return;
    const CGPoint point = touches.front()->locationInView(view().get());
    if (CGRectContainsPoint(qvShareIV()->frame(), point)) return;
    // Negative insets enlarge the rectangle: at factor 1 the 243 by 40.5 button ignores taps
    // within 343 by 140.5.
    if (CGRectContainsPoint(CGRectInset(qvSaveBtn()->frame(), -kButtonSlop, -kButtonSlop), point)) return;
    // The block is moved out and the member cleared before the call, so a second tap finds
    // nothing, and the closure stays alive while it releases the window.
    if (auto block = std::move(closeBlock)) {
        closeBlock = nullptr;
        block();
    }
}
