/*
 * Builds and lays out the checkout table's rows: address, headings and prices, goods, store foot,
 * delivery method and pick-up city. A row is filled through a customCell method registered under a
 * selector name; it casts the untyped model to the record it expects, writes the views and keeps
 * the few values layout needs. layoutSubviews later computes the frames from those values and the
 * fitted text widths, and rounds the card's corners by the row's place in its group. Taps leave
 * through the foot row's delegate or the delivery row's onChanged callback, so the rows never
 * change the order themselves.
 */
#include "QVOrderConfirm/QVOrderPayCells.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSString.h"
#include "Graphics/NSMutableAttributedString.h"
#include "JQAddressPicker/JQAdressPickerItem.h"
#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVOrderConfirm/QVApplyPayCells.h"
#include "QVOrderConfirm/QVOrderCellStyle.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "Runtime/MessageSend.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"

namespace {

// Layer rounding of the given corners (UIRectCorner bits).
void layerRound(UIView& card, unsigned corners, CGFloat radius = 8) {
    // Radius and corner mask are set together, because a reused cell still carries those of its
    // last row. A radius of 0 squares the card whatever the mask says.
    card.layer()->setCornerRadius(radius);
    card.layer()->setMaskedCorners(corners);
}

// For cards made of several table rows: the first row rounds kTop, the last kBottom, and together
// they look like one card.
constexpr unsigned kTop = UIRectCornerTopLeft | UIRectCornerTopRight;
constexpr unsigned kBottom = UIRectCornerBottomLeft | UIRectCornerBottomRight;

}  // namespace

using namespace qvordercell;

OBJC_REGISTER(QVOrderJSONModel);
OBJC_REGISTER(QVAddressCell, [](objc::Class* c) { c->addMethod(kQVCustomCellSEL, &QVAddressCell::customCell); });
// One cell class serves six kinds of row, so it has a selector for each instead of the common one.
// Each method sets cellType_, which decides the corners at layout.
OBJC_REGISTER(QVOrderPayHeadCell, [](objc::Class* c) {
    c->addMethod("customCell:headerData:", &QVOrderPayHeadCell::customCellHeaderData);
    c->addMethod("customCell:totalPrice:", &QVOrderPayHeadCell::customCellTotalPrice);
    c->addMethod("customCell:freightPrice:", &QVOrderPayHeadCell::customCellFreightPrice);
    c->addMethod("customCell:deductFreightPrice:", &QVOrderPayHeadCell::customCellDeductFreightPrice);
    c->addMethod("customCell:invoice:", &QVOrderPayHeadCell::customCellInvoice);
    c->addMethod("customCell:payVia:", &QVOrderPayHeadCell::customCellPayVia);
});
OBJC_REGISTER(QVOrderPayCell, [](objc::Class* c) { c->addMethod(kQVCustomCellSEL, &QVOrderPayCell::customCell); });
OBJC_REGISTER(QVOrderPayFootCell, [](objc::Class* c) {
    c->addMethod(kQVCustomCellSEL, &QVOrderPayFootCell::customCell);
    // This name must stay equal to the one the address button sends in the constructor; the tap is
    // looked up by it.
    c->addMethod("openMapAct:", &QVOrderPayFootCell::openMapAct);
});
OBJC_REGISTER(OptionItemView);
OBJC_REGISTER(QVOrderDeliveryCell, [](objc::Class* c) { c->addMethod(kQVCustomCellSEL, &QVOrderDeliveryCell::customCell); });
OBJC_REGISTER(QVPickupCityCell, [](objc::Class* c) { c->addMethod(kQVCustomCellSEL, &QVPickupCityCell::customCell); });

// Hides the 4th to 7th characters and keeps the rest: "12345678901" becomes "123****8901". A
// shorter text is masked as far as it goes, "12345" giving "123**", and three characters or fewer
// come back unchanged.
std::string QVOrderMaskedMobile(const std::string& mobile) {
    // Counted in characters (UTF-8 sequences), so no character is cut in half.
    std::vector<std::string> characters;
    for (size_t i = 0; i < mobile.size();) {
        const unsigned char lead = static_cast<unsigned char>(mobile[i]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 6, so 2 bytes; 0xE6 >>
        // 4 is 0xE, so 3. Every other byte from 0x80 up counts as 4. On a cut-off text substr
        // stops at the end and the loop finishes.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        characters.push_back(mobile.substr(i, length));
        i += length;
    }
    std::string out;
    for (size_t i = 0; i < characters.size(); ++i) out += (i >= 3 && i < 7) ? std::string("*") : characters[i];
    return out;
}

// ---------------------------------------------------------------- address

QVAddressCell::QVAddressCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    styleCell(*this);
    qvBackgrondV_ = makeCard();
    qvTitleLabel_ = std::make_shared<UILabel>();
    qvTitleLabel_->setBackgroundColor(UIColor::whiteColor());
    qvPhoneLabel_ = std::make_shared<UILabel>();
    qvPhoneLabel_->setBackgroundColor(UIColor::whiteColor());
    qvAddressLabel_ = styled("12_regular");
    qvAddressLabel_->setTextColor(hex("7F7F7F"));
    qvAddressLabel_->setNumberOfLines(2);
    qvAddressLabel_->setBackgroundColor(UIColor::whiteColor());
    // Hidden until customCell finds an address, since the row starts out as the "add an address"
    // prompt.
    qvAddressLabel_->setHidden(true);
    qvIndicator_ = std::make_shared<UIImageView>(QVOrderImage("qv_order_right_arrow"));
    // The card goes in first so that it lies behind the rest. The labels are its siblings, not its
    // children, so their frames count from the content view: x 30 is the card's 15 plus 15 of
    // padding.
    for (const std::shared_ptr<UIView>& v :
         {std::static_pointer_cast<UIView>(qvBackgrondV_), std::static_pointer_cast<UIView>(qvTitleLabel_),
          std::static_pointer_cast<UIView>(qvPhoneLabel_), std::static_pointer_cast<UIView>(qvIndicator_),
          std::static_pointer_cast<UIView>(qvAddressLabel_)})
        contentView()->addSubview(v);
}

// Gives the height of the address text alone, not of the row: 0 for a model of another type, 18
// (one line) when the order has no address, otherwise the measured height kept within 18 and 36.
// It needs no cell, so a row can be sized before one exists.
double QVAddressCell::heightOfAddress(const id& model) {
    auto batch = std::dynamic_pointer_cast<QVOrderPayBatchModel>(model);
    if (!batch) return 0;
    if (!batch->userAddress) return 18;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 94;
    const CGRect r = NSAttributedString(batch->userAddress->fullAddress, {.font = UIFont::systemFontOfSize(12)})
                         .boundingRectWithSize(CGSizeMake(width, 36), 1);
    // Rounded up first so that no part of a line is cut: a measured 14.3 becomes 15 and is then
    // raised to 18.
    return std::clamp<double>(std::ceil(r.size.height), 18, 36);
}

void QVAddressCell::customCell(const id&, const id& model) {
    auto batch = std::dynamic_pointer_cast<QVOrderPayBatchModel>(model);
    // Remembered for layoutSubviews, which uses a different arrangement with and without an
    // address.
    hasAddress_ = batch && batch->userAddress;
    qvAddressLabel_->setHidden(!hasAddress_);
    if (hasAddress_) {
        const auto& address = *batch->userAddress;
        qvTitleLabel_->setAttributedText(NSAttributedString(
            address.name, {.font = JQStyleSpec::fontWithFontCode("14_medium").value_or(UIFont::systemFontOfSize(14)), .foregroundColor = hex("333333")}));
        qvPhoneLabel_->setAttributedText(NSAttributedString(
            QVOrderMaskedMobile(address.mobile), {.font = JQStyleSpec::fontWithFontCode("12_regular").value_or(UIFont::systemFontOfSize(12)), .foregroundColor = hex("333333")}));
        // Needed here because layoutSubviews takes the phone's width from its current frame and
        // does not measure it again.
        qvPhoneLabel_->sizeToFit();
        qvAddressLabel_->setText(address.fullAddress);
    } else {
        // A reused cell may still hold the attributed name of an earlier address, so that is
        // removed before the plain prompt with its own colour and font is set.
        qvTitleLabel_->setAttributedText(std::nullopt);
        qvTitleLabel_->setText("请添加收货地址");
        qvTitleLabel_->setTextColor(hex("333333"));
        qvTitleLabel_->setFont(JQStyleSpec::fontWithFontCode("16_regular").value_or(UIFont::systemFontOfSize(16)));
        qvPhoneLabel_->setAttributedText(std::nullopt);
        qvPhoneLabel_->setText("");
        // Fits the label to the empty text, so that the old number's width no longer takes room
        // from the prompt.
        qvPhoneLabel_->sizeToFit();
    }
    qvTitleLabel_->sizeToFit();
    setNeedsLayout();
}

void QVAddressCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGFloat w = contentView()->bounds().size.width, h = contentView()->bounds().size.height;
    qvBackgrondV_->setFrame(CGRectMake(15, 0, w - 30, h));
    layerRound(*qvBackgrondV_, UIRectCornerAllCorners);
    // The width shared by name and phone: 30 on the left, then up to 8 before the arrow at w - 46.
    // For w = 375 that is 291.
    const CGFloat a = w - 84;
    const CGFloat p = qvPhoneLabel_->frame().size.width;
    const CGFloat fitted = qvTitleLabel_->sizeThatFits(CGSizeMake(10000, 24)).width;
    const bool fits = fitted < a - p - 4;
    // The phone keeps its full width and the name gives way. With a = 291 and a phone of 80 the
    // name may take 207: a name of 60 fits and the phone starts at 30 + 60 + 4 = 94; a name of 250
    // is cut to 207 and the phone starts at 237.
    const CGFloat titleW = fits ? fitted : a - p - 4;
    const CGFloat y = hasAddress_ ? 16 : (h - 24) / 2;
    const CGFloat th = hasAddress_ ? 20 : 24;
    // max guards against a negative width when the phone alone is wider than the space.
    qvTitleLabel_->setFrame(CGRectMake(30, y, std::max<CGFloat>(0, titleW), th));
    qvPhoneLabel_->setFrame(CGRectMake(CGRectGetMaxX(qvTitleLabel_->frame()) + (fits ? 4 : 0), y, p, th));
    qvIndicator_->setFrame(CGRectMake(w - 46, hasAddress_ ? h - 37 : (h - 16) / 2, 16, 16));
    // A row exactly 90 high gets two address lines: 16 + 20 + 8 + 36 = 80, leaving 10 below. Any
    // other height gets one line of 18.
    if (hasAddress_)
        qvAddressLabel_->setFrame(CGRectMake(30, CGRectGetMaxY(qvTitleLabel_->frame()) + 8, a, h == 90 ? 36 : 18));
}

// ---------------------------------------------------------------- head

QVOrderPayHeadCell::QVOrderPayHeadCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    styleCell(*this);
    qvBackgrondV_ = makeCard();
    qvTitleL_ = headLabel(NSTextAlignmentLeft);
    qvContentL_ = headLabel(NSTextAlignmentRight);
    qvIndicator_ = std::make_shared<UIImageView>(QVOrderImage("qv_order_right_arrow"));
    // Hidden by default; only the invoice row and a payment row with a choice show it.
    qvIndicator_->setHidden(true);
    contentView()->addSubview(qvBackgrondV_);
    // The texts are children of the card here, so their frames count from the card's edge and not
    // from the cell's.
    qvBackgrondV_->addSubview(qvTitleL_);
    qvBackgrondV_->addSubview(qvContentL_);
    qvBackgrondV_->addSubview(qvIndicator_);
}

void QVOrderPayHeadCell::customCellHeaderData(const id&, const id& model) {
    // Read in layoutSubviews to choose the corners. prepareForReuse does not reset it, which works
    // because every customCell method of this class sets it.
    cellType_ = 1;
    // With a model of another type the title is left as it was, which is empty after
    // prepareForReuse.
    if (auto store = std::dynamic_pointer_cast<QVOrderPayBatchStoreInfoModel>(model)) qvTitleL_->setText(store->storeName);
}

void QVOrderPayHeadCell::customCellTotalPrice(const id&, const id& model) {
    cellType_ = 2;
    qvTitleL_->setText("商品总价");
    if (auto price = std::dynamic_pointer_cast<QVOrderPayBatchPriceModel>(model)) qvContentL_->setText(price->itemPrice);
}

void QVOrderPayHeadCell::customCellFreightPrice(const id&, const id& model) {
    cellType_ = 3;
    qvTitleL_->setText("运费");
    if (auto price = std::dynamic_pointer_cast<QVOrderPayBatchPriceModel>(model)) qvContentL_->setText(price->freightPrice);
}

void QVOrderPayHeadCell::customCellDeductFreightPrice(const id&, const id& model) {
    cellType_ = 4;
    qvTitleL_->setText("运费减免");
    if (auto price = std::dynamic_pointer_cast<QVOrderPayBatchPriceModel>(model)) qvContentL_->setText(price->deductFreightPrice);
    // The reduction is shown in red. prepareForReuse puts black back; otherwise the colour would
    // stay on the next price row using this cell.
    qvContentL_->setTextColor(hex("CF2D26"));
}

// Shows the prompt until an invoice was chosen, then its kind and its title type. For example
// {"submitType": 1, "normalInvoiceVO": {"type": 0, "titleType": 1}} gives "普通发票" and "单位".
void QVOrderPayHeadCell::customCellInvoice(const id&, const id& model) {
    cellType_ = 5;
    qvContentL_->setHidden(false);
    qvIndicator_->setHidden(false);
    qvTitleL_->setText("我要开发票");
    const auto json = std::dynamic_pointer_cast<QVOrderJSONModel>(model);
    const nlohmann::json dict = json ? json->value : nlohmann::json();
    // Without a numeric submitType nothing has been chosen, and the prompt set above stays.
    if (dict.is_object() && !dict.empty() && dict.contains("submitType") && dict["submitType"].is_number()) {
        const int64_t submitType = jqfield::integer(dict, "submitType");
        // Only submitType 2 reads the VAT invoice; every other number reads the normal one. If
        // that part is missing, value gives JSON null and the is_object test below keeps the
        // prompt.
        const nlohmann::json invoice = dict.value(submitType == 2 ? "addTaxInvoiceVO" : "normalInvoiceVO", nlohmann::json());
        if (invoice.is_object()) {
            const auto type = invoice.find("type");
            const auto titleType = invoice.find("titleType");
            // Once the invoice object exists the prompt is always replaced: 0 and any other number
            // pick one of the two names, and a missing or non-numeric type leaves the title empty.
            qvTitleL_->setText(type == invoice.end() || !type->is_number() ? "" : (type->get<double>() == 0 ? "普通发票" : "增值税发票"));
            qvContentL_->setText(titleType == invoice.end() || !titleType->is_number() ? "" : (titleType->get<double>() == 0 ? "个人" : "单位"));
        }
    }
    qvContentL_->setTextColor(hex("333333"));
    qvContentL_->setFont(UIFont::systemFontOfSize(16));
    contentBesideIndicator_ = true;
    // The cell does not remember that it was shown, so a caller filling the row again must pass
    // "exposed": true, or the event is recorded each time.
    if (!(dict.is_object() && dict.value("exposed", false) == true))
        QVOrderConfirmStatistics::recordEvent("show_composeorder_makeinvoice");
    setNeedsLayout();
}

void QVOrderPayHeadCell::customCellPayVia(const id&, const id& model) {
    const auto json = std::dynamic_pointer_cast<QVOrderJSONModel>(model);
    const nlohmann::json dict = json ? json->value : nlohmann::json();
    const std::string title = jqfield::text(dict, "title");
    // Only a number or a boolean counts. Anything else, also a missing key, means there is a
    // choice, and the arrow is shown.
    const bool single = dict.is_object() && dict.contains("isSingle") && (dict["isSingle"].is_number() || dict["isSingle"].is_boolean())
                            ? jqfield::boolean(dict, "isSingle")
                            : false;
    cellType_ = 6;
    qvContentL_->setHidden(false);
    qvIndicator_->setHidden(single);
    qvTitleL_->setText("支付方式");
    qvContentL_->setTextColor(hex("333333"));
    qvContentL_->setFont(UIFont::systemFontOfSize(16));
    qvContentL_->setText(title);
    // With a single way to pay there is no arrow to stand beside, so the text takes the whole
    // width and aligns at the right edge.
    contentBesideIndicator_ = !single;
    setNeedsLayout();
}

// Undoes what single rows change: the red of the reduction, the regular font and the arrow of the
// invoice and payment rows. The price rows set none of these and depend on it.
void QVOrderPayHeadCell::prepareForReuse() {
    JQTableViewCell::prepareForReuse();
    qvTitleL_->setText("");
    qvContentL_->setText("");
    qvIndicator_->setHidden(true);
    qvContentL_->setHidden(false);
    qvContentL_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::black));
    // The font shrinks on screens narrower than 375 and never grows beyond 16: a width of 320
    // gives 16 * 320 / 375, about 13.7.
    const CGFloat width = std::min<CGFloat>(UIScreen::mainScreen()->bounds().size.width, 375);
    qvContentL_->setFont(UIFont::boldSystemFontOfSize(16 * width / 375));
    contentBesideIndicator_ = false;
}

void QVOrderPayHeadCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    qvBackgrondV_->setFrame(CGRectMake(15, 0, b.size.width - 30, b.size.height));
    const CGFloat cw = qvBackgrondV_->bounds().size.width, ch = qvBackgrondV_->bounds().size.height;
    qvTitleL_->setFrame(CGRectMake(15, (ch - 23) / 2, cw - 30, 23));
    qvIndicator_->setFrame(CGRectMake(cw - 15 - 16, (ch - 16) / 2, 16, 16));
    // Beside the arrow the text gets its exact width and ends 4 before it: on a card 345 wide the
    // arrow is at 314, so a text of 32 starts at 278.
    if (contentBesideIndicator_) {
        const CGFloat tw = qvContentL_->sizeThatFits(CGSizeMake(cw, 23)).width;
        qvContentL_->setFrame(CGRectMake(qvIndicator_->frame().origin.x - 4 - tw, (ch - 23) / 2, tw, 23));
    } else {
        // Title and content share one frame; their left and right alignments keep the texts apart.
        qvContentL_->setFrame(qvTitleL_->frame());
    }
    // The corner types go with the shapes: 1 rounds the top, 3 the bottom and 4 all corners. A
    // freight row (3) has no case, as it sits inside a card.
    switch (cellType_) {
        case 1:
            layerRound(*qvBackgrondV_, kTop);
            // Written only when it differs, since this runs on every layout pass. The qualified
            // name calls the base class's version directly, past any override.
            if (cornerType() != 1) JQTableViewCell::setCornerType(1);
            break;
        case 2:
            // The only case that reads the corner type instead of setting it: 1 means more rows
            // follow in the same card, anything else makes the total a card of its own.
            layerRound(*qvBackgrondV_, cornerType() == 1 ? kTop : UIRectCornerAllCorners);
            break;
        case 4:
            layerRound(*qvBackgrondV_, kBottom);
            if (cornerType() != 3) JQTableViewCell::setCornerType(3);
            break;
        case 5:
        case 6:
            layerRound(*qvBackgrondV_, UIRectCornerAllCorners);
            if (cornerType() != 4) JQTableViewCell::setCornerType(4);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- goods

QVOrderPayCell::QVOrderPayCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    styleCell(*this);
    qvBackgrondV_ = makeCard();
    qvGoodIconIV_ = std::make_shared<UIImageView>();
    qvGoodL_ = styled("15_black_regular");
    qvGoodL_->setNumberOfLines(2);
    // A name longer than two lines ends in an ellipsis.
    qvGoodL_->setLineBreakMode(NSLineBreakByTruncatingTail);
    qvPriceL_ = styled("16_black_bold");
    qvGoodNumL_ = styled("16_black_bold");
    qvGoodNumIconIV_ = std::make_shared<UIImageView>(QVOrderImage("qv_order_number"));
    contentView()->addSubview(qvBackgrondV_);
    for (const std::shared_ptr<UIView>& v : {std::static_pointer_cast<UIView>(qvGoodIconIV_), std::static_pointer_cast<UIView>(qvGoodL_),
                                            std::static_pointer_cast<UIView>(qvPriceL_), std::static_pointer_cast<UIView>(qvGoodNumIconIV_),
                                            std::static_pointer_cast<UIView>(qvGoodNumL_)})
        qvBackgrondV_->addSubview(v);
}

void QVOrderPayCell::customCell(const id&, const id& model) {
    // Takes a store's goods line only. Any other record, the whole order's line included, leaves
    // the row unchanged.
    auto item = std::dynamic_pointer_cast<QVOrderPayBatchCartItemModel>(model);
    if (!item) return;
    // Price and unit are joined into one text: "9.90" and "kg" show as "9.90/kg".
    showGoods(item->skuPicUrl, item->spuName, item->showActualPrice + "/" + item->unitName, item->count);
}

// Takes plain values and no record, so a row whose goods come in another type can be shown through
// it as well.
void QVOrderPayCell::showGoods(const std::string& pictureURL, const std::string& name, const std::string& price,
                               int64_t count) {
    jq_setImageWithURL(qvGoodIconIV_, pictureURL);
    qvGoodL_->setText(name);
    qvPriceL_->setText(price);
    qvGoodNumL_->setText(NSStringFormat("%ld", static_cast<long>(count)));
    setNeedsLayout();
}

void QVOrderPayCell::prepareForReuse() {
    JQTableViewCell::prepareForReuse();
    qvGoodL_->setText("");
    qvPriceL_->setText("");
    qvGoodNumL_->setText("");
}

// The side margin is a parameter, so the same arrangement serves rows with another inset; this row
// uses 15.
void QVOrderPayCell::layoutGoodsCard(CGFloat inset) {
    layoutGoods(*contentView(), *qvBackgrondV_, *qvGoodIconIV_, *qvGoodL_, *qvPriceL_, *qvGoodNumL_, *qvGoodNumIconIV_, inset);
}

void QVOrderPayCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    layoutGoodsCard(15);
    // Type 2 is a row in the middle of a card, squared with radius 0 so that it joins its
    // neighbours; type 3 closes the card at the bottom. For other types the corners are not
    // touched here.
    if (cornerType() == 2) layerRound(*qvBackgrondV_, UIRectCornerAllCorners, 0);
    else if (cornerType() == 3) layerRound(*qvBackgrondV_, kBottom);
}

// ---------------------------------------------------------------- foot

QVOrderPayFootCell::QVOrderPayFootCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    styleCell(*this);
    qvBackgrondV_ = makeCard();
    qvTagL_ = styled("10_red_regular");
    qvTagL_->setTextAlignment(NSTextAlignmentCenter);
    qvTagL_->layer()->setBorderWidth(1);
    qvTagL_->layer()->setBorderColor(JQStylePaletteColor(&JQStyleConfiguration::red).CGColor());
    qvTagL_->layer()->setCornerRadius(2);
    qvTagL_->setClipsToBounds(true);
    qvAddressIconIV_ = std::make_shared<UIImageView>(QVOrderImage("qv_order_address_icon"));
    qvAddressBtn_ = std::make_shared<UIButton>();
    setStyleCode(qvAddressBtn_, "12_gray_regular");
    // Set after the style code, so that this grey is the one that stays.
    qvAddressBtn_->setTitleColor(hex("7F7F7F"), UIControlStateNormal);
    qvAddressBtn_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    // Sent through the method table, so apply-pay's row answers with its own
    // store and delegate. The button lives in this cell, which it never outlives.
    qvAddressBtn_->addActionForControlEvents(
        [this](UIControl& button) { objc::send<void(const id&)>(this, "openMapAct:", id(button.shared_from_this())); },
        UIControlEventTouchUpInside);
    contentView()->addSubview(qvBackgrondV_);
    qvBackgrondV_->addSubview(qvTagL_);
    qvBackgrondV_->addSubview(qvAddressIconIV_);
    qvBackgrondV_->addSubview(qvAddressBtn_);
}

void QVOrderPayFootCell::customCell(const id&, const id& model) {
    auto store = std::dynamic_pointer_cast<QVOrderPayBatchStoreInfoModel>(model);
    if (!store) return;
    // Kept because a tap comes later, when only the cell is at hand, and openMapAct has to pass
    // the store on.
    storeInfoModel_ = store;
    showStore(store->deliveryTag, store->storeAddress);
}

void QVOrderPayFootCell::showStore(const std::string& deliveryTag, const std::string& address) {
    qvAddressBtn_->setTitle(address, UIControlStateNormal);
    qvTagL_->setText(deliveryTag);
    // Measured when the tag changes and stored for layoutFootCard. Code that changes the tag's
    // text or font has to come through here, or the box keeps its old width.
    tagWidth_ = qvordercell::tagWidth(deliveryTag, qvTagL_->font());
    setNeedsLayout();
}

void QVOrderPayFootCell::prepareForReuse() {
    JQTableViewCell::prepareForReuse();
    qvTagL_->setText("");
    qvAddressBtn_->setTitle("", UIControlStateNormal);
}

void QVOrderPayFootCell::openMapAct(const id&) {
    // The delegate is held weakly; once it is gone a tap does nothing. The store is null if the
    // row was never filled.
    if (auto d = delegate.lock()) d->open3rdPartyMap(storeInfoModel_);
}

void QVOrderPayFootCell::layoutFootCard(CGFloat inset) {
    layoutFoot(*contentView(), *qvBackgrondV_, *qvTagL_, tagWidth_, *qvAddressIconIV_, *qvAddressBtn_, inset);
}

void QVOrderPayFootCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    layoutFootCard(15);
    // The foot is the last row of its store's card, so it rounds the bottom without looking at the
    // corner type.
    layerRound(*qvBackgrondV_, kBottom);
}

// ---------------------------------------------------------------- delivery

OptionItemView::OptionItemView(const std::string& text) {
    qvIndicator_ = std::make_shared<UIImageView>(QVOrderImage("qv_order_delivery_nor"));
    qvIndicator_->setHighlightedImage(QVOrderImage("qv_order_delivery_sel"));
    // The 18 point mark sits centred in the 24 point row (3 + 18 + 3). The label follows at 26, a
    // gap of 8, which makes the view 26 plus the text's width.
    qvIndicator_->setFrame(CGRectMake(0, 3, 18, 18));
    qvOptionLabel_ = styled("16_black_bold");
    qvOptionLabel_->setTextColor(hex("333333"));
    qvOptionLabel_->setBackgroundColor(UIColor::whiteColor());
    qvOptionLabel_->setText(text);
    // The width is read from the frame on the next line, so the label has to be fitted to its text
    // first.
    qvOptionLabel_->sizeToFit();
    const CGFloat w = qvOptionLabel_->frame().size.width;
    qvOptionLabel_->setFrame(CGRectMake(26, 0, w, 24));
    addSubview(qvIndicator_);
    addSubview(qvOptionLabel_);
    setFrame(CGRectMake(0, 0, 26 + w, 24));
}

// For a lone method, where there is nothing to select. The label moves to the left edge and the
// view loses the 26 points of mark and gap, so a text of 64 makes it 64 wide instead of 90; the
// row's right alignment relies on that width.
void OptionItemView::hideIndicator() {
    qvIndicator_->setHidden(true);
    const CGFloat w = qvOptionLabel_->frame().size.width;
    qvOptionLabel_->setFrame(CGRectMake(0, 0, w, 24));
    CGRect f = frame();
    f.size.width = w;
    setFrame(f);
}

QVOrderDeliveryCell::QVOrderDeliveryCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    styleCell(*this);
    qvBackgrondV_ = makeCard();
    qvTitleLabel_ = styled("16_black_regular");
    qvTitleLabel_->setTextColor(hex("333333"));
    qvTitleLabel_->setBackgroundColor(UIColor::whiteColor());
    qvTitleLabel_->setText("收货方式");
    contentView()->addSubview(qvBackgrondV_);
    contentView()->addSubview(qvTitleLabel_);
}

std::shared_ptr<OptionItemView> QVOrderDeliveryCell::optionItemViewFor(const std::shared_ptr<QVOrderDeliverMethodModel>& method) {
    auto option = std::make_shared<OptionItemView>(method->desc.value_or(""));
    // The tag carries the method's type: updateSelected compares it to find the chosen option, and
    // onTap reports it.
    option->setTag(method->type);
    option->setUserInteractionEnabled(true);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // Both captures are weak because the option owns the recogniser and the recogniser owns this
    // block; strong ones would form a cycle and keep cell and option alive.
    std::weak_ptr<QVOrderDeliveryCell> weak = self_as<QVOrderDeliveryCell>();
    std::weak_ptr<OptionItemView> weakOption = option;
    tap->addActionBlock([weak, weakOption](UIGestureRecognizer& r) {
        if (r.state() != UIGestureRecognizerStateRecognized) return;
        auto self = weak.lock();
        if (auto o = weakOption.lock(); self && o) self->onTap(o);
    });
    option->addGestureRecognizer(tap);
    return option;
}

void QVOrderDeliveryCell::customCell(const id&, const id& model) {
    // Options are rebuilt on every fill, so the old ones must leave the view first or they would
    // pile up under the new ones.
    for (const auto& option : optionItems_) option->removeFromSuperview();
    optionItems_.clear();
    auto batch = std::dynamic_pointer_cast<QVOrderPayBatchModel>(model);
    if (!batch) return;
    std::vector<std::shared_ptr<QVOrderDeliverMethodModel>> methods;
    // Missing and empty lists are treated alike: the row then offers express (type 1) and store
    // pick-up (type 0) itself.
    if (batch->deliverMethodList && !batch->deliverMethodList->empty()) {
        methods = *batch->deliverMethodList;
    } else {
        auto express = std::make_shared<QVOrderDeliverMethodModel>();
        express->type = 1;
        express->desc = "快递配送";
        auto pickup = std::make_shared<QVOrderDeliverMethodModel>();
        pickup->type = 0;
        pickup->desc = "门店自提";
        methods = {express, pickup};
    }
    for (const auto& method : methods) {
        if (!method) continue;
        // Only the first two methods are shown, since layoutSubviews places one or two. The event
        // below is still recorded for the others: three methods give two options and three events.
        if (optionItems_.size() < 2) {
            auto option = optionItemViewFor(method);
            if (methods.size() == 1) option->hideIndicator();
            contentView()->addSubview(option);
            optionItems_.push_back(option);
        }
        if (!exposed_) QVOrderConfirmStatistics::recordEvent("show_composeorder_deliverymethod", {{"type", method->type}});
    }
    // Set after the loop, so that every method of the first fill gets its event and later fills of
    // this cell record none.
    exposed_ = true;
    // Passing true only moves the highlight. With false, each fill would call onChanged as if the
    // user had tapped.
    updateSelected(batch->deliverMethod, true);
    setNeedsLayout();
}

// Works in two directions. From the order (fromConfig true) it highlights the option whose tag
// equals the type, or none if there is no match. From a tap it only reports the type and leaves
// the highlight alone, so the mark moves when the row is filled again with the new deliverMethod.
void QVOrderDeliveryCell::updateSelected(int64_t type, bool fromConfig) {
    if (!fromConfig) {
        if (onChanged) onChanged(type);
        return;
    }
    for (const auto& option : optionItems_) option->qvIndicator()->setHighlighted(option->tag() == type);
}

void QVOrderDeliveryCell::onTap(const std::shared_ptr<OptionItemView>& option) { updateSelected(option->tag(), false); }

void QVOrderDeliveryCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGFloat w = contentView()->bounds().size.width, h = contentView()->bounds().size.height;
    qvBackgrondV_->setFrame(CGRectMake(15, 0, w - 30, h));
    layerRound(*qvBackgrondV_, UIRectCornerAllCorners);
    qvTitleLabel_->sizeToFit();
    // Placed before the options, because the first of two starts 35 after the title's right edge.
    qvTitleLabel_->setFrame(CGRectMake(30, 12, qvTitleLabel_->frame().size.width, 24));
    // One option stands at the right, 30 from the edge. Of two, the second stands there and the
    // first follows the title: with w = 375 a second option of 90 starts at 255.
    if (optionItems_.size() == 1) {
        const CGFloat ow = optionItems_[0]->frame().size.width;
        optionItems_[0]->setFrame(CGRectMake(w - ow - 30, 12, ow, 24));
    } else if (optionItems_.size() == 2) {
        const CGFloat first = optionItems_[0]->frame().size.width, second = optionItems_[1]->frame().size.width;
        optionItems_[0]->setFrame(CGRectMake(CGRectGetMaxX(qvTitleLabel_->frame()) + 35, 12, first, 24));
        optionItems_[1]->setFrame(CGRectMake(w - second - 30, 12, second, 24));
    }
}

// ---------------------------------------------------------------- pickup city

QVPickupCityCell::QVPickupCityCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    styleCell(*this);
    qvBackgrondV_ = makeCard();
    tipsLabel_ = std::make_shared<UILabel>();
    tipsLabel_->setFont(JQStyleSpec::fontWithFontCode("16_medium").value_or(UIFont::systemFontOfSize(16)));
    tipsLabel_->setTextColor(hex("333333"));
    cityLabel_ = std::make_shared<UILabel>();
    cityLabel_->setFont(JQStyleSpec::fontWithFontCode("16_regular").value_or(UIFont::systemFontOfSize(16)));
    cityLabel_->setTextColor(hex("333333"));
    arrowImageView_ = std::make_shared<UIImageView>(QVOrderImage("qv_order_right_arrow"));
    contentView()->addSubview(qvBackgrondV_);
    contentView()->addSubview(tipsLabel_);
    contentView()->addSubview(cityLabel_);
    contentView()->addSubview(arrowImageView_);
}

// Shows the province's name in place of the city's when the address picker counts it as a direct
// city. Without a pick-up record the city is left blank, so no earlier city stays in a reused row.
void QVPickupCityCell::customCell(const id&, const id& model) {
    tipsLabel_->setText("提货城市");
    auto city = std::dynamic_pointer_cast<QVPickUpAdrressModel>(model);
    cityLabel_->setText(city ? (JQAdressPickerItem::isDirectCityForName(std::any(city->provinceName)) ? city->provinceName
                                                                                                      : city->cityName)
                             : std::string());
    setNeedsLayout();
    // Lays the row out at once instead of in the next pass, so the labels already fit the new
    // texts when this returns.
    layoutIfNeeded();
}

void QVPickupCityCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGFloat w = contentView()->bounds().size.width, h = contentView()->bounds().size.height;
    qvBackgrondV_->setFrame(CGRectMake(15, 0, w - 30, h));
    layerRound(*qvBackgrondV_, UIRectCornerAllCorners);
    tipsLabel_->sizeToFit();
    const CGSize t = tipsLabel_->frame().size;
    tipsLabel_->setFrame(CGRectMake(30, (h - t.height) / 2, t.width, t.height));
    // The arrow comes before the city label, whose right edge is measured from it: with w = 375
    // the arrow is at 333, and a city text of 48 starts at 333 - 15 - 48 = 270.
    arrowImageView_->setFrame(CGRectMake(w - 30 - 12, (h - 13) / 2, 12, 13));
    cityLabel_->sizeToFit();
    const CGSize c = cityLabel_->frame().size;
    cityLabel_->setFrame(CGRectMake(arrowImageView_->frame().origin.x - 15 - c.width, (h - c.height) / 2, c.width, c.height));
}
