/*
 * Draws one commodity as a card with a square picture, a name of up to two lines and a price row,
 * and opens the item's page on a tap. The static size functions work without a cell, so a list can
 * ask for a height before any cell exists. Layout uses the same functions, which keeps the
 * announced height and the drawn card in step. setModel fills the views and requests a layout,
 * since the name's height, the price's position and the card's side all depend on the item.
 */
#include "QVCommodity/QVCommodityCell.h"

#include <limits>

#include "Foundation/NSString.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVCommodityCell);

namespace {
CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }
// One label is shared by all measurements, so it keeps the last caller's settings; each
// measurement must set text, style and line count again. As a UIKit view it belongs to the main
// thread.
const std::shared_ptr<UILabel>& measuringLabel() {
    static const std::shared_ptr<UILabel> label = std::make_shared<UILabel>();
    return label;
}
}  // namespace

// Two cards share the screen's width less 30 points: a 375-point screen gives 172.5 each.
CGFloat QVCommodityCell::itemWidth() { return (screenWidth() - 30) / 2; }

CGSize QVCommodityCell::labelSizeWithStyleCode(const std::string& code, const std::string& text, CGSize size,
                                              long lines) {
    const auto& label = measuringLabel();
    label->setText(text);
    setStyleCode(label, code);
    label->setNumberOfLines(lines);
    return label->sizeThatFits(size);
}
CGSize QVCommodityCell::labelSizeWithStyleCode(const std::string& code, const std::string& text, CGSize size) {
    return labelSizeWithStyleCode(code, text, size, 0);
}
CGSize QVCommodityCell::labelSizeWithStyleCode(const std::string& code, const std::string& text) {
    const CGFloat huge = std::numeric_limits<CGFloat>::max();
    return labelSizeWithStyleCode(code, text, CGSizeMake(huge, huge), 0);
}
// Measures a fixed two-character sample, so the height is that of a single line in this style; the
// width fits only the sample.
CGSize QVCommodityCell::labelSizeWithStyleCode(const std::string& code) { return labelSizeWithStyleCode(code, "澜岫"); }

// The limit of 2 lines must match nameLabel_'s, or the reserved height and the drawn text
// disagree. A missing model or empty name takes no height.
CGFloat QVCommodityCell::nameLabelHeightWithModel(const QVCommodityItemModelPtr& model) {
    if (!model || model->itemName.empty()) return 0;
    return labelSizeWithStyleCode(nameLabelStyleCode(), model->itemName,
                                  CGSizeMake(nameLabelWidth(), std::numeric_limits<CGFloat>::max()), 2)
        .height;
}

// These terms mirror the offsets in layoutSubviews, with 18 points left below the price; change
// both together.
CGFloat QVCommodityCell::itemHeightWithModel(const QVCommodityItemModelPtr& model) {
    return itemWidth() + 8 + nameLabelHeightWithModel(model) + 4 + priceLabelHeight() + 18;
}

QVCommodityCell::QVCommodityCell() {
    const auto white = JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->white());
    setBackgroundColor(white.value_or(UIColor::whiteColor()));
    contentView()->setBackgroundColor(white.value_or(UIColor::whiteColor()));
    bgView_ = std::make_shared<UIView>();
    bgView_->setUserInteractionEnabled(true);
    contentView()->addSubview(bgView_);
    // The tap sits on the card, not the cell, so the margin beside it doesn't respond.
    addTapActionWithBlock(bgView_, [this](UIGestureRecognizer&) { cardTapped(); });
    picture_ = std::make_shared<UIImageView>();
    picture_->setImage(UIImage_imageWithColor(UIColor::colorWithRed(248 / 255.0, 248 / 255.0, 248 / 255.0, 1)));
    bgView_->addSubview(picture_);
    nameLabel_ = std::make_shared<UILabel>();
    setStyleCode(nameLabel_, nameLabelStyleCode());
    nameLabel_->setNumberOfLines(2);
    bgView_->addSubview(nameLabel_);
    currencyLabel_ = std::make_shared<UILabel>();
    setStyleCode(currencyLabel_, "12_black_bold");
    bgView_->addSubview(currencyLabel_);
    priceLabel_ = std::make_shared<UILabel>();
    setStyleCode(priceLabel_, priceLabelStyleCode());
    bgView_->addSubview(priceLabel_);
}

void QVCommodityCell::setModel(const std::any& any) {
    // The cast needs exactly this pointer type; anything else, or a null item, leaves the cell as
    // it was.
    const auto* item = std::any_cast<QVCommodityItemModelPtr>(&any);
    if (!item || !*item) return;
    model_ = *item;
    nameLabel_->setText(model_->itemName);
    // The grey square is the load's placeholder: it shows until the picture arrives.
    const auto grey = UIImage_imageWithColor(UIColor::colorWithRed(248 / 255.0, 248 / 255.0, 248 / 255.0, 1));
    picture_->setImage(grey);
    if (!model_->pictureUrl.empty()) jq_setImageWithURL(picture_, model_->pictureUrl, grey);
    // Split in UTF-16 so that a sign such as "¥", two bytes in UTF-8, comes off as one unit:
    // "¥12.5" becomes "¥" and "12.5/" plus the unit name. Anything shorter than two units blanks
    // both labels.
    const std::u16string price = NSStringToUTF16(model_->priceStringWithYuan);
    if (price.size() >= 2) {
        currencyLabel_->setText(NSStringFromUTF16(price.substr(0, 1)));
        priceLabel_->setText(NSStringFromUTF16(price.substr(1)) + "/" + model_->unitName);
    } else {
        currencyLabel_->setText("");
        priceLabel_->setText("");
    }
    setNeedsLayout();
}

void QVCommodityCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGFloat w = itemWidth();
    const CGRect b = contentView()->bounds();
    const bool left = !model_ || model_->isLeft;
    // In a cell 187.5 wide with 172.5-point cards, a left card starts at 10 and a right one at 5.
    bgView_->setFrame(CGRectMake(left ? 10 : b.size.width - 10 - w, 0, w, itemHeightWithModel(model_)));
    picture_->setFrame(CGRectMake(0, 0, w, w));
    const CGFloat nameHeight = nameLabelHeightWithModel(model_);
    nameLabel_->setFrame(CGRectMake(2, w + 8, nameLabelWidth(), nameHeight));
    const CGFloat nameBottom = w + 8 + nameHeight;
    // Must be sized first, as the price starts where the sign ends: a sign 8 wide puts the price
    // at x = 10.
    currencyLabel_->sizeToFit();
    const CGSize currency = currencyLabel_->frame().size;
    currencyLabel_->setFrame(CGRectMake(2, nameBottom + 12, currency.width, currency.height));
    priceLabel_->setFrame(CGRectMake(2 + currency.width, nameBottom + 4, w - 4 - currency.width, priceLabelHeight()));
}

void QVCommodityCell::cardTapped() {
    if (!model_ || model_->jumpUrl.empty()) return;
    JQRouter::instance()->pushViewControllerByUrl(model_->jumpUrl);
}
