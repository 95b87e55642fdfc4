/*
 * Fits a picture to the scroll view's width, then sets the scroll view's own height from the
 * result. Changing the width or maxHeight afterwards does nothing until calculateSize runs again.
 */
#include "JQUI/Browser/JQImageScrollView.h"

#include <algorithm>

OBJC_REGISTER(JQImageScrollView);

JQImageScrollView::JQImageScrollView(CGRect frame) : UIScrollView(frame) {
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

const std::shared_ptr<UIImageView>& JQImageScrollView::imgView() {
    if (!imgView_) {
        imgView_ = std::make_shared<UIImageView>();
        addSubview(imgView_);
    }
    return imgView_;
}

void JQImageScrollView::setImage(const std::shared_ptr<UIImage>& image) {
    image_ = image;
    imgView()->setImage(image);
    calculateSize();
}

void JQImageScrollView::calculateSize() {
    auto view = imgView();
    const CGSize size = image_ ? image_->size() : CGSizeZero;
    // A picture without width has no proportions to follow.
    const CGFloat ratio = size.width > 0 ? size.height / size.width : 0;
    const CGSize shown = caculateSizeAccordingToWidth(frame().size.width, ratio);
    view->setFrame(CGRectMake(0, 0, shown.width, shown.height));
    setContentSize(shown);
    CGRect own = frame();
    // At 300 wide, a 600 by 1800 picture is shown 300 by 900; with maxHeight 500 the view is 500
    // high and 400 points scroll. Without a picture the height becomes 0.
    own.size.height = std::min(maxHeight_, shown.height);
    setFrame(own);
}

CGSize JQImageScrollView::caculateSizeAccordingToWidth(CGFloat width, CGFloat ratio) const {
    return CGSizeMake(width, width * ratio);
}
