/*
 * Hosts a popover menu in a transparent window of its own and runs its show and hide. Each factory
 * builds the window under a shared_ptr and then calls the virtual setUp, which creates the
 * subviews that later calls rely on. Showing stores a self-reference and the window that was key;
 * hiding hands a completion to an overridable hook, and that completion undoes both. The base hook
 * runs it at once, while the animated menus park it in completeBlock_ until animationDidStop.
 */
#include "LWUI/Modal/LWModalMenu.h"

#include "UIKit/CABasicAnimation.h"
#include "UIKit/CAKeyframeAnimation.h"
#include "UIKit/CAMediaTimingFunction.h"
#include "UIKit/CATransform3D.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(LWModalMenu);
OBJC_REGISTER(LWModalAnimationMenu);
OBJC_REGISTER(LWImageArrowMenu);

namespace {
// Made, then set up once owned (the set-up hands out references to it).
template <class T>
std::shared_ptr<T> madeWith(const std::shared_ptr<LWPopoverMenu>& menu) {
    auto window = std::make_shared<T>(menu);
    // Set-up is virtual and has to reach the version in T. Called from the LWModalMenu constructor
    // it would stop at the base version, and the event and arrow views would stay null.
    window->kvSetUp();
    return window;
}
}  // namespace

// ------------------------------------------------------------ modal menu

LWModalMenu::LWModalMenu(std::shared_ptr<LWPopoverMenu> menu)
    : UIWindow(UIScreen::mainScreen()->bounds()), menu_(std::move(menu)) {
    setBackgroundColor(UIColor::clearColor());
}

LWModalMenu::~LWModalMenu() = default;

std::shared_ptr<LWModalMenu> LWModalMenu::initWithMenu(const std::shared_ptr<LWPopoverMenu>& menu) {
    return madeWith<LWModalMenu>(menu);
}

void LWModalMenu::setUp() {
    if (menu_) addSubview(menu_);
}

void LWModalMenu::showFromRect(CGRect rect) {
    // A deliberate ownership cycle: the window stays alive with no outside owner until the hide
    // completion resets holder_. The window must already be owned by a shared_ptr, as the
    // factories arrange.
    holder_ = std::static_pointer_cast<LWModalMenu>(shared_from_this());
    auto key = UIApplication::keyWindow();
    // Read before makeKeyAndVisible, which changes the answer. If the window is shown again while
    // it is key, the earlier record stays, so it never records itself as the window to go back to.
    if (key.get() != this) previousKeyWindow_ = key;
    makeKeyAndVisible();
    if (menu_) menu_->showFromRectAnimated(rect, true);
    showAnimationWithCompletionBlock([] {});
}

void LWModalMenu::hide() {
    // Weak, because the animation menu stores this completion in the window's own completeBlock_.
    // A strong capture there would be a cycle that keeps the window alive.
    std::weak_ptr<LWModalMenu> weak = std::static_pointer_cast<LWModalMenu>(shared_from_this());
    hideAnimationWithCompletionBlock([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->setHidden(true);
        // A previous window that has been destroyed or hidden since is left alone; only one still
        // on screen becomes key again.
        if (auto previous = self->previousKeyWindow_.lock(); previous && !previous->isHidden()) {
            previous->makeKeyWindow();
        }
        self->previousKeyWindow_.reset();
        // Dropped last. The local self still holds the window until the lambda returns, even when
        // holder_ was the only other owner.
        self->holder_.reset();
    });
}

void LWModalMenu::showAnimationWithCompletionBlock(std::function<void()> completion) {
    if (completion) completion();
}

void LWModalMenu::hideAnimationWithCompletionBlock(std::function<void()> completion) {
    if (completion) completion();
}

// ------------------------------------------------------------ animation menu

std::shared_ptr<LWModalAnimationMenu> LWModalAnimationMenu::initWithMenu(const std::shared_ptr<LWPopoverMenu>& menu) {
    return madeWith<LWModalAnimationMenu>(menu);
}

void LWModalAnimationMenu::setUp() {
    LWModalMenu::setUp();
    eventView_ = std::make_shared<UIView>(bounds());
    // Index 0 puts the full-size event view behind the menu, which the base set-up has just added.
    // In front of it, the event view would take the menu's touches.
    insertSubviewAtIndex(eventView_, 0);
}

void LWModalAnimationMenu::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    eventView_->addGestureRecognizer(recognizer);
}

void LWModalAnimationMenu::addHideAnimations(const std::shared_ptr<CALayer>& layer) {
    auto scale = CAKeyframeAnimation::animationWithKeyPath("transform");
    scale->setDuration(0.3);
    scale->setValues({CATransform3DMakeScale(1, 1, 1), CATransform3DMakeScale(0.5, 0.5, 0.5),
                      CATransform3DMakeScale(0, 0, 0)});
    scale->setKeyTimes({0.33f, 0.66f, 1.0f});
    const auto ease = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    scale->setTimingFunctions({ease, ease, ease});
    // Shares ownership with the window but points at its CAAnimationDelegate base. Only the scale
    // animation gets a delegate; the fade runs for the same 0.3 s and would otherwise report a
    // second stop for the same layer.
    scale->setDelegate(std::shared_ptr<CAAnimationDelegate>(shared_from_this(), static_cast<CAAnimationDelegate*>(this)));
    scale->setFillMode(kCAFillModeForwards);
    layer->addAnimation(scale);
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(0.3);
    layer->addAnimation(fade);
}

void LWModalAnimationMenu::hideAnimationWithCompletionBlock(std::function<void()> completion) {
    if (menu()) {
        addHideAnimations(menu()->layer());
        // The layer's own opacity goes to 0 now, so the menu does not flash back when the fade is
        // removed. The fade still starts from full, since its from-value is given explicitly as 1.
        menu()->setAlpha(0);
    }
    completeBlock_ = std::move(completion);
    // Without a menu no animation was added, so nothing would ever report a stop; the completion
    // is run directly instead.
    if (!menu()) animationDidStop(nullptr, true);
}

void LWModalAnimationMenu::animationDidStop(CAAnimation*, bool) {
    if (completeBlock_) {
        // The completion may drop the last hold on this window.
        auto keep = shared_from_this();
        // Run from a copy, so a completion that starts another hide can replace completeBlock_
        // without destroying the function being executed.
        auto block = completeBlock_;
        block();
    }
    setHidden(true);
}

// ------------------------------------------------------------ arrow image menu

std::shared_ptr<LWImageArrowMenu> LWImageArrowMenu::initWithMenu(const std::shared_ptr<LWPopoverMenu>& menu) {
    return madeWith<LWImageArrowMenu>(menu);
}

void LWImageArrowMenu::setUp() {
    // The animation menu's set-up adds the event view; the arrow view goes on top.
    LWModalAnimationMenu::setUp();
    if (menu()) menu()->setNeedArrow(false);
    arrowImageView_ = std::make_shared<UIImageView>(CGRectZero);
    addSubview(arrowImageView_);
}

void LWImageArrowMenu::setArrowImage(const std::shared_ptr<UIImage>& image) {
    // Compares pointers, not picture content: setting the same image object again costs no
    // relayout.
    if (image == arrowImage_) return;
    arrowImageView_->removeFromSuperview();
    arrowImage_ = image;
    arrowImageView_->setImage(image);
    arrowImageView_->sizeToFit();
    // Adding the view again brings it to the front. The new size must be in place before
    // handleMenuArrow, which reads it from the view's frame.
    addSubview(arrowImageView_);
    handleMenuArrow();
}

void LWImageArrowMenu::showFromRect(CGRect rect) {
    // Stored first, because handleMenuArrow takes the anchor from fromRect_ and not from a
    // parameter.
    fromRect_ = rect;
    handleMenuArrow();
    LWModalAnimationMenu::showFromRect(rect);
    arrowImageView_->setAlpha(0);
    std::weak_ptr<UIImageView> weak = arrowImageView_;
    UIView::animateWithDuration(0.3, [weak] {
        if (auto v = weak.lock()) v->setAlpha(1);
    });
}

void LWImageArrowMenu::hideAnimationWithCompletionBlock(std::function<void()> completion) {
    LWModalAnimationMenu::hideAnimationWithCompletionBlock(std::move(completion));
    if (menu()) addHideAnimations(arrowImageView_->layer());
}

void LWImageArrowMenu::handleMenuArrow() {
    const auto& m = menu();
    if (!m) return;
    const CGRect f = m->frame();
    const CGFloat mx = f.origin.x, my = f.origin.y, mw = f.size.width, mh = f.size.height;
    const CGSize image = arrowImageView_->frame().size;
    const CGFloat iw = image.width, ih = image.height;
    const CGFloat cx = fromRect_.origin.x + fromRect_.size.width / 2, cy = fromRect_.origin.y + fromRect_.size.height / 2;
    const CGFloat ax = cx - mx, ay = cy - my, r = m->cornerRadius();
    // The arrow may follow the anchor only if its whole width, plus the corner radius on each
    // side, stays within the menu's edge. With a menu at x 100 and 200 wide, an arrow 20 wide and
    // radius 5, an anchor centre of 180 needs 165 to 195 and fits; a centre of 105 needs 90 and
    // does not.
    const bool fitsAcross = cx - iw / 2 - r >= mx && cx + iw / 2 + r <= mx + mw;
    const bool fitsDown = cy - ih / 2 - r >= my && cy + ih / 2 + r <= my + mh;
    CGFloat x = 0, y = 0;
    switch (m->arrowDirection()) {
        case LWPopoverArrowDirectionUp:
            y = -ih;
            // Relative to the menu's origin. In the example above, centre 180 gives 80 - 10 = 70,
            // right under the anchor; centre 105 falls back to the middle of the edge, 100 - 10 =
            // 90.
            x = fitsAcross ? ax - iw / 2 : mw / 2 - iw / 2;
            break;
        case LWPopoverArrowDirectionDown:
            y = mh;
            x = fitsAcross ? ax - iw / 2 : mw / 2 - iw / 2;
            break;
        case LWPopoverArrowDirectionLeft:
            x = -iw;
            y = fitsDown ? ay - ih / 2 : mh / 2 - ih / 2;
            break;
        case LWPopoverArrowDirectionRight:
            x = mw;
            y = fitsDown ? ay - ih / 2 : mh / 2 - ih / 2;
            break;
        default:
            // Any other direction has no edge to sit against, so the arrow keeps its last frame.
            m->setNeedsDisplay();
            return;
    }
    // x and y are in the menu's coordinates, but the arrow is a subview of the window, hence the
    // conversion.
    arrowImageView_->setFrame(m->convertRectToView(CGRectMake(x, y, iw, ih), this));
    m->setNeedsDisplay();
}
