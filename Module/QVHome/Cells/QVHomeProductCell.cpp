/*
 * Shows one product as a picture with a translucent panel near its bottom, holding the price above
 * the product's name. setModel narrows the row to a product card, and entry() picks the product at
 * localMediaIndex for both the display and the tap. Sizes come from the screen's width and a fixed
 * ratio, not from the picture, so cellHeight() needs no model.
 */
#include "QVHome/Cells/QVHomeProductCell.h"

#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVHome/Cells/QVHomeCellSupport.h"

OBJC_REGISTER(QVHomeProductCell);

using namespace QVHomeCellSupport;

namespace {
constexpr CGFloat kProductSide = 22;
constexpr CGFloat kProductTop = 16;
CGFloat productPictureWidth() { return screenWidth() - 2 * kProductSide; }
// At a screen width of 375 the picture is 331 wide and 331 * 786 / 660, about 394.2, high, so the
// row is about 410.2.
CGFloat productPictureHeight() { return productPictureWidth() * 786 / 660; }
}  // namespace

QVHomeProductCell::QVHomeProductCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVHomeBaseCell(style, std::move(reuseIdentifier)) {
    pic_ = std::make_shared<UIImageView>();
    pic_->layer()->setCornerRadius(12);
    // Without clipping, the corner radius would leave the picture itself square.
    pic_->setClipsToBounds(true);
    contentView()->addSubview(pic_);
    whiteBkg_ = std::make_shared<UIView>();
    whiteBkg_->setBackgroundColor(UIColor::whiteColor().colorWithAlphaComponent(0.92));
    contentView()->addSubview(whiteBkg_);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::systemFontOfSize(18));
    titleLabel_->setTextColor(rgb(0x333333));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    contentView()->addSubview(titleLabel_);
    subtitle_ = std::make_shared<UILabel>();
    subtitle_->setFont(UIFont::systemFontOfSize(16));
    subtitle_->setTextColor(rgb(0x333333));
    subtitle_->setTextAlignment(NSTextAlignmentCenter);
    contentView()->addSubview(subtitle_);
    addTapActionWithBlock(contentView(), [this](UIGestureRecognizer&) { tap(); });
}

CGFloat QVHomeProductCell::cellHeight() { return productPictureHeight() + kProductTop; }

std::string QVHomeProductCell::priceText(const std::shared_ptr<QVHomePageOneProductModel>& item) {
    // Blank only when both parts are missing, so a lone "/" is not shown; "99" and "box" give
    // "99/box".
    if (!item || (item->priceStringWithYuan.empty() && item->unitName.empty())) return "";
    return item->priceStringWithYuan + "/" + item->unitName;
}

QVHomePageOuterProductModelPtr QVHomeProductCell::entry() const {
    return model_ ? elementAt(model_->mediaUrls, model_->localMediaIndex) : nullptr;
}

void QVHomeProductCell::setModel(const QVHomePageRowModelPtr& model) {
    model_ = std::dynamic_pointer_cast<QVHomePageProductModel>(model);
    const auto shown = entry();
    const auto item = shown ? shown->item : nullptr;
    jq_setImageWithURL(pic_, item ? item->pictureUrl : "");
    // Both labels are set even without a product, so a reused cell drops its earlier texts.
    subtitle_->setText(item ? item->itemName : "");
    titleLabel_->setText(priceText(item));
}

void QVHomeProductCell::tap() {
    if (const auto shown = entry()) open(shown->jumpUrl);
}

void QVHomeProductCell::layoutSubviews() {
    QVHomeBaseCell::layoutSubviews();
    const CGRect picture = CGRectMake(kProductSide, kProductTop, productPictureWidth(), productPictureHeight());
    pic_->setFrame(picture);
    // 68 is the picture's 22 and the panel's 12 on both sides, so the bracket is the panel's own
    // width: at 375 the panel is 307 by 107.
    const CGFloat panelHeight = (screenWidth() - 68) * 107 / 307;
    const CGRect panel = CGRectMake(picture.origin.x + 12, CGRectGetMaxY(picture) - 12 - panelHeight,
                                    picture.size.width - 24, panelHeight);
    whiteBkg_->setFrame(panel);
    const CGFloat labelWidth = panel.size.width - 20;
    // The name starts 7 above the panel's middle and ends 17 below it; the price, 25 high, ends 6
    // above the name.
    const CGFloat nameTop = CGRectGetMidY(panel) + 5 - 12;
    subtitle_->setFrame(CGRectMake(CGRectGetMidX(panel) - labelWidth / 2, nameTop, labelWidth, 24));
    titleLabel_->setFrame(CGRectMake(CGRectGetMidX(panel) - labelWidth / 2, nameTop - 6 - 25, labelWidth, 25));
}
