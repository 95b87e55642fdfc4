// A row of page dots: one dot per page, the current page's dot in its own
// colour and size. Dots are round subviews laid out from the left edge,
// vertically centred; the control does not resize itself (sizeForNumberOfPages
// says what a number of pages needs). A dot image, when set (for the other
// dots or the current one), is drawn at that dot's size in place of the
// coloured disc.
#pragma once

#include <optional>

#include "Graphics/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

class KVPageControl : public UIView {
    OBJC_CLASS(KVPageControl, UIView)
public:
    KVPageControl() : KVPageControl(CGRectZero) {}
    explicit KVPageControl(CGRect frame);

    long numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(long pages);
    // Kept within 0 ... numberOfPages - 1 (0 without pages).
    long currentPage() const { return currentPage_; }
    void setCurrentPage(long page);

    UIColor dotColor() const { return dotColor_; }
    void setDotColor(const UIColor& color);
    UIColor currentDotColor() const { return currentDotColor_; }
    void setCurrentDotColor(const UIColor& color);
    CGSize dotSize() const { return dotSize_; }
    void setDotSize(CGSize size);
    CGSize currentDotSize() const { return currentDotSize_; }
    void setCurrentDotSize(CGSize size);
    CGFloat dotSpacing() const { return dotSpacing_; }
    void setDotSpacing(CGFloat spacing);
    const std::shared_ptr<UIImage>& dotImage() const { return dotImage_; }
    void setDotImage(const std::shared_ptr<UIImage>& image);
    const std::shared_ptr<UIImage>& currentDotImage() const { return currentDotImage_; }
    void setCurrentDotImage(const std::shared_ptr<UIImage>& image);

    // Width: every dot and the gaps between them; height: the taller dot.
    CGSize sizeForNumberOfPages(long pages) const;
    CGSize sizeThatFits(CGSize size) const override { return sizeForNumberOfPages(numberOfPages_); }

    void layoutSubviews() override;

private:
    void rebuild();

    long numberOfPages_ = 0;
    long currentPage_ = 0;
    UIColor dotColor_ = UIColor::colorWithWhite(1, 0.4);
    UIColor currentDotColor_ = UIColor::whiteColor();
    CGSize dotSize_{6, 6};
    CGSize currentDotSize_{7, 7};
    CGFloat dotSpacing_ = 6;
    std::shared_ptr<UIImage> dotImage_;
    std::shared_ptr<UIImage> currentDotImage_;
};
