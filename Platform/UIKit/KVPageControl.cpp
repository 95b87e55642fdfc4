/*
 * Draws page dots as image subviews, one per page, in page order. Changing the page count replaces
 * all dots, while the other setters store a value and ask for layout. The layout pass then derives
 * each dot's frame, picture and colour from the stored values, so a dot keeps no state of its own.
 */
#include "UIKit/KVPageControl.h"

#include <algorithm>

#include "UIKit/CALayer.h"
#include "UIKit/UIImageView.h"

OBJC_REGISTER(KVPageControl);

KVPageControl::KVPageControl(CGRect frame) : UIView(frame) {}

void KVPageControl::setNumberOfPages(long pages) {
    numberOfPages_ = std::max(0L, pages);
    // With the fifth page current (4), going down to 3 pages moves it to 2; with no pages it is 0.
    currentPage_ = std::clamp(currentPage_, 0L, std::max(0L, numberOfPages_ - 1));
    rebuild();
}

void KVPageControl::setCurrentPage(long page) {
    page = std::clamp(page, 0L, std::max(0L, numberOfPages_ - 1));
    if (page == currentPage_) return;
    currentPage_ = page;
    setNeedsLayout();
}

void KVPageControl::setDotColor(const UIColor& color) {
    dotColor_ = color;
    setNeedsLayout();
}

void KVPageControl::setCurrentDotColor(const UIColor& color) {
    currentDotColor_ = color;
    setNeedsLayout();
}

void KVPageControl::setDotSize(CGSize size) {
    dotSize_ = size;
    setNeedsLayout();
}

void KVPageControl::setCurrentDotSize(CGSize size) {
    currentDotSize_ = size;
    setNeedsLayout();
}

void KVPageControl::setDotSpacing(CGFloat spacing) {
    dotSpacing_ = spacing;
    setNeedsLayout();
}

void KVPageControl::setDotImage(const std::shared_ptr<UIImage>& image) {
    dotImage_ = image;
    setNeedsLayout();
}

void KVPageControl::setCurrentDotImage(const std::shared_ptr<UIImage>& image) {
    currentDotImage_ = image;
    setNeedsLayout();
}

CGSize KVPageControl::sizeForNumberOfPages(long pages) const {
    if (pages <= 0) return CGSizeZero;
    // One dot has the current size wherever it sits, so only pages - 1 gaps count: with the
    // default sizes 5 pages need 7 + 4 * (6 + 6) = 55.
    const CGFloat width = currentDotSize_.width + static_cast<CGFloat>(pages - 1) * (dotSize_.width + dotSpacing_);
    return CGSizeMake(width, std::max(dotSize_.height, currentDotSize_.height));
}

void KVPageControl::rebuild() {
    // Loops over a copy, because each removal changes the subview list.
    for (const auto& dot : std::vector<std::shared_ptr<UIView>>(subviews())) dot->removeFromSuperview();
    for (long i = 0; i < numberOfPages_; ++i) addSubview(std::make_shared<UIImageView>());
    setNeedsLayout();
}

void KVPageControl::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat height = bounds().size.height;
    CGFloat x = 0;
    // The subview index serves as the page number, so another kind of subview would be laid out as
    // a dot.
    for (long i = 0; i < static_cast<long>(subviews().size()); ++i) {
        const auto& dot = subviews()[i];
        const bool current = i == currentPage_;
        const CGSize size = current ? currentDotSize_ : dotSize_;
        dot->setFrame(CGRectMake(x, (height - size.height) / 2, size.width, size.height));
        const auto& picture = current ? currentDotImage_ : dotImage_;
        if (auto view = std::dynamic_pointer_cast<UIImageView>(dot)) {
            view->setImage(picture);
            view->setContentMode(UIViewContentMode::ScaleAspectFit);
        }
        if (picture) {
            dot->setBackgroundColor(UIColor::clearColor());
            // Undoes the rounding from an earlier pass, when this dot may have been a disc.
            dot->layer()->setCornerRadius(0);
        } else {
            dot->setBackgroundColor(current ? currentDotColor_ : dotColor_);
            dot->layer()->setCornerRadius(std::min(size.width, size.height) / 2);
        }
        dot->setUserInteractionEnabled(false);
        x += size.width + dotSpacing_;
    }
}
