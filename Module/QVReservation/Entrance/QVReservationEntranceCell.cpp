/*
 * Draws one item as a picture card and turns taps into either a delegate call or a page jump.
 * update() binds the item and starts its picture, with the button hidden until the load ends;
 * setupBtn() then dresses the button for a session, and that session also decides whether a tap on
 * the picture leads anywhere. Cells are reused, so the tap handlers are installed once and read
 * the current item when they fire. Showing and clicking are reported with the same event
 * parameters.
 */
#include "QVReservation/Entrance/QVReservationEntranceCell.h"

#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/JQFeedbackSupport.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVReservation/Common/QVReservationStatistics.h"
#include "QVReservation/Common/QVReservationUI.h"
#include "QVUser/QVUserManager.h"

OBJC_REGISTER(QVReservationEntranceCell);

using namespace qvreservation;

namespace {

// 345/212 rounded to single precision: the card's picture ratio.
constexpr CGFloat kCardRatio = 1.6273584365844727;


}  // namespace

QVReservationEntranceCell::QVReservationEntranceCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    containerView_ = std::make_shared<UIView>();
    // The picture fills its frame by aspect and may overflow it; clipping cuts it to the card and
    // its rounded corners.
    containerView_->setClipsToBounds(true);
    containerView_->layer()->setCornerRadius(8);
    containerView_->setUserInteractionEnabled(true);
    contentView()->addSubview(containerView_);

    bgImageV_ = std::make_shared<UIImageView>();
    bgImageV_->setContentMode(UIViewContentMode::ScaleAspectFill);
    bgImageV_->setUserInteractionEnabled(true);
    containerView_->addSubview(bgImageV_);

    reserveBtn_ = std::make_shared<UIButton>();
    reserveBtn_->setFrame(CGRectMake(0, 0, 165, 40));
    reserveBtn_->layer()->setCornerRadius(20);
    reserveBtn_->setClipsToBounds(true);
    reserveBtn_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(14));
    reserveBtn_->setTitle("不可预约", UIControlStateNormal);
    reserveBtn_->setTitleColor(JQStylePaletteColor(&JQStyleConfiguration::white), UIControlStateNormal);
    reserveBtn_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::gray1));
    containerView_->addSubview(reserveBtn_);

    firstGoodsBgImageV_ = std::make_shared<UIImageView>();
    firstGoodsBgImageV_->setContentMode(UIViewContentMode::ScaleAspectFill);
    firstGoodsBgImageV_->setHidden(true);
}

CGFloat QVReservationEntranceCell::cellHeightWithModel(const std::shared_ptr<QVReservationEntranceItemModel>&) {
    // The 30 points are the 15-point margins on both sides, and again above and below. On a
    // 375-point screen the card is 345 wide and about 212 high, so the row is about 242.
    // layoutSubviews uses the same figures, and the two must change together.
    return (screenWidth() - 30) / kCardRatio + 30;
}

void QVReservationEntranceCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGFloat w = screenWidth() - 30;
    const CGFloat h = w / kCardRatio;
    containerView_->setFrame(CGRectMake(15, 15, w, h));
    bgImageV_->setFrame(CGRectMake(0, 0, w, h));
    // Places the button 20 points from the card's right edge and 22 from its bottom: in a 345 by
    // 212 card its origin is (160, 150).
    reserveBtn_->setFrame(CGRectMake(w - 20 - 165, h - 22 - 40, 165, 40));
    firstGoodsBgImageV_->setFrame(contentView()->bounds());
}

void QVReservationEntranceCell::didMoveToWindow() {
    JQTableViewCell::didMoveToWindow();
    // This is also called when the cell leaves its window, where window() is null. The mark is
    // kept on the model, not the cell, so scrolling an item away and back, even into another cell,
    // reports it once.
    if (!window() || !model_ || model_->isExpored) return;
    QVReservationStatistics::recordEvent("show_reservationentrance_reservgoods", eventParameters());
    model_->isExpored = true;
}

nlohmann::json QVReservationEntranceCell::eventParameters() const {
    // A missing item or code is reported as an empty string and a missing item's position as 0, so
    // both keys are present in either case.
    return {{"itemid", model_ && model_->itemCode ? *model_->itemCode : std::string()},
            {"sequen", model_ ? model_->sequen : 0}};
}

void QVReservationEntranceCell::update(const std::shared_ptr<QVReservationEntranceItemModel>& model) {
    // Compares the pointers, not the contents: passing the same object again neither reloads the
    // picture nor hides the button, so changed data needs a new model object to be redrawn.
    if (model == model_) return;
    model_ = model;
    // Hidden for the new item until its picture load ends, so a reused cell does not offer the
    // previous item's button.
    reserveBtn_->setHidden(true);
    if (model_ && model_->picture) {
        // The loading GIF shows until the picture arrives; a failed load leaves the failure picture.
        pictureURL_ = model_->pictureV2;
        ++pictureLoads_;
        std::weak_ptr<QVReservationEntranceCell> weakCell = self_as<QVReservationEntranceCell>();
        jq_setImageWithURL(bgImageV_, pictureURL_.value_or(""),
                           jqfeedback::animatedImageWithGIFFile(
                               jqfeedback::resourcePath("reservation_pic_loading", "gif", "")),
                           KVWebImageRetryFailed,
                           [weakCell](const std::shared_ptr<UIImage>&, const NSErrorPtr& error, KVImageCacheType,
                                      const std::shared_ptr<NSURL>&) {
                               auto cell = weakCell.lock();
                               // A cancelled load belongs to a card the cell no longer shows.
                               if (!cell || (error && error->code == KVWebImageErrorCancelled)) return;
                               // Reached after a success as well as a real failure, so a broken
                               // picture does not keep a verified user from the button. For other
                               // users this step leaves it hidden.
                               auto user = QVUserManager::currentUser();
                               if (user && user->verifyStatus() == kQVVerifyStatusVerified)
                                   cell->reserveBtn_->setHidden(false);
                               if (error)
                                   cell->bgImageV_->setImage(JQStyleSpec::getImageWithName("reservation_pic_fail"));
                           });
    }
    // Marks the layout as outdated and runs it at once, so the frames are set before update() goes
    // on.
    setNeedsLayout();
    layoutIfNeeded();
    // update() runs for each new item on a reused cell. Without this flag every run would add
    // another handler, and one tap would be reported and delivered several times.
    if (actionsInstalled_) return;
    actionsInstalled_ = true;
    // The button's tap: statistics first, then the screen decides the next step.
    std::weak_ptr<QVReservationEntranceCell> weakSelf = self_as<QVReservationEntranceCell>();
    reserveBtn_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            auto self = weakSelf.lock();
            if (!self) return;
            QVReservationStatistics::recordEvent("click_reservationentrance_reservgoods", self->eventParameters());
            // The delegate is held weakly; if it is gone, the tap is still counted but nothing
            // follows.
            if (auto delegate = self->delegate_.lock()) delegate->onClickWithCell(self);
        },
        UIControlEventTouchUpInside);
    addTapActionWithBlock(bgImageV_, [weakSelf](const auto&) {
        if (auto self = weakSelf.lock()) self->goodsJumpEvent();
    });
}

void QVReservationEntranceCell::setupBtn(const std::shared_ptr<QVReservationEntranceSessionModel>& window) {
    // Kept for goodsJumpEvent, which checks the session's status when the picture is tapped.
    sessionModel_ = window;
    // A null session counts as status 0. The defaults below apply to any status without a case of
    // its own.
    const int64_t status = window ? window->status : 0;
    std::string title = "预约申购";
    UIColor background = hexColor(0xFFCA56);
    UIColor titleColor = JQStylePaletteColor(&JQStyleConfiguration::black);
    switch (status) {
        case kQVSessionStatusUpcoming:
            title = "即将申购";
            background = JQStylePaletteColor(&JQStyleConfiguration::gray1);
            titleColor = JQStylePaletteColor(&JQStyleConfiguration::white);
            break;
        case kQVSessionStatusEnded:
            title = "本场申购已结束";
            background = JQStylePaletteColor(&JQStyleConfiguration::gray1);
            titleColor = JQStylePaletteColor(&JQStyleConfiguration::white);
            break;
        case kQVSessionStatusResults:
            title = "申购结果公示";
            background = hexColor(0xCF2D26);
            titleColor = JQStylePaletteColor(&JQStyleConfiguration::white);
            break;
        default:
            break;
    }
    if (window) {
        // The session's own text replaces only the title; the colours still follow the status.
        if (auto text = window->showText()) title = *text;
    }
    reserveBtn_->setTitle(title, UIControlStateNormal);
    reserveBtn_->setTitleColor(titleColor, UIControlStateNormal);
    reserveBtn_->setBackgroundColor(background);
    // Without a session the button is shown; with one, its isHidden flag decides.
    reserveBtn_->setHidden(window ? window->isHidden : false);
}

void QVReservationEntranceCell::updateFirstBgImage(const std::optional<std::string>& url) {
    // An absent address and an empty one are treated alike, and both hide the view.
    firstGoodsBgImageV_->setHidden(!url || url->empty());
}

void QVReservationEntranceCell::goodsJumpEvent() {
    // During an open session the picture does not navigate. With no session applied yet, the tap
    // goes through if the item has a non-empty address.
    if (sessionModel_ && sessionModel_->status == kQVSessionStatusOpen) return;
    if (model_ && model_->jumpUrl && !model_->jumpUrl->empty())
        JQRouter::instance()->pushViewControllerByUrl(*model_->jumpUrl);
}
