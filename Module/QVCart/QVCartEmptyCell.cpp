/*
 * Shows a picture with a line of text beneath it; the constructor builds both views once, and
 * layoutSubviews places them from the bounds and the image size.
 */
#include "QVCart/QVCartEmptyCell.h"

#include "QVCart/QVCartImages.h"

OBJC_REGISTER(QVCartEmptyCell);

QVCartEmptyCell::QVCartEmptyCell() {
    contentView()->setBackgroundColor(UIColor::clearColor());
    picture_ = std::make_shared<UIImageView>(QVCartImageNamed("cart_empty"));
    contentView()->addSubview(picture_);
    title_ = std::make_shared<UILabel>();
    title_->setText("挑点喜欢的装进购物车");
    title_->setFont(UIFont::systemFontOfSize(16));
    title_->setTextColor(UIColor::colorWithRed(127 / 255.0, 127 / 255.0, 127 / 255.0, 1));
    title_->setTextAlignment(NSTextAlignmentCenter);
    contentView()->addSubview(title_);
}

void QVCartEmptyCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    // Without an image the size is zero, and the title still gets a place: in a height of 400 its
    // top is 160 + 0 + 10 = 170.
    const CGSize size = picture_->image() ? picture_->image()->size() : CGSizeMake(0, 0);
    // The picture's centre lies 40 points above the cell's. With 300 x 400 bounds and a 100 x 80
    // image it starts at (100, 120), and the title's top is 210.
    picture_->setFrame(CGRectMake((b.size.width - size.width) / 2, b.size.height / 2 - 40 - size.height / 2, size.width,
                                  size.height));
    title_->setFrame(CGRectMake(0, picture_->frame().origin.y + size.height + 10, b.size.width, 22));
}
