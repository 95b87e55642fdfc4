/*
 * Draws the cards of the reservation detail page: status, item, pickup shop, member and share
 * picture. The cards are built alike: the constructor makes the views, an update fills them where
 * the card has a model, and layoutSubviews places them from the measured texts, one view after
 * another. The fixed card sizes come from static functions, so they are known before a card
 * exists. Taps are connected once, after construction, and hold their card weakly. The status card
 * is the one that moves by itself, with a timer for its running digit and a countdown text
 * refreshed from outside.
 */
#include "QVReservation/Detail/QVReservationDetailCells.h"

#include <cmath>

#include "Foundation/NSDateFormatter.h"
#include "Foundation/NSString.h"
#include "Graphics/NSStringDrawing.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVFoundation/NSString+QVTools.h"
#include "QVLBS/QVLBSServices.h"
#include "QVLog/QVLogger.h"
#include "QVReservation/Common/QVReservationUI.h"
#include "QVUser/QVUserManager.h"

OBJC_REGISTER(QVReservationDetailInfoCell);
OBJC_REGISTER(QVReservationDetailItemCell);
OBJC_REGISTER(QVReserveShopInfoCell);
OBJC_REGISTER(QVReserveUserInfoCell);
OBJC_REGISTER(QVReservationShareCell);

using namespace qvreservation;

namespace {

// The cards' labels get their texts after they are made: each keeps its
// style code, so a new text keeps the code's colour and font (white over the
// header picture, bold names, grey addresses).
std::shared_ptr<UILabel> styledLabel(const std::string& code, const std::string& text = "") {
    auto label = std::make_shared<UILabel>();
    setStyleCodeText(label, code, text);
    return label;
}

// Measures a label within a width and with practically unlimited height. sizeThatFits may answer
// wider than it was asked, as for a long single line, so the width is cut back to the limit and
// the text is shortened inside its frame.
CGSize fitted(const std::shared_ptr<UILabel>& label, CGFloat maxWidth) {
    CGSize s = label->sizeThatFits(CGSizeMake(maxWidth, 100000));
    s.width = std::min(s.width, maxWidth);
    return s;
}

}  // namespace

// ---------------------------------------------------------------- status card

QVReservationDetailInfoCell::QVReservationDetailInfoCell() {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    statusLabel_ = styledLabel("24_white_bold");
    lotteryTimeLabel_ = styledLabel("12_white_bold");
    // No line limit, since the time text has a line break of its own; aligned right because
    // layoutSubviews sets the label against the card's right edge.
    lotteryTimeLabel_->setNumberOfLines(0);
    lotteryTimeLabel_->setTextAlignment(NSTextAlignmentRight);
    descLabel_ = styledLabel("12_white_regular");
    descLabel_->setNumberOfLines(2);
    fakeCountdownLabel_ = styledLabel("12_red_regular");
    fakeCountdownLabel_->setBackgroundColor(UIColor::whiteColor());
    // Half of the 15 point square that layoutSubviews gives the label, so with clipping it shows
    // as a circle.
    fakeCountdownLabel_->layer()->setCornerRadius(7.5);
    fakeCountdownLabel_->setClipsToBounds(true);
    fakeCountdownLabel_->setTextAlignment(NSTextAlignmentCenter);
    goBtn_ = std::make_shared<UIButton>();
    JQStyleSpec::setButtonStyleWithCode(goBtn_, "16_red_bold");
    goBtn_->setBackgroundColor(UIColor::whiteColor());
    goBtn_->layer()->setCornerRadius(2);
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{statusLabel_, lotteryTimeLabel_, descLabel_,
                                                             fakeCountdownLabel_, goBtn_})
        contentView()->addSubview(v);
}

QVReservationDetailInfoCell::~QVReservationDetailInfoCell() {
    // Ends the timer at once instead of leaving it to find the card gone at its next tick.
    if (timer_) timer_->invalidate();
    QVLog(2, "QVReservation", "%s: dealloced.", className().c_str());
}

CGSize QVReservationDetailInfoCell::cellSize() { return CGSizeMake(screenWidth() - 30, 117.5); }

// Maps a status to its headline. Statuses 2, 3 and 4 share one text; an unknown status, such as
// the -1 used without a model, gives an empty headline.
std::string QVReservationDetailInfoCell::statusText(int64_t status) {
    static const std::map<int64_t, std::string> texts = {
        {0, "静候申购结果"}, {1, "继续努力，明天再来"}, {2, "恭喜您！！！"}, {3, "恭喜您！！！"}, {4, "恭喜您！！！"}};
    auto it = texts.find(status);
    return it == texts.end() ? std::string() : it->second;
}

// Runs the single digit beside the countdown. Ten ticks a second take it from 9 down to 0 and
// round again, so it passes through all digits once a second, with no link to the real seconds
// left. One timer serves the card for its whole life, however many updates come.
void QVReservationDetailInfoCell::startTicker() {
    if (timer_) return;
    std::weak_ptr<QVReservationDetailInfoCell> weakSelf = self_as<QVReservationDetailInfoCell>();
    // The block holds the card weakly, so the timer does not keep it alive. It answers true once
    // the card is gone, and false to go on ticking.
    timer_ = OVJQRACTimer::rac_timerOnMainThreadWithInterval(0.1, [weakSelf](double) {
        auto self = weakSelf.lock();
        if (!self) return true;
        self->fakeCountdownLabel_->setText(NSStringFormat("%ld", self->tickerCounter_));
        self->tickerCounter_ = self->tickerCounter_ == 0 ? 9 : self->tickerCounter_ - 1;
        return false;
    });
}

// Shows a model, or an empty card for null. The model is stored before updateDesc runs, as that
// reads it from the field. Texts and styles come first and a single layout closes the update,
// since frames are measured from both.
void QVReservationDetailInfoCell::updateWithModel(const std::shared_ptr<QVReservationDetailModel>& model) {
    startTicker();
    // The button's action is added at the first update, when a shared_ptr owns the card, and not
    // again: a second one would report each tap twice.
    if (!actionInstalled_) {
        actionInstalled_ = true;
        std::weak_ptr<QVReservationDetailInfoCell> weakSelf = self_as<QVReservationDetailInfoCell>();
        goBtn_->addActionForControlEvents(
            [weakSelf](UIControl& control) {
                auto self = weakSelf.lock();
                if (!self) return;
                // The delegate is looked up at the tap, so a replaced one is honoured and a
                // released one ignored. The same call serves both button titles, so the receiver
                // has to tell them apart by status.
                if (auto delegate = self->delegate_.lock())
                    delegate->reservationDetailInfoCellGoBtnTapped(*self, static_cast<UIButton&>(control));
            },
            UIControlEventTouchUpInside);
    }
    detailModel_ = model;
    const int64_t status = model ? model->status : -1;
    statusLabel_->setText(statusText(status));
    if (status == kQVReservationWaiting && model) {
        NSDateFormatter formatter;
        // Date patterns give a meaning to ASCII letters alone, so the Chinese characters pass
        // through unchanged. The line break puts the hour on a second line.
        formatter.setDateFormat("MM月dd日\nHH:mm后进行结果公示");
        // Whole-number division turns milliseconds into seconds and drops the remainder: 5999
        // gives 5.
        lotteryTimeLabel_->setText(formatter.stringFromDate(static_cast<double>(model->lotteryTime / 1000)));
        lotteryTimeLabel_->setHidden(false);
    } else {
        lotteryTimeLabel_->setHidden(true);
    }
    // No layout yet, because the styles set further down still change the measured sizes.
    updateDesc(false);
    if (status == kQVReservationWonToPay) {
        goBtn_->setTitle("去支付", UIControlStateNormal);
        goBtn_->setHidden(false);
    } else if (status == kQVReservationOrdered) {
        goBtn_->setTitle("查看订单", UIControlStateNormal);
        goBtn_->setHidden(false);
    } else {
        goBtn_->setHidden(true);
    }
    // Lost and expired reservations take black text, the others white. Both cases are set on each
    // update, so a card that changes status does not keep the former colour.
    const bool dark = status == kQVReservationLost || status == kQVReservationWonExpired;
    setStyleCode(statusLabel_, dark ? "24_black_bold" : "24_white_bold");
    setStyleCode(descLabel_, dark ? "12_black_regular" : "12_white_regular");
    setNeedsLayout();
    layoutIfNeeded();
}

// Refreshes the description from the model already held, so the caller changes the model's seconds
// first. It lays out at once, because the running digit sits where the text ends. Without a model
// it does nothing.
void QVReservationDetailInfoCell::countdownChanged() {
    if (detailModel_) updateDesc(true);
}

// Writes the payment deadline for a won, unpaid reservation and the model's own description
// otherwise; the running digit shows in the first case alone. An empty description is hidden,
// which makes layoutSubviews move the headline down.
void QVReservationDetailInfoCell::updateDesc(bool relayout) {
    if (detailModel_ && detailModel_->status == kQVReservationWonToPay) {
        // Seconds below zero are shown as zero, so -3 reads like 0. The formatted time is a
        // temporary string, which lives until the whole setText call is done, so its c_str() stays
        // valid for the formatting.
        descLabel_->setText(NSStringFormat("请在 %s\n内完成支付方式选择，逾期视为自愿放弃",
                                           NSString_qv_humanReaableRepresentationOfTime(
                                               std::max<int64_t>(0, detailModel_->countdownInSeconds))
                                               .c_str()));
        descLabel_->setHidden(false);
        fakeCountdownLabel_->setHidden(false);
    } else {
        // The conditional yields a temporary optional, and binding it to a const reference keeps
        // it alive to the end of the block.
        const auto& desc = detailModel_ ? detailModel_->desc : std::nullopt;
        descLabel_->setText(desc.value_or(""));
        descLabel_->setHidden(!desc || desc->empty());
        fakeCountdownLabel_->setHidden(true);
    }
    if (relayout) {
        setNeedsLayout();
        layoutIfNeeded();
    }
}

// Places everything from the headline outwards: description below it, result time and button
// centred on its height. The description's frame must come before the running digit's, which takes
// its height from it.
void QVReservationDetailInfoCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGFloat W = bounds().size.width;
    const CGSize status = fitted(statusLabel_, W);
    // Lower when it stands alone, at 46.5 points, and at 19.5 when the description needs the room
    // below.
    statusLabel_->setFrame(CGRectMake(9, descLabel_->isHidden() ? 46.5 : 19.5, status.width, status.height));
    const CGSize lottery = fitted(lotteryTimeLabel_, screenWidth());
    lotteryTimeLabel_->setFrame(CGRectMake(W - 2 - lottery.width, CGRectGetMidY(statusLabel_->frame()) - lottery.height / 2,
                                           lottery.width, lottery.height));
    const CGSize desc = fitted(descLabel_, screenWidth() - 43);
    descLabel_->setFrame(CGRectMake(11, CGRectGetMaxY(statusLabel_->frame()) + 19.5, desc.width, desc.height));
    // The ticking tenth follows the time on the text's first line, wherever
    // the font ends it; over the digits it would garble them.
    const std::string text = descLabel_->text();
    // Without a line break find returns npos, and substr then takes the whole text.
    const std::string firstLine = text.substr(0, text.find('\n'));
    const auto attributed = descLabel_->attributedText();
    NSAttributes attributes;
    // Measured with the font the text is really drawn in. Index 0 exists only in a text that is
    // not empty, so an empty one falls back to the label's font.
    attributes.font = attributed && attributed->length() > 0 ? attributed->attributesAtIndex(0).font : descLabel_->font();
    const CGFloat lineEnd = std::ceil(NSStringSizeWithAttributes(firstLine, attributes).width);
    fakeCountdownLabel_->setFrame(CGRectMake(11 + lineEnd + 3, descLabel_->frame().origin.y + 1, 15, 15));
    goBtn_->sizeToFit();
    // The fitted title plus 30 points of room: 48 points of text make a button of 78, set against
    // the right edge.
    const CGFloat bw = goBtn_->frame().size.width + 30;
    goBtn_->setFrame(CGRectMake(W - bw, CGRectGetMidY(statusLabel_->frame()) - 17, bw, 34));
}

// ---------------------------------------------------------------- item card

QVReservationDetailItemCell::QVReservationDetailItemCell() {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    layer()->setCornerRadius(8);
    setClipsToBounds(true);
    picture_ = std::make_shared<UIImageView>();
    countMark_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("xsign"));
    titleLabel_ = styledLabel("15_black_regular");
    titleLabel_->setNumberOfLines(2);
    inventoryLabel_ = styledLabel("12_gray2_regular");
    priceLabel_ = styledLabel("16_black_bold");
    countLabel_ = styledLabel("16_black_bold");
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{picture_, titleLabel_, inventoryLabel_, priceLabel_,
                                                             countLabel_, countMark_})
        contentView()->addSubview(v);
}

CGSize QVReservationDetailItemCell::cellSize() { return CGSizeMake(screenWidth() - 30, 122); }
// For cards without the inventory line. Whoever sizes the card has to choose by the same
// hasInventory flag that updateWithModel gets, as the layout assumes the matching height.
CGSize QVReservationDetailItemCell::cellSizeWithoutInventory() { return CGSizeMake(screenWidth() - 30, 114); }

// Fills the card and accepts a model without an item, which clears the texts and sets both numbers
// to 0. Hiding the inventory label does more than hide it: layoutSubviews reads that state to
// choose between the two card heights.
void QVReservationDetailItemCell::updateWithModel(const QVReservationDetailItemCellModel& model) {
    const auto& item = model.itemModel;
    pictureURL_ = item ? item->picUrl : std::nullopt;
    jq_setImageWithURL(picture_, pictureURL_.value_or(""));
    titleLabel_->setText(item && item->title ? *item->title : std::string());
    inventoryLabel_->setText(NSStringFormat("投放量: %ld件", static_cast<long>(item ? item->inventory : 0)));
    inventoryLabel_->setHidden(!model.hasInventory);
    priceLabel_->setText("¥" + (item && item->price ? *item->price : std::string()));
    countLabel_->setText(NSStringFormat("%ld", static_cast<long>(item ? item->count : 0)));
    setNeedsLayout();
    layoutIfNeeded();
}

void QVReservationDetailItemCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const bool inventory = !inventoryLabel_->isHidden();
    // Height and width repeat the sizes given by cellSize and cellSizeWithoutInventory and are not
    // taken from the bounds, so a change there must be made here too.
    const CGFloat H = inventory ? 122 : 114, W = screenWidth() - 30;
    // Centred on the card's height: the picture's top is at 16 on the 122 point card and at 12 on
    // the 114 point one.
    picture_->setFrame(CGRectMake(15, H / 2 - 45, 90, 90));
    const CGFloat x = 15 + 90 + 17;
    // The text column starts at 122, so this width leaves 15 points free on the right.
    const CGSize title = fitted(titleLabel_, W - 137);
    titleLabel_->setFrame(CGRectMake(x, inventory ? 12 : 17, W - 137, title.height));
    const CGSize inv = fitted(inventoryLabel_, W);
    inventoryLabel_->setFrame(CGRectMake(x, CGRectGetMaxY(titleLabel_->frame()) + 2, inv.width, inv.height));
    const CGSize price = fitted(priceLabel_, W);
    // Placed from the bottom up, with the same margin as the title has at the top, so the two
    // lines frame the picture's height.
    priceLabel_->setFrame(CGRectMake(x, H - (inventory ? 12 : 17) - price.height, price.width, price.height));
    const CGSize count = fitted(countLabel_, W);
    // The count ends 19 points before the right edge and grows to the left; the mark is placed
    // from its frame and follows.
    countLabel_->setFrame(CGRectMake(W - 19 - count.width, CGRectGetMidY(priceLabel_->frame()) - count.height / 2,
                                     count.width, count.height));
    countMark_->setFrame(CGRectMake(countLabel_->frame().origin.x - 2 - 5, CGRectGetMaxY(countLabel_->frame()) - 7 - 5, 5, 5));
}

// ---------------------------------------------------------------- shop, member and share cards

QVReserveShopInfoCell::QVReserveShopInfoCell() {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    layer()->setCornerRadius(8);
    setClipsToBounds(true);
    pickUpMethodsImageView_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("pick_up_methods_ic"));
    shopNameLabel_ = styledLabel("14_black_bold");
    tenantNameLabel_ = styledLabel("10_gray2_regular");
    lbsImageView_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("position_ic"));
    addressLabel_ = styledLabel("12_gray2_regular");
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{pickUpMethodsImageView_, shopNameLabel_, tenantNameLabel_,
                                                              lbsImageView_, addressLabel_})
        contentView()->addSubview(v);
}

CGSize QVReserveShopInfoCell::cellSize() { return CGSizeMake(screenWidth() - 30, 101); }

// Shows a shop, with empty texts for null. The tap is connected on the first call and reads the
// stored model when it fires, so later updates need no new action.
void QVReserveShopInfoCell::updateWithModel(const std::shared_ptr<QVReservationShopInfo>& model) {
    shopInfoModel_ = model;
    shopNameLabel_->setText(model && model->shopName ? *model->shopName : std::string());
    tenantNameLabel_->setText("（" + (model && model->tenantName ? *model->tenantName : std::string()) + "）");
    addressLabel_->setText(model && model->fullAddress ? *model->fullAddress : std::string());
    if (!tapInstalled_) {
        tapInstalled_ = true;
        std::weak_ptr<QVReserveShopInfoCell> weakSelf = self_as<QVReserveShopInfoCell>();
        addTapActionWithBlock(contentView(), [weakSelf](const auto&) {
            if (auto self = weakSelf.lock()) self->openMap();
        });
    }
    setNeedsLayout();
}

// Offers the map apps for the shop's position; shops that do not support it ignore the tap. The
// answer may find this card gone, so its block captures nothing of it and shows the toast on
// whatever screen is then on top, if there is one.
void QVReserveShopInfoCell::openMap() {
    if (!shopInfoModel_ || !shopInfoModel_->supportOpenMap) return;
    const auto& shop = *shopInfoModel_;
    QVLBSServices::sharedServices()->open3rdPartyMapWithAlertWithLatitude(
        shop.lat, shop.lng, shop.shopName.value_or(""), shop.address.value_or(""), [](long result) {
            if (result != QVOpenMapNoneInstalled) return;
            if (auto top = JQRouter::instance()->topVisibleViewController())
                showToastWithText(top->view(), "您尚未安装地图软件");
        });
}

void QVReserveShopInfoCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGFloat cw = cellSize().width;
    pickUpMethodsImageView_->setFrame(CGRectMake(20, 19, 28, 15));
    // The name starts at 52, after the 28 point picture and a gap of 4, so this limit leaves 14
    // points free on the right.
    const CGSize name = fitted(shopNameLabel_, cw - 66);
    shopNameLabel_->setFrame(CGRectMake(CGRectGetMaxX(pickUpMethodsImageView_->frame()) + 4,
                                        CGRectGetMidY(pickUpMethodsImageView_->frame()) - name.height / 2, name.width,
                                        name.height));
    const CGSize tenant = fitted(tenantNameLabel_, cw - 60);
    tenantNameLabel_->setFrame(CGRectMake(45, CGRectGetMaxY(shopNameLabel_->frame()) + 8, tenant.width, tenant.height));
    const CGSize address = fitted(addressLabel_, cw - 50);
    const CGFloat addressY = CGRectGetMaxY(tenantNameLabel_->frame()) + 8;
    // The 12 point pin is centred on the address, so the address is measured before either frame
    // is set.
    lbsImageView_->setFrame(CGRectMake(20, addressY + address.height / 2 - 6, 12, 12));
    addressLabel_->setFrame(
        CGRectMake(CGRectGetMaxX(lbsImageView_->frame()) + 2, addressY, address.width, address.height));
}

QVReserveUserInfoCell::QVReserveUserInfoCell() {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    layer()->setCornerRadius(8);
    setClipsToBounds(true);
    // The member is read here, at construction, and not through an update. With no user signed in,
    // name and id number stay empty and the status counts as 0, which shows the badge for an
    // uncertified member.
    auto user = QVUserManager::currentUser();
    nameLabel_ = styledLabel("14_black_bold",
                             NSStringFormat("预约人: %s", user && user->userName() ? user->userName()->c_str() : ""));
    authStatusName_ = authStatusImageName(user ? user->verifyStatus() : 0);
    authStatusImageView_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName(authStatusName_));
    identityImageView_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("id_card_ic"));
    idNumberLabel_ = styledLabel("12_gray2_regular", user ? user->idCodeMasking() : std::string());
    for (const auto& v :
         std::vector<std::shared_ptr<UIView>>{nameLabel_, authStatusImageView_, identityImageView_, idNumberLabel_})
        contentView()->addSubview(v);
}

CGSize QVReserveUserInfoCell::cellSize() { return CGSizeMake(screenWidth() - 30, 76); }

// Names the badge for a verification status; 0 and values outside 1 to 3 fall to the uncertified
// one.
std::string QVReserveUserInfoCell::authStatusImageName(int64_t verifyStatus) {
    switch (verifyStatus) {
        case 1:
            return "certified";
        case 2:
            return "certifysubmitted";
        case 3:
            return "certifyfailed";
        default:
            return "uncertification";
    }
}

void QVReserveUserInfoCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGFloat W = bounds().size.width;
    const CGSize name = fitted(nameLabel_, W);
    nameLabel_->setFrame(CGRectMake(21, 16, name.width, name.height));
    // 16 high at the badge's own proportions; a badge without width takes no room.
    CGSize badge = CGSizeMake(0, 0);
    if (auto image = authStatusImageView_->image(); image && image->size().width > 0 && image->size().height > 0)
        badge = CGSizeMake(16 * image->size().width / image->size().height, 16);
    authStatusImageView_->setFrame(CGRectMake(CGRectGetMaxX(nameLabel_->frame()) + 8,
                                              CGRectGetMidY(nameLabel_->frame()) - badge.height / 2, badge.width,
                                              badge.height));
    const CGSize id = fitted(idNumberLabel_, W);
    const CGFloat idY = CGRectGetMaxY(nameLabel_->frame()) + 8;
    // The 18 by 12 card picture is centred on the height of the id number, which is why the number
    // is measured first.
    identityImageView_->setFrame(CGRectMake(20, idY + id.height / 2 - 6, 18, 12));
    idNumberLabel_->setFrame(CGRectMake(CGRectGetMaxX(identityImageView_->frame()) + 5, idY, id.width, id.height));
}

QVReservationShareCell::QVReservationShareCell() {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    imageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 126, 92));
    imageView_->setImage(JQStyleSpec::getImageWithName("reservation_share_ic"));
    // UIKit image views ignore touches by default, so without this the tap would not arrive.
    imageView_->setUserInteractionEnabled(true);
    contentView()->addSubview(imageView_);
}

// The 48 points above the picture plus its height of 92.
CGSize QVReservationShareCell::cellSize() { return CGSizeMake(screenWidth() - 30, 140); }

// Also connects the tap, on the first call alone, since a shared_ptr must own the card by then.
// Later calls just replace the delegate, which the tap looks up when it fires; a released delegate
// is skipped.
void QVReservationShareCell::setDelegate(std::weak_ptr<QVReservationShareCellDelegate> d) {
    delegate_ = std::move(d);
    if (tapInstalled_) return;
    tapInstalled_ = true;
    std::weak_ptr<QVReservationShareCell> weakSelf = self_as<QVReservationShareCell>();
    addTapActionWithBlock(imageView_, [weakSelf](const auto&) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->shareImageTapped(*self);
    });
}

QVReservationShareCell::~QVReservationShareCell() {
    QVLog(2, "QVReservation", "%s: dealloced.", className().c_str());
}

void QVReservationShareCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    // Centred across the card, its top 48 points down.
    imageView_->setFrame(CGRectMake(contentView()->bounds().size.width / 2 - 63, 48, 126, 92));
}
