/*
 * Lays out a stack of navigation items as a bar: background and hairline, back button, bar button
 * items and title. Setters mostly store a value and ask for layout, and layoutSubviews then
 * rebuilds the picture from the top item and the one beneath it. The background parts are made in
 * the constructor, the back button and title label by ensureParts on first layout. Layout works
 * inwards from both edges and gives the title what is left, so the order of its steps matters.
 * itemViews_ remembers which views were placed, so that the next pass can take away those no
 * longer wanted.
 */
#include "UIKit/UINavigationBar.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Graphics/CGContext.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(UINavigationBar);

namespace {

// The back button's arrow when the bar is given no back indicator image: a
// chevron in the button's colour, 13 x 21 points with 6 points of air before
// the title, drawn once per colour and screen scale.
std::shared_ptr<UIImage> defaultBackIndicator(const UIColor& colour) {
    // Besides saving drawing, the cache returns the same image object for the same colour and
    // scale. layoutSubviews compares image pointers, so a fresh image on each call would look like
    // a change on each layout.
    static std::vector<std::pair<std::pair<UIColor, CGFloat>, std::shared_ptr<UIImage>>> drawn;
    const CGFloat scale = UIScreen::mainScreen()->scale();
    for (const auto& [key, image] : drawn) {
        if (key.first == colour && key.second == scale) return image;
    }
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(19, 21), false, scale);
    auto c = UIGraphicsGetCurrentContext();
    CGContextSetStrokeColorWithColor(c, colour.CGColor());
    CGContextSetLineWidth(c, 3);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineJoin(c, kCGLineJoinRound);
    CGContextBeginPath(c);
    // With the 3-point round stroke the ink covers x 1 to 12.5 and y 0.5 to 20.5, inside the 13 x
    // 21 box; the 6 points to its right stay clear.
    CGContextMoveToPoint(c, 11, 2);
    CGContextAddLineToPoint(c, 2.5, 10.5);
    CGContextAddLineToPoint(c, 11, 19);
    CGContextStrokePath(c);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    drawn.push_back({{colour, scale}, image});
    return image;
}

}  // namespace

UINavigationBar::UINavigationBar() : UINavigationBar(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kHeight)) {}

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame) {
    // The background and its hairline exist from the start, so the hairline
    // can be found and hidden before the bar is first laid out.
    backgroundView_ = std::make_shared<UIImageView>();
    insertSubviewAtIndex(backgroundView_, 0);
    shadowView_ = std::make_shared<UIImageView>();
    backgroundView_->addSubview(shadowView_);
    applyBackgroundColor();
    layoutBackground();
}

// A tint colour is used as given, whatever the translucency. Without one the bar is opaque white,
// or a slightly grey white at 0.8 alpha when translucent.
void UINavigationBar::applyBackgroundColor() {
    if (!backgroundView_) return;
    backgroundView_->setBackgroundColor(barTintColor_ ? *barTintColor_
                                                      : UIColor::colorWithWhite(translucent_ ? 0.97 : 1.0, translucent_ ? 0.8 : 1.0));
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool) {
    items_ = std::move(items);
    // Empty if no shared_ptr owns the bar yet, in which case the items are handed a null bar.
    auto self = std::dynamic_pointer_cast<UINavigationBar>(weak_from_this().lock());
    for (const auto& item : items_) {
        if (item) item->kvSetBar(self);
    }
    setNeedsLayout();
}

void UINavigationBar::pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool animated) {
    if (!item) return;
    // Works on a copy and goes through setItems, so the bar link and the layout request are
    // handled in one place.
    auto items = items_;
    items.push_back(item);
    setItems(std::move(items), animated);
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool animated) {
    // An empty bar gives nullptr. The last remaining item can be popped here, unlike the root of a
    // navigation controller's stack.
    if (items_.empty()) return nullptr;
    auto items = items_;
    auto top = items.back();
    items.pop_back();
    setItems(std::move(items), animated);
    return top;
}

void UINavigationBar::setTitleTextAttributes(std::optional<NSAttributes> attributes) {
    titleTextAttributes_ = std::move(attributes);
    setNeedsLayout();
}

void UINavigationBar::setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics) {
    if (image) {
        backgroundImages_[metrics] = std::move(image);
    } else {
        // A null image removes the entry, so looking up that metric gives nullptr again.
        backgroundImages_.erase(metrics);
    }
    setNeedsLayout();
}

std::shared_ptr<UIImage> UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics metrics) const {
    auto it = backgroundImages_.find(metrics);
    return it == backgroundImages_.end() ? nullptr : it->second;
}

CGSize UINavigationBar::sizeThatFits(CGSize size) const {
    // A width of zero or less means no proposal, and the bar keeps its current width. The proposed
    // height is ignored.
    return CGSizeMake(size.width > 0 ? size.width : bounds().size.width, kHeight);
}

void UINavigationBar::layoutBackground() {
    const CGFloat W = bounds().size.width;
    const CGFloat H = bounds().size.height;
    const CGFloat above = std::max<CGFloat>(0, frame().origin.y);  // the status bar area the bar's background covers
    // For a 320 x 44 bar at y 20, the background is (0, -20, 320, 64) in the bar's coordinates.
    // The hairline inside it sits at y 64, which is y 44 in the bar: its bottom edge.
    backgroundView_->setFrame(CGRectMake(0, -above, W, H + above));
    backgroundView_->setImage(backgroundImageForBarMetrics(UIBarMetrics::Default));
    // The hairline hangs just below the bar's bottom edge. It shows the
    // shadow image at its height; without one, a one-pixel grey line. An
    // empty shadow image draws nothing, which hides the line; its hidden
    // state is left to the bar's users.
    const CGFloat hairline = kv::uikit::hairlineWidth();
    const bool hasImage = shadowImage_ != nullptr;
    const CGSize imageSize = hasImage ? shadowImage_->size() : CGSizeZero;
    const bool emptyImage = hasImage && (imageSize.width <= 0 || imageSize.height <= 0);
    shadowView_->setFrame(CGRectMake(0, H + above, W, hasImage && !emptyImage ? imageSize.height : hairline));
    shadowView_->setImage(emptyImage ? nullptr : shadowImage_);
    shadowView_->setBackgroundColor(hasImage ? std::nullopt : std::optional<UIColor>(UIColor::colorWithWhite(0, 0.3)));
}

// Runs from layout rather than the constructor because the button's action needs a weak pointer to
// the bar, which exists only once a shared_ptr owns it. The action holds the bar weakly because
// the bar owns the button, and a strong pointer would keep both alive for good.
void UINavigationBar::ensureParts() {
    if (backButton_) return;
    backButton_ = UIButton::buttonWithType(UIButtonType::System);
    backButton_->setTitle("Back", UIControlStateNormal);
    backButton_->setHidden(true);
    std::weak_ptr<UINavigationBar> weak = std::dynamic_pointer_cast<UINavigationBar>(weak_from_this().lock());
    backButton_->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto bar = weak.lock(); bar && bar->backAction_) bar->backAction_();
        },
        UIControlEventTouchUpInside);
    addSubview(backButton_);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::systemFontOfSizeWeight(17, UIFontWeightSemibold));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(titleLabel_);
}

void UINavigationBar::layoutSubviews() {
    UIView::layoutSubviews();
    ensureParts();
    layoutBackground();
    const CGFloat W = bounds().size.width;
    const CGFloat H = bounds().size.height;

    auto top = topItem();
    auto back = backItem();
    std::vector<std::shared_ptr<UIView>> shown;
    // left and right are the edges of the space still free. Each placed item moves one of them
    // inwards by its width and an 8-point gap.
    CGFloat left = 8;
    CGFloat right = W - 8;
    auto placeVertically = [&](CGSize s) { return (H - s.height) / 2; };

    // The back button needs an item beneath the top one. Left bar items replace it unless the top
    // item says they supplement it.
    const bool showBack = top && back && !top->hidesBackButton() &&
                          (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton());
    backButton_->setHidden(!showBack);
    if (showBack) {
        std::string title = back->title().empty() ? "Back" : back->title();
        // The item beneath may supply its own back item, whose title wins over that item's title
        // even when it is empty.
        if (auto item = back->backBarButtonItem()) title = item->title();
        if (backButton_->titleForState(UIControlStateNormal) != title) backButton_->setTitle(title, UIControlStateNormal);
        const auto indicator = backIndicatorImage_
                                   ? backIndicatorImage_
                                   : defaultBackIndicator(backButton_->titleColorForState(UIControlStateNormal));
        if (backButton_->imageForState(UIControlStateNormal) != indicator) {
            backButton_->setImage(indicator, UIControlStateNormal);
        }
        CGSize s = backButton_->sizeThatFits(CGSizeZero);
        // At least 44 points wide and at most a third of the bar: at W 320, a natural width of 30
        // becomes 44 and one of 200 becomes about 106.7. The cap comes last, so it wins in a very
        // narrow bar.
        s.width = std::min<CGFloat>(std::max<CGFloat>(s.width, 44), W / 3);
        s.height = H;
        backButton_->setFrame(CGRectMake(left, placeVertically(s), s.width, s.height));
        left += s.width + 8;
    }
    // A custom view keeps its own frame size if it has one and is measured otherwise. Other items
    // are measured, widened to 44 points if needed and given the full bar height. A positive item
    // width overrides the width in both cases.
    auto itemSize = [&](UIBarButtonItem& item, UIView& view) {
        CGSize s = view.frame().size;
        if (s.width <= 0 || s.height <= 0 || !item.customView()) s = view.sizeThatFits(CGSizeMake(0, H));
        if (!item.customView()) s = CGSizeMake(std::max<CGFloat>(s.width, 44), H);
        if (item.width() > 0) s.width = item.width();
        return s;
    };
    if (top) {
        for (const auto& item : top->leftBarButtonItems()) {
            if (!item) continue;
            auto v = item->kvView();
            if (!v) {
                // An item without a view acts as a space: it moves the edge by its width, with no
                // gap added.
                left += item->width();
                continue;
            }
            const CGSize s = itemSize(*item, *v);
            v->setFrame(CGRectMake(left, placeVertically(s), s.width, s.height));
            shown.push_back(v);
            left += s.width + 8;
        }
        // Placed from the right edge inwards, so the first item in the list ends up rightmost.
        for (const auto& item : top->rightBarButtonItems()) {
            if (!item) continue;
            auto v = item->kvView();
            if (!v) {
                right -= item->width();
                continue;
            }
            const CGSize s = itemSize(*item, *v);
            right -= s.width;
            v->setFrame(CGRectMake(right, placeVertically(s), s.width, s.height));
            shown.push_back(v);
            right -= 8;
        }
    }
    // Centres in the whole bar, then shifts to stay between left and right. At W 320 a 100-point
    // title starts at 110; with left at 130 it moves to 130. If right is 200 it stays there, since
    // left wins, and is cut to 70 points.
    auto centre = [&](CGSize s) {
        CGFloat x = (W - s.width) / 2;
        x = std::max(x, left);
        if (x + s.width > right) x = std::max(left, right - s.width);
        return CGRectMake(x, placeVertically(s), std::min(s.width, std::max<CGFloat>(0, right - left)), s.height);
    };
    auto titleView = top ? top->titleView() : nullptr;
    if (titleView) {
        CGSize s = titleView->frame().size;
        if (s.width <= 0 || s.height <= 0) s = titleView->sizeThatFits(CGSizeMake(right - left, H));
        titleView->setFrame(centre(s));
        shown.push_back(titleView);
        titleLabel_->setHidden(true);
    } else {
        titleLabel_->setHidden(false);
        const std::string title = top ? top->title() : std::string();
        UIFont font = UIFont::systemFontOfSizeWeight(17, UIFontWeightSemibold);
        UIColor color = UIColor::blackColor();
        if (titleTextAttributes_) {
            if (titleTextAttributes_->font) font = *titleTextAttributes_->font;
            if (titleTextAttributes_->foregroundColor) color = *titleTextAttributes_->foregroundColor;
        }
        if (titleLabel_->font() != font) titleLabel_->setFont(font);
        if (titleLabel_->textColor() != color) titleLabel_->setTextColor(color);
        if (titleLabel_->text() != title) titleLabel_->setText(title);
        titleLabel_->setFrame(centre(titleLabel_->sizeThatFits(CGSizeZero)));
    }
    for (const auto& old : itemViews_) {
        // A view that has since moved to another parent is left alone, because removing it would
        // take it away from its new owner.
        if (std::find(shown.begin(), shown.end(), old) == shown.end() && old->kvSuperview() == this) {
            old->removeFromSuperview();
        }
    }
    for (const auto& v : shown) {
        if (v->kvSuperview() != this) addSubview(v);
    }
    itemViews_ = std::move(shown);
}
