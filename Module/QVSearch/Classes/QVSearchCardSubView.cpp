/*
 * Shows one product on a card and works out how tall a card must be before one exists. The static
 * metrics start from the screen width and the two label style codes, and rows add them up to get
 * their height. layoutSubviews places the views with the same constants and helpers, so a spacing
 * changed in one place has to be changed in the other. setModel stores the product, fills the
 * views and requests a layout, because the title's frame depends on the product held.
 */
#include "QVSearch/Classes/QVSearchCardSubView.h"

#include <algorithm>
#include <limits>

#include "JQStyle/UILabel+StyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVSearch/Classes/Tools/QVSearchLabelSize.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVSearchCardSubView);

namespace {
constexpr CGFloat kImageTop = 19;
constexpr CGFloat kPriceTop = 17;
constexpr CGFloat kTitleTop = 8;
constexpr CGFloat kBottom = 17;
}  // namespace

QVSearchCardSubView::QVSearchCardSubView() {
    setBackgroundColor(UIColor::whiteColor());
    layer()->setCornerRadius(12);
    setClipsToBounds(true);
    imageView_ = std::make_shared<UIImageView>();
    jq_setDefaultWithGrayPlaceHolder(imageView_);
    addSubview(imageView_);
    priceLabel_ = std::make_shared<UILabel>();
    setStyleCode(priceLabel_, priceLabelStyleCode());
    priceLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(priceLabel_);
    titleLabel_ = std::make_shared<UILabel>();
    setStyleCode(titleLabel_, titleLabelStyleCode());
    titleLabel_->setNumberOfLines(2);
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(titleLabel_);
}

// On a 375 pt wide screen a card is (375 - 30 - 12) / 2 = 166.5 pt wide, which makes the picture
// 118.5 pt and the title 136.5 pt wide.
CGFloat QVSearchCardSubView::oneItemWidth() { return (UIScreen::mainScreen()->bounds().size.width - 30 - 12) / 2; }
CGFloat QVSearchCardSubView::imageViewWidth() { return oneItemWidth() - 48; }
CGFloat QVSearchCardSubView::titleLabelWidth() { return oneItemWidth() - 30; }

CGFloat QVSearchCardSubView::priceLabelHeight() {
    return QVSearchLabelSize::labelSizeWithStyleCode(std::string(priceLabelStyleCode())).height;
}

CGFloat QVSearchCardSubView::titleLabelHeightWithModel(const QVSearchListItemModelPtr& model) {
    if (!model || model->itemName.empty()) return 0;
    // The height is left unbounded so that only the line limit caps it; the 2 must agree with
    // setNumberOfLines in the constructor, or the frame and the text drawn in it would differ.
    return QVSearchLabelSize::labelSizeWithStyleCodeTextSizeNumberOfLines(
               std::string(titleLabelStyleCode()), model->itemName,
               CGSizeMake(titleLabelWidth(), std::numeric_limits<CGFloat>::max()), 2)
        .height;
}

CGFloat QVSearchCardSubView::maxTitleLabelHeightWithLeftModelRightModel(const QVSearchListItemModelPtr& left,
                                                                        const QVSearchListItemModelPtr& right) {
    // The longer name decides for both cards of a row, which keeps them equally tall.
    return std::max(titleLabelHeightWithModel(left), titleLabelHeightWithModel(right));
}

CGFloat QVSearchCardSubView::oneItemHeightWithLeftModelRightModel(const QVSearchListItemModelPtr& left,
                                                                  const QVSearchListItemModelPtr& right) {
    // The price line is counted even when a product has no price, as layoutSubviews reserves it
    // too.
    return imageViewWidth() + kImageTop + kPriceTop + priceLabelHeight() + kTitleTop +
           maxTitleLabelHeightWithLeftModelRightModel(left, right) + kBottom;
}

void QVSearchCardSubView::setModel(const QVSearchListItemModelPtr& model) {
    model_ = model;
    const std::string picture = model ? model->pictureUrl : "";
    if (!picture.empty()) {
        imageView_->setHidden(false);
        jq_setImageWithURL(imageView_, picture);
    } else {
        // A reused card still holds its former picture, so it is hidden rather than left showing
        // the wrong product.
        imageView_->setHidden(true);
    }
    std::string price;
    if (model && !model->priceStringWithYuan.empty()) {
        price = model->priceStringWithYuan + "/";
        if (!model->unitName.empty()) price += model->unitName;
    }
    priceLabel_->setText(price);
    titleLabel_->setText(model ? model->itemName : "");
    setNeedsLayout();
}

void QVSearchCardSubView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat width = bounds().size.width;
    const CGFloat side = imageViewWidth();
    imageView_->setFrame(CGRectMake((width - side) / 2, kImageTop, side, side));
    const CGFloat priceTop = kImageTop + side + kPriceTop;
    priceLabel_->setFrame(CGRectMake(0, priceTop, width, priceLabelHeight()));
    const CGFloat titleWidth = titleLabelWidth();
    // The title is only as tall as its own text; beside a longer name the spare height stays below
    // it, and both titles start at the same level.
    titleLabel_->setFrame(CGRectMake((width - titleWidth) / 2, priceTop + priceLabelHeight() + kTitleTop, titleWidth,
                                     titleLabelHeightWithModel(model_)));
}
