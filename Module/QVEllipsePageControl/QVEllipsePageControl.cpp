/*
 * Draws a page indicator as a row of small bars, the current one twice as wide as the others. A
 * change of count, size, spacing, colour or image rebuilds the row in createPointView, while a
 * change of page only animates the existing bars in exchangeCurrentView. Bars are found by tag,
 * kBarTagBase plus the page, and a tap on one goes through clickAction to setCurrentPage.
 */
#include "QVEllipsePageControl/QVEllipsePageControl.h"

#include "Graphics/CGColor.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(QVEllipsePageControl);

QVEllipsePageControl::QVEllipsePageControl(CGRect frame) : UIControl(frame) { initialize(); }

void QVEllipsePageControl::initialize() { setBackgroundColor(UIColor::clearColor()); }

bool QVEllipsePageControl::isTheSameColor(const UIColor& color, const UIColor& anotherColor) {
    return CGColorEqualToColor(color.CGColor(), anotherColor.CGColor());
}

void QVEllipsePageControl::setNumberOfPages(long pages) {
    // Equal values return early, here and in the setters below, because a rebuild throws away
    // every bar.
    if (pages == numberOfPages_) return;
    numberOfPages_ = pages;
    createPointView();
}

void QVEllipsePageControl::setControlSize(long size) {
    if (size == controlSize_) return;
    controlSize_ = size;
    createPointView();
}

void QVEllipsePageControl::setControlSpacing(long spacing) {
    if (spacing == controlSpacing_) return;
    controlSpacing_ = spacing;
    createPointView();
}

void QVEllipsePageControl::setOtherColor(const UIColor& color) {
    if (isTheSameColor(color, otherColor_)) return;
    otherColor_ = color;
    createPointView();
}

void QVEllipsePageControl::setCurrentColor(const UIColor& color) {
    if (isTheSameColor(color, currentColor_)) return;
    currentColor_ = color;
    createPointView();
}

void QVEllipsePageControl::setCurrentBkImg(const std::shared_ptr<UIImage>& image) {
    // Compared by pointer: another image object with the same picture still causes a rebuild.
    if (image == currentBkImg_) return;
    currentBkImg_ = image;
    createPointView();
}

void QVEllipsePageControl::setCurrentPage(long page) {
    // The delegate hears of each call, by tap or from code, even for the page already current, and
    // before currentPage_ changes.
    if (auto delegate = delegate_.lock(); delegate && delegate->respondsToQVEllipsePageControlClick()) {
        delegate->QVEllipsePageControlClick(*this, page);
    }
    if (page == currentPage_) return;
    // With no bars yet this moves nothing; the page is still kept, and createPointView uses it
    // later.
    exchangeCurrentView(currentPage_, page);
    currentPage_ = page;
}

void QVEllipsePageControl::clickAction(long tag) { setCurrentPage(tag - kBarTagBase); }

void QVEllipsePageControl::clearView() {
    // Iterates over a copy, because removing a view changes the list being walked.
    for (const auto& view : std::vector<std::shared_ptr<UIView>>(subviews())) view->removeFromSuperview();
}

std::shared_ptr<UIImageView> QVEllipsePageControl::pictureView(CGRect frame) const {
    auto picture = std::make_shared<UIImageView>(frame);
    picture->setImage(currentBkImg_);
    picture->setTag(kPictureTag);
    return picture;
}

// Lays the bars out from left to right, centred by the total below, or from 0 when the control is
// too narrow. With 3 pages, size 6, spacing 8 and width 100, the total is 42 and x starts at 29;
// with page 0 current the bars lie at 29 (12 wide), 49 and 63.
void QVEllipsePageControl::createPointView() {
    clearView();
    const long n = numberOfPages_;
    if (n <= 0) return;
    const CGFloat total = static_cast<CGFloat>(n * (controlSize_ + controlSpacing_));
    const CGRect f = frame();
    CGFloat x = f.size.width >= total ? (f.size.width - total) / 2 : 0;
    const CGFloat y = f.size.height >= static_cast<CGFloat>(controlSize_)
                          ? (f.size.height - static_cast<CGFloat>(controlSize_)) / 2
                          : 0;
    for (long i = 0; i < n; ++i) {
        auto bar = std::make_shared<UIView>();
        const bool current = i == currentPage_;
        const CGFloat width = static_cast<CGFloat>(current ? 2 * controlSize_ : controlSize_);
        bar->setFrame(CGRectMake(x, y, width, static_cast<CGFloat>(controlHeight_)));
        bar->setBackgroundColor(current ? currentColor_ : otherColor_);
        if (current && currentBkImg_) {
            // The image stands in for the colour, so the bar behind it is cleared.
            bar->setBackgroundColor(UIColor::clearColor());
            bar->addSubview(pictureView(CGRectMake(0, 0, width, static_cast<CGFloat>(controlHeight_))));
        }
        bar->setTag(kBarTagBase + i);
        bar->layer()->setCornerRadius(static_cast<CGFloat>(controlHeight_ / 2));
        // Cuts the picture to the bar's rounded corners.
        bar->setClipsToBounds(true);
        bar->setUserInteractionEnabled(true);
        auto tap = std::make_shared<UITapGestureRecognizer>();
        // The recogniser lives in the bar, the bar in this control.
        tap->addActionBlock([this](UIGestureRecognizer& r) {
            if (r.state() == UIGestureRecognizerState::Ended) {
                if (auto view = r.view()) clickAction(view->tag());
            }
        });
        bar->addGestureRecognizer(tap);
        addSubview(bar);
        x = CGRectGetMaxX(bar->frame()) + static_cast<CGFloat>(controlSpacing_);
    }
}

// Shrinks the old bar, widens the new one and shifts those between by one size, which keeps the
// gaps equal. For size 6 and bars at 29 (12 wide), 49 and 63, going from page 0 to 2 gives 29, 43
// and 57 (12 wide): each gap stays 8. Going back restores the first layout.
void QVEllipsePageControl::exchangeCurrentView(long oldPage, long newPage) {
    // Only this control's own bars: a bar's subviews (the picture) carry no page tags.
    auto findBar = [this](long page) -> std::shared_ptr<UIView> {
        for (const auto& view : subviews()) {
            if (view->tag() == kBarTagBase + page) return view;
        }
        // A page without a bar gives null, and the steps below skip it.
        return nullptr;
    };
    auto oldBar = findBar(oldPage);
    auto newBar = findBar(newPage);
    const CGRect oldFrame = oldBar ? oldBar->frame() : CGRectZero;
    const CGRect newFrame = newBar ? newBar->frame() : CGRectZero;

    if (currentBkImg_) {
        if (oldBar) {
            if (auto picture = oldBar->viewWithTag(kPictureTag)) picture->removeFromSuperview();
        }
        if (newBar) {
            newBar->setBackgroundColor(UIColor::clearColor());
            // The old bar's frame is still the wide one, the size the new bar is about to grow to.
            newBar->addSubview(pictureView(CGRectMake(0, 0, oldFrame.size.width, oldFrame.size.height)));
        }
    }
    if (oldBar) oldBar->setBackgroundColor(otherColor_);
    if (newBar) newBar->setBackgroundColor(currentColor_);

    const CGFloat size = static_cast<CGFloat>(controlSize_);
    const CGFloat height = static_cast<CGFloat>(controlHeight_);
    std::vector<std::pair<std::shared_ptr<UIView>, CGRect>> moves;
    if (oldBar) {
        // Moving back, the old bar gives up its left half, so its right edge stays put; moving
        // forward, it keeps its left edge.
        moves.emplace_back(oldBar, CGRectMake(newPage < oldPage ? oldFrame.origin.x + size : oldFrame.origin.x,
                                              oldFrame.origin.y, size, height));
    }
    if (newBar) {
        // Moving forward, the new bar grows to the left into the room the old one gave up; moving
        // back, it grows to the right.
        moves.emplace_back(newBar, CGRectMake(oldPage < newPage ? newFrame.origin.x - size : newFrame.origin.x,
                                              newFrame.origin.y, 2 * size, height));
    }
    auto shiftBetween = [&](long from, long to, CGFloat dx) {
        for (long i = from + 1; i < to; ++i) {
            if (auto bar = findBar(i)) {
                const CGRect f = bar->frame();
                moves.emplace_back(bar, CGRectMake(f.origin.x + dx, f.origin.y, size, height));
            }
        }
    };
    // Neighbouring pages have no bars between them, so only the two ends move.
    if (newPage > oldPage + 1) shiftBetween(oldPage, newPage, -size);
    if (newPage < oldPage - 1) shiftBetween(newPage, oldPage, size);
    // All targets were worked out from the frames before the animation; the copied list also keeps
    // the bars alive for the block.
    UIView::animateWithDuration(kExchangeDuration, [moves] {
        for (const auto& [bar, target] : moves) bar->setFrame(target);
    });
}
