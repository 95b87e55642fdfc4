/*
 * Stacks a scalable image over wrapping text in a container, for pages without content. The
 * setters store a value, pass it to the subview and request layout; layoutSubviews then measures
 * the image and text and computes all the frames from the view's current size, so no position is
 * kept between passes.
 */
#include "JQUI/Feedback/JQEmptyView.h"

#include <cmath>

#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "LWCommonUtility/UIView+LWFrame.h"

OBJC_REGISTER(JQEmptyView);

JQEmptyView::JQEmptyView(CGRect frame, std::shared_ptr<UIImage> image, const std::string& text) : UIView(frame) {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    // The subviews must exist before the setters run, since those write straight into the label
    // and image view.
    loadSubViews();
    setText(text);
    setImage(std::move(image));
    scale_ = 1;
}

void JQEmptyView::loadSubViews() {
    containerView_ = std::make_shared<UIView>();
    addSubview(containerView_);
    imageView_ = std::make_shared<UIImageView>();
    containerView_->addSubview(imageView_);
    label_ = std::make_shared<UILabel>();
    label_->setFont(JQStyleSpec::fontWithCode("20_black_regular").value_or(UIFont::systemFontOfSize(20)));
    label_->setTextColor(JQStyleSpec::colorWithCode("20_black_regular"));
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setNumberOfLines(0);
    containerView_->addSubview(label_);
}

void JQEmptyView::setImage(std::shared_ptr<UIImage> image) {
    // Compares pointers, not pixels: passing the same image object again does nothing. A null
    // image at construction also returns here, as the stored one is already null.
    if (image == image_) return;
    image_ = std::move(image);
    imageView_->setImage(image_);
    setNeedsDisplay();
    setNeedsLayout();
}

void JQEmptyView::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    label_->setText(text_);
    setNeedsDisplay();
    setNeedsLayout();
}

void JQEmptyView::setScale(float scale) {
    scale_ = scale;
    setNeedsLayout();
}

void JQEmptyView::layoutSubviews() {
    imageView_->sizeToFit();
    // The text wraps at the view's width, whatever it fitted before.
    lw_setWidth(*label_, lw_width(*this));
    // Fitting can leave the label narrower than the view, which is why it is centred again further
    // down.
    label_->sizeToFit();

    const CGFloat width = lw_width(*this);
    lw_setHeight(*containerView_, lw_height(*imageView_) + lw_height(*label_) + 2);
    lw_setWidth(*containerView_, width);
    lw_setMiddleY(*containerView_, lw_height(*this) / 2 - 17);
    lw_setX(*containerView_, 0);

    const CGSize imageSize = image_ ? image_->size() : CGSizeZero;
    // The scale applies to the image's own size, so repeated layouts don't compound it. A 100 x 80
    // image at 0.5 becomes 50 x 40 and the label starts at 40 + 18 = 58; without an image it
    // starts at 18.
    lw_setWidth(*imageView_, imageSize.width * scale_);
    lw_setHeight(*imageView_, imageSize.height * scale_);
    lw_setMiddleX(*imageView_, width / 2);
    lw_setY(*imageView_, 0);

    lw_setY(*label_, lw_bottom(*imageView_) + 18);
    lw_setMiddleX(*label_, width / 2);

    // Centring can produce fractional origins, such as 37.5 for a 100-wide image in a 175-wide
    // view, so origins are adjusted after all placement is done.
    lw_ceilFrameXY(*containerView_);
    lw_ceilFrameXY(*imageView_);
    lw_ceilFrameXY(*label_);
    UIView::layoutSubviews();
}
