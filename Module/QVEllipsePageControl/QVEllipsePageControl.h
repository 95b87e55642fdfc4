// The home banner's page indicator: one small pill-shaped bar per page in a
// row, the current page's bar twice as wide. A change of page hands the wide
// bar over in a 0.3 s animation (the bars in between shift so the row keeps
// its width); tapping a bar selects its page. The current bar may show a
// picture (`currentBkImg`) instead of its colour.
//
// Bars are plain subviews tagged 1000 + page, placed only when the control
// redraws them (from its frame at that moment), not at layout. Setters
// redraw only on a real change; `setControlHeight` takes effect at the next
// redraw. `setCurrentPage` tells the delegate on every call, also for the
// page already current and for calls from code.
#pragma once

#include <memory>
#include <optional>

#include "Graphics/UIColor.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIImage.h"

class QVEllipsePageControl;

class QVEllipsePageControlDelegate {
public:
    virtual ~QVEllipsePageControlDelegate() = default;
    virtual bool respondsToQVEllipsePageControlClick() const { return false; }
    virtual void QVEllipsePageControlClick(QVEllipsePageControl& pageControl, long index) {}
};

class QVEllipsePageControl : public UIControl {
    OBJC_CLASS(QVEllipsePageControl, UIControl)
public:
    QVEllipsePageControl() : QVEllipsePageControl(CGRectZero) {}
    explicit QVEllipsePageControl(CGRect frame);

    long numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(long pages);
    long currentPage() const { return currentPage_; }
    void setCurrentPage(long page);
    long controlSize() const { return controlSize_; }
    void setControlSize(long size);
    long controlHeight() const { return controlHeight_; }
    void setControlHeight(long height) { controlHeight_ = height; }
    long controlSpacing() const { return controlSpacing_; }
    void setControlSpacing(long spacing);
    UIColor otherColor() const { return otherColor_; }
    void setOtherColor(const UIColor& color);
    UIColor currentColor() const { return currentColor_; }
    void setCurrentColor(const UIColor& color);
    std::shared_ptr<UIImage> currentBkImg() const { return currentBkImg_; }
    void setCurrentBkImg(const std::shared_ptr<UIImage>& image);
    std::shared_ptr<QVEllipsePageControlDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVEllipsePageControlDelegate>& delegate) { delegate_ = delegate; }

    static bool isTheSameColor(const UIColor& color, const UIColor& anotherColor);

    static constexpr long kBarTagBase = 1000;
    static constexpr long kPictureTag = 1234;
    static constexpr double kExchangeDuration = 0.3;

private:
    void initialize();
    void createPointView();
    void clearView();
    void exchangeCurrentView(long oldPage, long newPage);
    void clickAction(long tag);
    std::shared_ptr<UIImageView> pictureView(CGRect frame) const;

    long numberOfPages_ = 0;
    long currentPage_ = 0;
    long controlSize_ = 5;
    long controlHeight_ = 3;
    long controlSpacing_ = 4;
    UIColor otherColor_ = UIColor::colorWithRed(196 / 255.0, 196 / 255.0, 196 / 255.0, 1);
    UIColor currentColor_ = UIColor::colorWithRed(230 / 255.0, 0, 18 / 255.0, 1);
    std::shared_ptr<UIImage> currentBkImg_;
    std::weak_ptr<QVEllipsePageControlDelegate> delegate_;
};
