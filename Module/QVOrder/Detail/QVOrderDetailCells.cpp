/*
 * Builds the cells of the order detail screen on a shared card frame. The base cell sets up and
 * lays out the card, its corners and an optional bottom hairline, and the other cells add their
 * labels, icons and buttons to that card. Each cell works in two steps: customCellWithData() casts
 * the row's data to the model it expects and fills in the texts, then layoutSubviews() runs the
 * base layout first and places the parts from the card's new bounds. Buttons do no work of their
 * own: they hand a value kept from the data call to the cell's delegate.
 */
#include "QVOrder/Detail/QVOrderDetailCells.h"

#include "JQFoundation/UIView+JQUtil.h"
#include "UIKit/UIScreen.h"
#include "QVOrder/Detail/QVOrderDetailPickupCells.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSDateFormatter.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Text/JQComplexTextVOModel.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVOrder/Models/QVOrderCardSupport.h"

OBJC_REGISTER(QVOrderDetailCardCell);
OBJC_REGISTER(QVOrderDetailHeadCell);
OBJC_REGISTER(QVOrderDetailUserCell);
OBJC_REGISTER(QVOrderDetailAddressCell);
OBJC_REGISTER(QVOrderDetailGoodCell);
OBJC_REGISTER(QVOrderDetailContentCell);
OBJC_REGISTER(QVOrderDetailPickTimeCell);
OBJC_REGISTER(QVOrderDetailOffLinePickTimeCell);
OBJC_REGISTER(QVOrderDetailQRCodeCell);

namespace {

using C = JQStyleConfiguration;

// Width of the text on one line; 10000 is wide enough to keep the label from wrapping or being cut
// while it is measured.
CGFloat fitWidth(const std::shared_ptr<UILabel>& label) { return label->sizeThatFits(CGSizeMake(10000, 100)).width; }

}  // namespace

// ------------------------------------------------------------------ card frame

QVOrderDetailCardCell::QVOrderDetailCardCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(QVOrderPalette(&C::background1));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setClipsToBounds(true);
    background_ = std::make_shared<UIView>();
    background_->setBackgroundColor(QVOrderPalette(&C::white));
    contentView()->addSubview(background_);
}

// The label goes into the card, not the content view, so its frame is in card coordinates. It has
// no frame until the subclass's layout sets one.
std::shared_ptr<UILabel> QVOrderDetailCardCell::addLabel(const std::string& styleCode, NSTextAlignment alignment) {
    auto label = std::make_shared<UILabel>();
    setStyleCode(label, styleCode);
    label->setTextAlignment(alignment);
    background_->addSubview(label);
    return label;
}

// Loads the image from the QVOrder bundle. As with addLabel(), the caller's layout must set the
// frame.
std::shared_ptr<UIImageView> QVOrderDetailCardCell::addIcon(const std::string& name) {
    auto icon = std::make_shared<UIImageView>(UIImage_jq_internal_imageNamed(name, "QVOrder"));
    background_->addSubview(icon);
    return icon;
}

void QVOrderDetailCardCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    // Leaves 10 on each side, so content 375 wide gives a card of 355; the subclasses take their
    // widths from this card.
    background_->setFrame(CGRectMake(10, 0, std::max<CGFloat>(0, b.size.width - 20), b.size.height));
    // Comes after setFrame(), so the corners are worked out for the card's current size.
    QVOrderMaskCard(*background_, cornerType(), 16);
    if (drawsBottomLine()) {
        // The foundation's separator hairline: one device pixel thick.
        if (!line_) line_ = UIView_jq_line();
        if (line_->superview() != background_) background_->addSubview(line_);
        const CGRect card = background_->bounds();
        // On a screen with scale 3 this is a third of a point.
        const CGFloat pixel = 1 / UIScreen::mainScreen()->scale();
        line_->setFrame(CGRectMake(0, card.size.height - pixel, card.size.width, pixel));
    } else if (line_) {
        // Takes the hairline away when the cell no longer wants one; the view itself is kept for a
        // later pass.
        line_->removeFromSuperview();
    }
}

// ------------------------------------------------------------------ head

QVOrderDetailHeadCell::QVOrderDetailHeadCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVOrderDetailCardCell(style, std::move(reuseIdentifier)) {
    title_ = addLabel("14_black_bold");
    status_ = addLabel("14_red_bold", NSTextAlignmentRight);
}

// One cell serves two headings. An order detail gives the pickup heading with the order's status;
// any other non-null data gives the order information heading with the status cleared, so a reused
// cell shows no old status.
void QVOrderDetailHeadCell::customCellWithData(const id&, const id& data) {
    if (!data) return;
    if (auto detail = std::dynamic_pointer_cast<QVOrderDetailModel>(data)) {
        title_->setText("提货商品");
        status_->setText(detail->statusDesc);
        const int64_t s = detail->status;
        // Status 0 and 1 are red, 2 to 5 grey, and everything else, negative values included,
        // green.
        if (s == 0 || s == 1) status_->setTextColor(QVOrderPalette(&C::red));
        else if (s >= 2 && s <= 5) status_->setTextColor(QVOrderGreyText());
        else status_->setTextColor(QVOrderPalette(&C::green));
    } else {
        title_->setText("订单信息");
        status_->setText("");
    }
    setNeedsLayout();
}

void QVOrderDetailHeadCell::layoutSubviews() {
    QVOrderDetailCardCell::layoutSubviews();
    const CGRect card = qvBackgrondV()->bounds();
    title_->setFrame(CGRectMake(20, (card.size.height - 20) / 2, 140, 20));
    // The 180 is the title's left margin of 20, its width of 140 and the right margin of 20. On a
    // card 355 wide the status gets at most 175, so it can start at 160 but never run over the
    // title.
    const CGFloat w = std::min(fitWidth(status_), std::max<CGFloat>(0, card.size.width - 180));
    status_->setFrame(CGRectMake(card.size.width - 20 - w, (card.size.height - 20) / 2, w, 20));
}

// ------------------------------------------------------------------ person

QVOrderDetailUserCell::QVOrderDetailUserCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVOrderDetailCardCell(style, std::move(reuseIdentifier)) {
    name_ = addLabel("14_black_bold");
    tag_ = addLabel("10_red_regular", NSTextAlignmentCenter);
    tag_->layer()->setCornerRadius(2);
    tag_->setClipsToBounds(true);
    tag_->layer()->setBorderWidth(1);
    tag_->layer()->setBorderColor(QVOrderPalette(&C::red).CGColor());
    icon_ = addIcon("qv_order_idcard_icon");
    idCard_ = addLabel("12_gray2_regular");
}

// Data of another type, or null, leaves the cell as it was.
void QVOrderDetailUserCell::customCellWithData(const id&, const id& data) {
    auto person = std::dynamic_pointer_cast<QVOrderReservationInfoModel>(data);
    if (!person) return;
    tag_->setText("已认证");
    name_->setText("预约人：" + person->name);
    // An identity number is never shown in full on screen.
    idCard_->setText(QVOrderMaskedIdNumber(person->idCard));
    setNeedsLayout();
}

void QVOrderDetailUserCell::layoutSubviews() {
    QVOrderDetailCardCell::layoutSubviews();
    const CGRect card = qvBackgrondV()->bounds();
    // The 90 is the left margin of 20, the gap of 8, the tag's 42 and the right margin of 20. On a
    // card 355 wide the name stops at 265, and the tag then ends at 335, still inside the margin.
    const CGFloat nameWidth = std::min(fitWidth(name_), std::max<CGFloat>(0, card.size.width - 90));
    name_->setFrame(CGRectMake(20, 16, nameWidth, 20));
    tag_->setFrame(CGRectMake(20 + nameWidth + 8, 19, 42, 14));
    icon_->setFrame(CGRectMake(20, 19 + 14 + 14, 18, 12));
    // Centred on the icon: the icon's middle is at 47 + 6 = 53, so the text 18 high starts at 44.
    idCard_->setFrame(CGRectMake(20 + 18 + 5, icon_->center().y - 9, std::max<CGFloat>(0, card.size.width - 43 - 20), 18));
}

// ------------------------------------------------------------------ store

QVOrderDetailAddressCell::QVOrderDetailAddressCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVOrderDetailCardCell(style, std::move(reuseIdentifier)) {
    tag_ = addLabel("10_red_regular", NSTextAlignmentCenter);
    tag_->layer()->setCornerRadius(2);
    tag_->setClipsToBounds(true);
    tag_->layer()->setBorderWidth(1);
    tag_->layer()->setBorderColor(QVOrderPalette(&C::red).CGColor());
    shop_ = addLabel("14_black_bold");
    tenant_ = addLabel("10_gray2_regular");
    hoursIcon_ = addIcon("qv_order_time_icon");
    hours_ = addLabel("12_gray2_regular");
    phoneIcon_ = addIcon("qv_order_phone_icon");
    phone_ = addLabel("12_gray2_regular");
    addressIcon_ = addIcon("qv_order_address_icon");
    map_ = std::make_shared<UIButton>();
    map_->setImage(UIImage_jq_internal_imageNamed("qv_order_map", "QVOrder"), UIControlStateNormal);
    map_->setImage(UIImage_jq_internal_imageNamed("qv_order_map", "QVOrder"), UIControlStateSelected);
    map_->setAccessibilityLabel("地图");
    // The cell holds the button, so the action captures a plain pointer; an owning one would keep
    // cell and button alive through each other. The action must not run after the cell is gone.
    map_->addActionForControlEvents([this](UIControl&) { toOpenMap(); }, UIControlEventTouchUpInside);
    qvBackgrondV()->addSubview(map_);
    address_ = addLabel("12_gray2_regular");
    address_->setNumberOfLines(2);
}

void QVOrderDetailAddressCell::customCellWithData(const id&, const id& data) {
    auto store = std::dynamic_pointer_cast<QVOrderStoreInfoTOModel>(data);
    if (!store) return;
    // Kept for the map button, which passes the whole store to the delegate.
    store_ = store;
    tag_->setText(store->deliveryTag);
    shop_->setText(store->storeName);
    tenant_->setText(store->tenantName);
    hours_->setText("营业时间 " + store->storeOpenTimeDesc);
    phone_->setText("联系电话 " + store->phone);
    address_->setText(store->storeAddress);
    setNeedsLayout();
}

// Without a delegate the tap does nothing.
void QVOrderDetailAddressCell::toOpenMap() {
    if (auto d = delegate()) d->open3rdPartyMap(store_);
}

void QVOrderDetailAddressCell::layoutSubviews() {
    QVOrderDetailCardCell::layoutSubviews();
    const CGRect card = qvBackgrondV()->bounds();
    const CGFloat w = card.size.width;
    tag_->setFrame(CGRectMake(20, 19, 28, 14));
    shop_->setFrame(CGRectMake(20 + 28 + 5, 16, std::max<CGFloat>(0, w - 53 - 20), 20));
    tenant_->setFrame(CGRectMake(53, 16 + 20 + 6, std::max<CGFloat>(0, w - 53 - 20), 14));
    // Each icon hangs from the frame of the one above and each text is centred on its icon, so
    // these frames have to be set from top to bottom. The icons start at 66, 92 and 117.
    hoursIcon_->setFrame(CGRectMake(20, CGRectGetMaxY(tenant_->frame()) + 10, 10, 10));
    hours_->setFrame(CGRectMake(35, hoursIcon_->center().y - 9, std::max<CGFloat>(0, w - 35 - 20), 18));
    phoneIcon_->setFrame(CGRectMake(20, CGRectGetMaxY(hoursIcon_->frame()) + 16, 10, 9));
    phone_->setFrame(CGRectMake(35, phoneIcon_->center().y - 9, std::max<CGFloat>(0, w - 35 - 20), 18));
    addressIcon_->setFrame(CGRectMake(20, CGRectGetMaxY(phoneIcon_->frame()) + 16, 9, 10));
    map_->setFrame(CGRectMake(w - 15 - 61, card.size.height - 18 - 15, 61, 15));
    // The address ends 5 before the map button, so the button's frame must be set first. On a card
    // 355 wide the button starts at 279 and the address gets 279 - 5 - 34 = 240.
    const CGFloat addressWidth = std::max<CGFloat>(0, map_->frame().origin.x - 5 - 34);
    // The height is measured at the same width; the two line limit set in the constructor bounds
    // it.
    address_->setFrame(CGRectMake(34, addressIcon_->frame().origin.y - 3, addressWidth,
                                  address_->sizeThatFits(CGSizeMake(addressWidth, 100)).height));
}

// ------------------------------------------------------------------ goods

QVOrderDetailGoodCell::QVOrderDetailGoodCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVOrderDetailCardCell(style, std::move(reuseIdentifier)) {
    icon_ = std::make_shared<UIImageView>();
    qvBackgrondV()->addSubview(icon_);
    const UIFont font = UIFont::systemFontOfSize(QVOrderScaledFontSize(16));
    // The loop goes over the addresses of the three fields, because each one is assigned a new
    // label here.
    for (auto* label : {&name_, &price_, &count_}) {
        *label = std::make_shared<UILabel>();
        (*label)->setFont(font);
        (*label)->setTextColor(QVOrderPalette(&C::black));
        qvBackgrondV()->addSubview(*label);
    }
    name_->setNumberOfLines(2);
    countIcon_ = addIcon("qv_order_number");
}

void QVOrderDetailGoodCell::customCellWithData(const id&, const id& data) {
    auto item = std::dynamic_pointer_cast<QVOrderListCartItemModel>(data);
    if (!item) return;
    // Cleared before loading, so a reused cell does not show the previous item's picture while the
    // new one loads or when the item has no picture address.
    icon_->setImage(nullptr);
    if (!item->skuPicUrl.empty()) jq_setImageWithURL(icon_, JQWebImageURL(item->skuPicUrl));
    name_->setText(item->spuName);
    price_->setText(item->showActualPrice);
    count_->setText(std::to_string(item->count));
    setNeedsLayout();
}

void QVOrderDetailGoodCell::layoutSubviews() {
    QVOrderDetailCardCell::layoutSubviews();
    const CGFloat w = qvBackgrondV()->bounds().size.width;
    icon_->setFrame(CGRectMake(12.5, 11, 90, 90));
    const CGFloat left = 12.5 + 90 + 20;
    const CGFloat nameWidth = std::max<CGFloat>(0, w - left - 20);
    name_->setFrame(CGRectMake(left, 8, nameWidth, name_->sizeThatFits(CGSizeMake(nameWidth, 100)).height));
    // The price ends 6 above the bottom of the picture: it starts at 78, is 17 high and ends at
    // 95, while the picture ends at 101. The 100 taken off the width is left for the count.
    price_->setFrame(CGRectMake(left, 11 + 90 - 6 - 17, std::max<CGFloat>(0, w - left - 100), 17));
    const CGFloat cw = fitWidth(count_);
    // Right aligned by its measured width, so a longer number grows to the left and moves the icon
    // placed before it.
    count_->setFrame(CGRectMake(w - 20 - cw, price_->frame().origin.y, cw, 17));
    countIcon_->setFrame(CGRectMake(count_->frame().origin.x - 2 - 6, CGRectGetMaxY(count_->frame()) - 3 - 6, 6, 6));
}

// ------------------------------------------------------------------ information line

QVOrderDetailContentCell::QVOrderDetailContentCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVOrderDetailCardCell(style, std::move(reuseIdentifier)) {
    title_ = addLabel("12_gray2_regular");
    content_ = addLabel("12_gray2_regular");
}

void QVOrderDetailContentCell::customCellWithData(const id&, const id& data) {
    auto row = std::dynamic_pointer_cast<QVOrderRowDictionary>(data);
    if (!row || !row->value.is_object()) return;
    // A missing key or a value that is not a string gives an empty text, so the label is
    // overwritten either way and no text from an earlier row stays.
    auto text = [&](const char* key) {
        auto it = row->value.find(key);
        return it != row->value.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    title_->setText(text("title"));
    content_->setText(text("content"));
}

void QVOrderDetailContentCell::layoutSubviews() {
    QVOrderDetailCardCell::layoutSubviews();
    const CGRect card = qvBackgrondV()->bounds();
    title_->setFrame(CGRectMake(20, (card.size.height - 20) / 2, 57, 20));
    // Starts at 83, after the title's fixed 57 and a gap of 6. Both frames depend on the card's
    // size alone, which is why new texts need no new layout.
    content_->setFrame(CGRectMake(20 + 57 + 6, (card.size.height - 20) / 2, std::max<CGFloat>(0, card.size.width - 83 - 20), 20));
}

// ------------------------------------------------------------------ pickup deadline

QVOrderDetailPickTimeCell::QVOrderDetailPickTimeCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVOrderDetailCardCell(style, std::move(reuseIdentifier)) {
    title_ = addLabel("14_black_bold");
    deadline_ = addLabel("14_red_bold");
    guide_ = std::make_shared<UIButton>();
    guide_->setTitle("提货指引", UIControlStateNormal);
    guide_->setTitle("提货指引", UIControlStateSelected);
    setStyleCode(guide_, "11_gold_regular");
    guide_->setTitleColor(QVOrderPalette(&C::gold), UIControlStateNormal);
    guide_->setTitleColor(QVOrderPalette(&C::gold), UIControlStateSelected);
    guide_->setBackgroundColor(UIColor::clearColor());
    // A plain pointer for the same reason as in the store cell: the cell holds the button.
    guide_->addActionForControlEvents([this](UIControl&) { guideNoticeAct(); }, UIControlEventTouchUpInside);
    qvBackgrondV()->addSubview(guide_);
    guideIcon_ = addIcon("qv_order_notice");
    desc_ = addLabel("12_gray2_bold");
    desc_->setNumberOfLines(2);
}

// The formatter counts in seconds, so 1500 milliseconds become 1.5. No time zone is set here, so
// the formatter's default applies.
std::string QVOrderDetailPickTimeCell::getDateFromTimestamp(int64_t milliseconds) {
    NSDateFormatter formatter;
    formatter.setDateFormat("yyy/MM/dd HH:mm");
    return formatter.stringFromDate(static_cast<double>(milliseconds) / 1000.0);
}

void QVOrderDetailPickTimeCell::customCellWithData(const id&, const id& data) {
    auto detail = std::dynamic_pointer_cast<QVOrderDetailModel>(data);
    if (!detail) return;
    auto pickup = detail->pickUpModelInfo();
    // Without pickup information nothing in the cell is changed.
    if (!pickup) return;
    title_->setText("提货截止时间");
    // The bounds keep the value well inside the range of int64_t, since converting a floating
    // point number outside it is undefined. A NaN fails both comparisons.
    if (detail->pickUpDeadLine > 0 && detail->pickUpDeadLine < 1e16)
        deadline_->setText(getDateFromTimestamp(static_cast<int64_t>(std::trunc(detail->pickUpDeadLine))));
    auto text = NSAttributedString_jq_attributedStringFromArray(pickup->pickUpDeadLineDesc);
    // A missing or empty description clears the label, so a reused cell does not keep the old one.
    if (text && text->length() > 0) desc_->setAttributedText(NSAttributedString(*text));
    else desc_->setText("");
    // Kept for the guide button, which hands it to the delegate.
    guideUrl_ = pickup->pickUpGuideUrl;
    setNeedsLayout();
}

void QVOrderDetailPickTimeCell::guideNoticeAct() {
    if (auto d = delegate()) d->guideNoticeUrl(guideUrl_);
}

// Places the description 5 below the title, which is 20 high. A subclass that derives titleTop()
// from descriptionTop(), as the offline cell does, must replace this one too, or the two would
// call each other without end.
CGFloat QVOrderDetailPickTimeCell::descriptionTop() const { return titleTop() + 20 + 5; }

void QVOrderDetailPickTimeCell::layoutSubviews() {
    QVOrderDetailCardCell::layoutSubviews();
    const CGFloat w = qvBackgrondV()->bounds().size.width;
    // The description is measured first: a cell that places its title below
    // the description reads this text's height, never the previous one's.
    const CGFloat dw = std::max<CGFloat>(0, w - 30);
    const CGFloat dh = std::min<CGFloat>(desc_->sizeThatFits(CGSizeMake(dw, 200)).height, 40);
    // Only the size matters here; the old y is kept until the last line of this method sets the
    // final one. titleTop() may read this height, so this line has to stay before that call.
    desc_->setFrame(CGRectMake(15, desc_->frame().origin.y, dw, dh));
    const CGFloat top = titleTop();
    title_->setFrame(CGRectMake(15, top, 96, 20));
    deadline_->setFrame(CGRectMake(15 + 96, top, 140, 20));
    guide_->setFrame(CGRectMake(w - 15 - 80, top, 80, 20));
    // Lies over the right end of the guide button: on a card 355 wide the button spans 260 to 340
    // and the icon 328 to 340.
    guideIcon_->setFrame(CGRectMake(w - 15 - 12, top + 4, 12, 12));
    desc_->setFrame(CGRectMake(15, descriptionTop(), dw, dh));
}

QVOrderDetailOffLinePickTimeCell::QVOrderDetailOffLinePickTimeCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVOrderDetailPickTimeCell(style, std::move(reuseIdentifier)) {
    // Only this label is new. Its text is fixed, so the data call is inherited unchanged.
    offline_ = addLabel("16_red_bold");
    offline_->setText("该笔订单需在门店付款");
}

// Puts the title below the description, the reverse of the base cell. A description 34 high moves
// the title 34 + 25 = 59 below the description's top. The height is current only after the base
// layout has measured it.
CGFloat QVOrderDetailOffLinePickTimeCell::titleTop() const { return descriptionTop() + desc_->frame().size.height + 25; }

void QVOrderDetailOffLinePickTimeCell::layoutSubviews() {
    // The base layout places the inherited parts through titleTop() and descriptionTop(); the
    // payment notice is then added at a fixed position.
    QVOrderDetailPickTimeCell::layoutSubviews();
    offline_->setFrame(CGRectMake(15, 27, std::max<CGFloat>(0, qvBackgrondV()->bounds().size.width - 30), 20));
}

// ------------------------------------------------------------------ pickup code button

QVOrderDetailQRCodeCell::QVOrderDetailQRCodeCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVOrderDetailCardCell(style, std::move(reuseIdentifier)) {
    button_ = std::make_shared<UIButton>();
    button_->setTitle("提货码", UIControlStateNormal);
    button_->setTitle("提货码", UIControlStateSelected);
    setStyleCode(button_, "16_white_bold");
    button_->setBackgroundColor(QVOrderPalette(&C::red));
    button_->layer()->setCornerRadius(4);
    button_->setClipsToBounds(true);
    button_->addActionForControlEvents([this](UIControl&) { toShowQRcode(); }, UIControlEventTouchUpInside);
    qvBackgrondV()->addSubview(button_);
}

void QVOrderDetailQRCodeCell::customCellWithData(const id&, const id& data) {
    auto detail = std::dynamic_pointer_cast<QVOrderDetailModel>(data);
    if (!detail) return;
    // Kept for the button's action, which passes just the id to the delegate.
    orderId_ = detail->orderId;
    auto pickup = detail->pickUpModelInfo();
    // Without pickup information the title becomes empty, replacing the one set in the
    // constructor.
    const std::string title = pickup ? pickup->pickUpBtnDesc : std::string();
    button_->setTitle(title, UIControlStateNormal);
    // Set for both states, so the button keeps its title if it becomes selected.
    button_->setTitle(title, UIControlStateSelected);
}

void QVOrderDetailQRCodeCell::toShowQRcode() {
    if (auto d = delegate()) d->toShowQRcode(orderId_);
}

void QVOrderDetailQRCodeCell::layoutSubviews() {
    QVOrderDetailCardCell::layoutSubviews();
    const CGRect card = qvBackgrondV()->bounds();
    // Measured from the card's bottom: a button 40 high with 27 left below it. In a card 100 high
    // it starts at 33; on one 355 wide it is 275 wide.
    button_->setFrame(CGRectMake(40, card.size.height - 27 - 40, std::max<CGFloat>(0, card.size.width - 80), 40));
}
