/*
 * Fills and lays out the rows of the apply-pay screen. Each cell class registers customCell under
 * one shared selector, so a row can be filled without knowing its class. customCell casts the
 * model to the type it expects and leaves the row as it was when the cast fails. layoutSubviews
 * places the views, and the three card rows then round their card by the row's corner type. The
 * goods and foot rows take their views from the checkout cells and add only the model mapping and
 * their own card inset.
 */
#include "QVOrderConfirm/QVApplyPayCells.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "Graphics/NSMutableAttributedString.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVOrderConfirm/QVOrderCellStyle.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "UIKit/UIScreen.h"

namespace {

// Cell has to declare its own customCell with the usual two arguments; the member pointer is what
// the runtime calls for the shared selector.
template <class Cell>
void registerFill(objc::Class* c) {
    c->addMethod(kQVCustomCellSEL, &Cell::customCell);
}

}  // namespace

using namespace qvordercell;

OBJC_REGISTER(QVOrderTextModel);
OBJC_REGISTER(QVApplyPayHeadCell, registerFill<QVApplyPayHeadCell>);
OBJC_REGISTER(QVApplyPayCell, registerFill<QVApplyPayCell>);
// Registers a second method besides the fill one, so the address tap can reach openMapAct by name.
OBJC_REGISTER(QVApplyPayFootCell, [](objc::Class* c) {
    registerFill<QVApplyPayFootCell>(c);
    c->addMethod("openMapAct:", &QVApplyPayFootCell::openMapAct);
});
OBJC_REGISTER(QVApplyPayPickupRulesCell, registerFill<QVApplyPayPickupRulesCell>);

void QVOrderMaskRoundCard(UIView& card, unsigned long long cornerType) {
    const CGSize radii = CGSizeMake(8, 8);
    switch (cornerType) {
        case 4: addRoundedCornersWithRadii(card, UIRectCornerAllCorners, radii); break;
        case 3: addRoundedCornersWithRadii(card, UIRectCornerBottomLeft | UIRectCornerBottomRight, radii); break;
        case 1: addRoundedCornersWithRadii(card, UIRectCornerTopLeft | UIRectCornerTopRight, radii); break;
        // Cells are recycled: without clearing the mask, a middle row would keep the round corners
        // of the first or last row it showed before.
        default: card.layer()->setMask(nullptr); break;
    }
}

// ---------------------------------------------------------------- head

QVApplyPayHeadCell::QVApplyPayHeadCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    styleCell(*this);
    qvBackgrondV_ = makeCard();
    qvTitleL_ = headLabel(NSTextAlignmentLeft);
    qvContentL_ = headLabel(NSTextAlignmentRight);
    contentView()->addSubview(qvBackgrondV_);
    qvBackgrondV_->addSubview(qvTitleL_);
    qvBackgrondV_->addSubview(qvContentL_);
}

// The model's type picks the row: a store writes only the left title, a text model writes the
// fixed title at the left and its text at the right.
void QVApplyPayHeadCell::customCell(const id&, const id& model) {
    if (auto store = std::dynamic_pointer_cast<QVApplyPayStoreInfoModel>(model)) {
        qvTitleL_->setText(store->storeName);
    } else if (auto text = std::dynamic_pointer_cast<QVOrderTextModel>(model)) {
        qvTitleL_->setText("收货方式");
        qvContentL_->setText(text->text);
    }
}

// Needed because a store fill does not touch the right label; a cell that showed the delivery text
// before would otherwise keep it beside the store name.
void QVApplyPayHeadCell::prepareForReuse() {
    JQTableViewCell::prepareForReuse();
    qvTitleL_->setText("");
    qvContentL_->setText("");
}

void QVApplyPayHeadCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    qvBackgrondV_->setFrame(CGRectMake(10, 0, b.size.width - 20, b.size.height));
    const CGRect card = qvBackgrondV_->bounds();
    // The title is 23 high and centred: in a card 50 high it starts at 13.5. At a row width of 375
    // the card is 355 wide and the label 325.
    qvTitleL_->setFrame(CGRectMake(15, (card.size.height - 23) / 2, card.size.width - 30, 23));
    // Both labels share one frame and are told apart by their left and right alignment.
    qvContentL_->setFrame(qvTitleL_->frame());
    // The mask is set again on each layout, after the card has its frame, so that a changed size
    // or corner type is taken up.
    QVOrderMaskRoundCard(*qvBackgrondV_, cornerType());
}

// ---------------------------------------------------------------- goods

QVApplyPayCell::QVApplyPayCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVOrderPayCell(style, std::move(reuseIdentifier)) {}

void QVApplyPayCell::customCell(const id&, const id& model) {
    auto item = std::dynamic_pointer_cast<QVApplyPayOrderCartItemModel>(model);
    if (!item) return;
    showGoods(item->skuPicUrl, item->spuName, item->showActualPrice, item->count);
}

void QVApplyPayCell::layoutSubviews() {
    // Goes straight to JQTableViewCell and bypasses any layout of the direct base QVOrderPayCell;
    // layoutGoodsCard places the card with this screen's inset of 10 instead. The foot row does
    // the same with layoutFootCard.
    JQTableViewCell::layoutSubviews();
    layoutGoodsCard(10);
    QVOrderMaskRoundCard(card(), cornerType());
}

// ---------------------------------------------------------------- foot

QVApplyPayFootCell::QVApplyPayFootCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVOrderPayFootCell(style, std::move(reuseIdentifier)) {}

void QVApplyPayFootCell::customCell(const id&, const id& model) {
    auto store = std::dynamic_pointer_cast<QVApplyPayStoreInfoModel>(model);
    if (!store) return;
    // Kept because a tap hands over only its sender; openMapAct needs the store last shown.
    storeInfoModel_ = store;
    showStore(store->deliveryTag, store->storeAddress);
}

void QVApplyPayFootCell::openMapAct(const id&) {
    // The delegate is held weakly, so a tap after the screen is gone does nothing. Before the
    // first fill the store passed on is null.
    if (auto d = delegate.lock()) d->open3rdPartyMap(storeInfoModel_);
}

void QVApplyPayFootCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    layoutFootCard(10);
    QVOrderMaskRoundCard(card(), cornerType());
}

// ---------------------------------------------------------------- pickup rules

QVApplyPayPickupRulesCell::QVApplyPayPickupRulesCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    styleCell(*this);
    dot_ = std::make_shared<UIImageView>(QVOrderImage("qv_order_pay_cyc"));
    mascot_ = std::make_shared<UIImageView>(QVOrderImage("qv_order_xiaoxun"));
    titleLabel_ = styled("12_black_regular");
    titleLabel_->setNumberOfLines(1);
    contentLabel_ = styled("12_gray2_regular");
    contentLabel_->setNumberOfLines(1000);
    // The order is the stacking order: the mascot lies over the title and the rules text over the
    // mascot. The casts give the list one common element type.
    for (const std::shared_ptr<UIView>& v :
         {std::static_pointer_cast<UIView>(dot_), std::static_pointer_cast<UIView>(titleLabel_),
          std::static_pointer_cast<UIView>(mascot_), std::static_pointer_cast<UIView>(contentLabel_)})
        contentView()->addSubview(v);
}

void QVApplyPayPickupRulesCell::customCell(const id&, const id& model) {
    auto rules = std::dynamic_pointer_cast<QVApplyPayRuleInfoModel>(model);
    if (!rules) return;
    titleLabel_->setText(rules->title);
    contentLabel_->setText(rules->content);
    // The text's height is measured in layoutSubviews, so new content needs a new layout pass even
    // when the row keeps its size.
    setNeedsLayout();
}

// Static, so a table can ask for the height before a cell exists; it therefore takes the width
// from the screen and not from a row. On a screen 375 wide the text is measured at 310.
double QVApplyPayPickupRulesCell::heightForContent(const std::string& content) {
    NSParagraphStyle paragraph;
    paragraph.lineSpacing = 8;
    paragraph.lineBreakMode = NSLineBreakByCharWrapping;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 65;
    NSAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(12);
    attributes.paragraphStyle = paragraph;
    const CGRect r =
        NSAttributedString(content, attributes).boundingRectWithSize(CGSizeMake(width, 2147483647), 1 | 2 | 32);
    // Rounded up so that a fraction of a point does not cut the last line: a text of 100.2 gives
    // 101 + 32 + 46 = 179. The text starts at 76 in layoutSubviews, so 2 of the added 78 lie below
    // it.
    return std::ceil(r.size.height) + 32 + 46;
}

void QVApplyPayPickupRulesCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    dot_->setFrame(CGRectMake(22, 52, 6, 6));
    titleLabel_->setFrame(CGRectMake(36, 55 - 9, b.size.width - 22 - 36, 18));
    // Stands on the title's bottom edge, 64, so its top is at 64 - 62 = 2, with 12 left free at
    // the right.
    mascot_->setFrame(CGRectMake(b.size.width - 12 - 100, CGRectGetMaxY(titleLabel_->frame()) - 62, 100, 62));
    const CGFloat top = CGRectGetMaxY(titleLabel_->frame()) + 12;
    // Leaves 33 at each side; the height of 100000 is only a bound that lets the text take as many
    // lines as it needs.
    const CGSize text = contentLabel_->sizeThatFits(CGSizeMake(b.size.width - 66, 100000));
    contentLabel_->setFrame(CGRectMake(33, top, b.size.width - 66, text.height));
}
