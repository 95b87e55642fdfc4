/*
 * Lets the member pick unpaid reservations and hands the chosen ids to the pay screen. A route's
 * records pass through receiveRoute and getUnpayList into getData, which turns them into one flat
 * row list where shop groups and records stand side by side; the table tells the two apart by
 * dynamic type. The choice itself lives in the record objects, which the groups, the rows and the
 * route's own list share by pointer. After a tap the order is fixed: change the model, recount,
 * re-add the price, reload, because the later steps read what the first one changed.
 */
#include "QVReservation/Detail/QVReservationChooseViewController.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVReservation/Common/QVReservationShopNames.h"
#include "QVReservation/Common/QVReservationUI.h"

OBJC_REGISTER(QVReservationChooseTipsView);
OBJC_REGISTER(QVReservationChooseBottomView);
OBJC_REGISTER(QVReservationChooseShopCell);
OBJC_REGISTER(QVReservationChooseGoodsCell);
OBJC_REGISTER(QVReservationChooseViewController);
LW_EXPORT_ROUTE(QVReservationChooseViewController);
JQ_EXPORT_URL_PATH(QVReservationChooseViewController);

using namespace qvreservation;

namespace {
const std::string kChoosed = "Reservation_choosed";
const std::string kUnchoosed = "Reservation_unchoosed";
constexpr UIControlEvents kTouchUpInside = UIControlEventTouchUpInside;
}  // namespace

// ---------------------------------------------------------------- tips and bottom bar

QVReservationChooseTipsView::QVReservationChooseTipsView() {
    // Fills the 40 points under the navigation bar; the table's top in tableView() starts from the
    // same 40, so the two must change together.
    setFrame(CGRectMake(0, JQNavigationBarHeight(), screenWidth(), 40));
    setBackgroundColor(hexColor(0xF48F18, 0.25));
    icon_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("Reservation_notice"));
    icon_->setFrame(CGRectMake(10, 11, 18, 18));
    label_ = std::make_shared<UILabel>(CGRectMake(37, 11, 300, 18));
    label_->setFont(UIFont::systemFontOfSize(12));
    label_->setTextColor(hexColor(0xF48F18));
    addSubview(icon_);
    addSubview(label_);
}

void QVReservationChooseTipsView::setTips(const std::string& tips) { label_->setText(tips); }

QVReservationChooseBottomView::QVReservationChooseBottomView() {
    const CGFloat bottom = JQSafeAreaBottomHeight();
    // The white background runs through the safe area at the bottom, while the controls are placed
    // from the top and stay within the first 52 points.
    setFrame(CGRectMake(0, screenHeight() - 52 - bottom, screenWidth(), 52 + bottom));
    setBackgroundColor(UIColor::whiteColor());
    allChooseArea_ = std::make_shared<UIView>(CGRectMake(10, 16, 60, 20));
    allChooseArea_->setUserInteractionEnabled(true);
    // Matches the initial isAllChoosed_ and allChooseIconName_, so icon and state agree even
    // before the first updateTitle.
    allChooseIcon_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName(kChoosed));
    allChooseIcon_->setFrame(CGRectMake(0, 1, 18, 18));
    auto allLabel = std::make_shared<UILabel>(CGRectMake(22, 0, 40, 20));
    allLabel->setFont(UIFont::systemFontOfSize(14));
    allLabel->setTextColor(hexColor(0x7F7F7F));
    allLabel->setText("全选");
    allChooseArea_->addSubview(allChooseIcon_);
    allChooseArea_->addSubview(allLabel);
    totalLabel_ = std::make_shared<UILabel>(CGRectMake(37, 17, 300, 18));
    totalLabel_->setFont(UIFont::boldSystemFontOfSize(14));
    totalLabel_->setTextColor(hexColor(0xCF2D26));
    settleButton_ = std::make_shared<UIButton>();
    settleButton_->setFrame(CGRectMake(screenWidth() - 124, 7.5, 114, 36));
    settleButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    settleButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(14));
    settleButton_->setBackgroundColor(hexColor(0xCF2D26));
    // Half of the 36 point height, which gives the button fully round ends.
    settleButton_->layer()->setCornerRadius(18);
    addSubview(allChooseArea_);
    addSubview(totalLabel_);
    addSubview(settleButton_);
}

// Connects the taps, apart from the constructor because no shared_ptr owns the view until
// make_shared returns, and the callbacks need a weak pointer to it. The guard keeps a second call
// from adding the actions again, which would run a handler twice for one tap. The handlers are
// looked up at the moment of the tap, so the controller may assign them after this call.
void QVReservationChooseBottomView::install() {
    if (installed_) return;
    installed_ = true;
    std::weak_ptr<QVReservationChooseBottomView> weakSelf = self_as<QVReservationChooseBottomView>();
    addTapActionWithBlock(allChooseArea_, [weakSelf](const auto&) {
        if (auto self = weakSelf.lock(); self && self->allChooseHandeler) self->allChooseHandeler();
    });
    settleButton_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock(); self && self->caculateHandeler) self->caculateHandeler();
        },
        kTouchUpInside);
}

// Keeps three things in step: the stored flag, the count in the button's title and the icon. The
// flag is more than display, as allChooseHandeler reads it back to decide which way the next tap
// goes.
void QVReservationChooseBottomView::updateTitle(long count, bool isAllChoosed) {
    isAllChoosed_ = isAllChoosed;
    settleButton_->setTitle(NSStringFormat("结算(%ld)", count), UIControlStateNormal);
    allChooseIconName_ = isAllChoosed ? kChoosed : kUnchoosed;
    allChooseIcon_->setImage(JQStyleSpec::getImageWithName(allChooseIconName_));
}

void QVReservationChooseBottomView::updatePrice(int64_t cents) {
    totalLabel_->setText("合计￥" + QVReservationFormatCents(cents));
    const CGSize fit = totalLabel_->sizeThatFits(CGSizeMake(200, 20));
    // The label is measured and capped at 200 points, then set so that its right edge stays 10
    // points left of the button. On a 375 point screen the button starts at 251, so a 90 point
    // total goes from 151 to 241.
    const CGFloat w = std::min<CGFloat>(fit.width, 200);
    totalLabel_->setFrame(CGRectMake(settleButton_->frame().origin.x - 10 - w, 17, w, 18));
}

// ---------------------------------------------------------------- rows

QVReservationChooseShopCell::QVReservationChooseShopCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    contentView()->setBackgroundColor(hexColor(0xF4F4F4));
    card_ = std::make_shared<UIView>(CGRectMake(10, 12, screenWidth() - 20, 48));
    card_->setBackgroundColor(UIColor::whiteColor());
    // Rounds the top corners alone; the group's last goods row rounds the bottom ones, so the rows
    // in between join into one card.
    addRoundedCornersWithRadii(*card_, UIRectCornerTopLeft | UIRectCornerTopRight, CGSizeMake(8, 8));
    icon_ = std::make_shared<UIImageView>(CGRectMake(10, 15, 18, 18));
    titleLabel_ = std::make_shared<UILabel>(CGRectMake(38, 12, screenWidth() - 80, 24));
    JQStyleSpec::setLabelStyleWithCode(titleLabel_, "16_black_bold");
    card_->addSubview(icon_);
    card_->addSubview(titleLabel_);
    contentView()->addSubview(card_);
}

void QVReservationChooseShopCell::bind(const std::shared_ptr<QVReservationChooseModel>& group) {
    iconName_ = group->isAllChoosed ? kChoosed : kUnchoosed;
    icon_->setImage(JQStyleSpec::getImageWithName(iconName_));
    // A group is made with its shop's id only: its name comes from the local
    // shop record the first time the row shows, and is kept in the group.
    if (!group->shopName || group->shopName->empty())
        group->shopName = QVReservationLocalShopName(group->shopId.value_or("")).value_or("");
    // The optional holds a value by now, since a failed lookup stores an empty string above. An
    // empty name is looked up again at the next bind.
    titleLabel_->setText(*group->shopName);
}

QVReservationChooseGoodsCell::QVReservationChooseGoodsCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    contentView()->setBackgroundColor(hexColor(0xF4F4F4));
    const CGFloat w = screenWidth() - 20;
    container_ = std::make_shared<UIView>(CGRectMake(10, 0, w, 114));
    maskCard_ = std::make_shared<UIView>(CGRectMake(0, 0, w, 114));
    maskCard_->setBackgroundColor(UIColor::whiteColor());
    icon_ = std::make_shared<UIImageView>(CGRectMake(10, 48, 18, 18));
    picture_ = std::make_shared<UIImageView>(CGRectMake(38, 11, 90, 90));
    picture_->setContentMode(UIViewContentMode::ScaleAspectFit);
    picture_->setBackgroundColor(hexColor(0xF4F4F4));
    titleLabel_ = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCode(titleLabel_, "16_black_regular");
    titleLabel_->setNumberOfLines(2);
    priceLabel_ = std::make_shared<UILabel>(CGRectMake(138, 73, 150, 24));
    JQStyleSpec::setLabelStyleWithCode(priceLabel_, "16_black_bold");
    countLabel_ = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCode(countLabel_, "16_black_bold");
    countMark_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("xsign"));
    separator_ = std::make_shared<UIView>(CGRectMake(38, 114, w - 48, 0.5));
    separator_->setBackgroundColor(hexColor(0xF5F5F5));
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{maskCard_, icon_, picture_, titleLabel_, priceLabel_,
                                                             countLabel_, countMark_, separator_})
        container_->addSubview(v);
    contentView()->addSubview(container_);
}

// Fills a row that may have shown another record before, so whatever depends on the record is set
// again, hidden and masked states included. The title is measured after its text is set, and the
// count mark is placed from the count's finished frame.
void QVReservationChooseGoodsCell::bind(const std::shared_ptr<QVReserveListItemModel>& record) {
    const CGFloat w = screenWidth() - 20;
    iconName_ = record->isChoosed ? kChoosed : kUnchoosed;
    icon_->setImage(JQStyleSpec::getImageWithName(iconName_));
    jq_setImageWithURL(picture_, record->itemPicUrl.value_or(""), std::shared_ptr<UIImage>());
    titleLabel_->setText(record->itemName.value_or(""));
    const CGSize title = titleLabel_->sizeThatFits(CGSizeMake(w - 148, 44));
    // The text starts 10 points right of the picture (38 + 90 + 10 = 138) and ends 10 points
    // before the card's edge. The height is capped at 44 for the two lines, which keeps it above
    // the price at 73.
    titleLabel_->setFrame(CGRectMake(138, 14, w - 148, std::min<CGFloat>(title.height, 44)));
    priceLabel_->setText(record->priceText());
    countLabel_->setText(NSStringFormat("%ld", static_cast<long>(record->count)));
    const CGFloat cw = countLabel_->sizeThatFits(CGSizeMake(10000, 20)).width;
    // Aligned to the right: the count ends 17 points before the edge of the container, which is 20
    // points narrower than the screen. A wider number therefore grows to the left and takes the
    // mark along.
    countLabel_->setFrame(CGRectMake(screenWidth() - 37 - cw, 73, cw, 24));
    countMark_->setFrame(CGRectMake(countLabel_->frame().origin.x - 8, CGRectGetMaxY(countLabel_->frame()) - 12, 6, 6));
    separator_->setHidden(record->isTail);
    // A tail row closes its group's card with round bottom corners. Any other row must drop the
    // mask, or a reused cell would keep the corners of the tail it showed earlier.
    if (record->isTail)
        addRoundedCornersWithRadii(*maskCard_, UIRectCornerBottomLeft | UIRectCornerBottomRight, CGSizeMake(8, 8));
    else
        maskCard_->layer()->setMask(nullptr);
}

// ---------------------------------------------------------------- screen

std::shared_ptr<LWControllerRouterConfig> QVReservationChooseViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Reads the records out of the route's parameters. The pointer form of any_cast yields null
// instead of throwing when the parameters hold another type, and entries that give no model are
// skipped. A missing or malformed list still reaches getUnpayList, as an empty one, so the screen
// shows zero records and not an older set.
void QVReservationChooseViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    std::vector<std::shared_ptr<QVReserveListItemModel>> records;
    if (param) {
        if (const auto* params = std::any_cast<nlohmann::json>(&param->params); params && params->is_object()) {
            const auto it = params->find("reservationList");
            if (it != params->end() && it->is_array())
                for (const auto& entry : *it)
                    if (auto record = QVReserveListItemModel::modelWithJSON(entry)) records.push_back(record);
        }
    }
    getUnpayList(records);
}

// Replaces the whole set and starts with everything chosen. getData has to come before
// caculatePrice, because it sets the choices that the price is added from. The views are reached
// through their getters, so this works whether or not the view has loaded yet.
void QVReservationChooseViewController::getUnpayList(const std::vector<std::shared_ptr<QVReserveListItemModel>>& records) {
    unPayReserveListItems_ = records;
    tips_ = NSStringFormat("您有%ld笔待支付申购单，请选择1笔或者多笔进行付款", static_cast<long>(records.size()));
    tipsView()->setTips(tips_);
    getData();
    bottomView()->updateTitle(static_cast<long>(unPayReserveListItems_.size()), true);
    caculatePrice();
}

// Made at first use, by whichever comes first of getData's reload and viewDidLoad. It fills the
// space between tips and bottom bar: on an 812 point screen with a bar of 88 and a bottom inset of
// 34, the top is 128 and the height 598, ending at 726 where the bottom bar starts.
const std::shared_ptr<JQTableView>& QVReservationChooseViewController::tableView() {
    if (!tableView_) {
        const CGFloat top = JQNavigationBarHeight() + 40;
        tableView_ = std::make_shared<JQTableView>(
            CGRectMake(0, top, screenWidth(), screenHeight() - top - 52 - JQSafeAreaBottomHeight()),
            UITableViewStyle::Plain);
        tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        tableView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background2));
        tableView_->registerClassForCellReuseIdentifier<QVReservationChooseShopCell>("QVReservationChooseShopCell");
        tableView_->registerClassForCellReuseIdentifier<QVReservationChooseGoodsCell>("QVReservationChooseGoodsCell");
        auto self = self_as<QVReservationChooseViewController>();
        tableView_->setDataSource(self);
        tableView_->setDelegate(self);
    }
    return tableView_;
}

const std::shared_ptr<QVReservationChooseTipsView>& QVReservationChooseViewController::tipsView() {
    if (!tipsView_) tipsView_ = std::make_shared<QVReservationChooseTipsView>();
    return tipsView_;
}

const std::shared_ptr<QVReservationChooseBottomView>& QVReservationChooseViewController::bottomView() {
    if (!bottomView_) bottomView_ = std::make_shared<QVReservationChooseBottomView>();
    return bottomView_;
}

void QVReservationChooseViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("选择申购单");
    jq_applyWhiteBgBlackTitleStyle(*this);
    // Added before the tips and the bottom bar, so those two lie above the table.
    view()->addSubview(tableView());
    view()->addSubview(tipsView());
    view()->addSubview(bottomView());
    bottomView()->install();
    // Repeats the count and total for a bar that may have been made only now; with records handed
    // over earlier it shows the same numbers again.
    bottomView()->updateTitle(static_cast<long>(unPayReserveListItems_.size()), true);
    bottomView()->updatePrice(totalCents_);
    // The controller owns the bar and the bar owns these callbacks, so a strong capture would form
    // a cycle and neither would be released.
    std::weak_ptr<QVReservationChooseViewController> weakSelf = self_as<QVReservationChooseViewController>();
    bottomView()->caculateHandeler = [weakSelf] {
        if (auto self = weakSelf.lock()) self->caculateHandeler();
    };
    bottomView()->allChooseHandeler = [weakSelf] {
        if (auto self = weakSelf.lock()) self->allChooseHandeler();
    };
}

void QVReservationChooseViewController::viewWillAppear(bool animated) {
    JQBaseController::viewWillAppear(animated);
    // Coming back from the pay screen opens settling again; without this, caculateHandeler would
    // return early for good after its first push.
    settling_ = false;
}

// Rebuilds groups and rows from the route's records, newest first. The copy is sorted with the
// oldest in front and consumed from the back: the newest record left opens a group, which then
// takes in the other records of its shop. With A at time 10 in shop 1, B at 20 in shop 2 and C at
// 30 in shop 1, the rows become shop 1, C, A, shop 2, B. Sorting a copy leaves the route's order
// for caculateHandeler.
void QVReservationChooseViewController::getData() {
    chooseShopList_.clear();
    dataList_.clear();
    auto copy = unPayReserveListItems_;
    std::stable_sort(copy.begin(), copy.end(),
                     [](const auto& a, const auto& b) { return a->reservationTime < b->reservationTime; });
    // The records are shared objects and may carry marks from an earlier run, so both marks are
    // cleared before new ones are given.
    for (const auto& r : copy) r->isHead = r->isTail = false;
    // Ends because each pass takes out at least the last record: it matches its own shop id in one
    // branch and is popped in the other.
    while (!copy.empty()) {
        auto latest = copy.back();
        if (latest->shopId && !latest->shopId->empty()) {
            auto group = std::make_shared<QVReservationChooseModel>();
            group->shopId = latest->shopId;
            dataList_.push_back(group);
            for (auto it = copy.rbegin(); it != copy.rend();) {
                if ((*it)->shopId == group->shopId) {
                    group->items.push_back(*it);
                    dataList_.push_back(*it);
                    // base() of a reverse iterator points one element past the one it stands for,
                    // so std::next(it).base() is the element at hand. erase returns the position
                    // after it, and the reverse iterator built from that continues with the next
                    // older record.
                    it = std::reverse_iterator(copy.erase(std::next(it).base()));
                } else {
                    ++it;
                }
            }
            // Comes after the items are gathered, so the choice is made on a complete group.
            // front() and back() below are valid, as the group holds at least the record that
            // opened it; with a single item, head and tail are the same record.
            group->setIsChoosed(true);
            group->items.front()->isHead = true;
            group->items.back()->isTail = true;
            chooseShopList_.push_back(group);
        } else {
            // A record without a shop id gets a row of its own with no shop row above it, chosen
            // from the start like the rest.
            latest->isChoosed = true;
            dataList_.push_back(latest);
            copy.pop_back();
        }
    }
    tableView()->reloadData();
}

// Recounts the choices from the records and does not adjust a running number, so it holds after a
// tap on a record as well as on a shop. A group counts as all chosen when its count equals its
// size: 2 of 3 clears the shop's tick, 3 of 3 sets it. The sum over the groups goes to the bar.
void QVReservationChooseViewController::choosedChangeEvent() {
    long chosen = 0;
    for (const auto& group : chooseShopList_) {
        long inGroup = 0;
        for (const auto& r : group->items)
            if (r->isChoosed) ++inGroup;
        group->isAllChoosed = inGroup == static_cast<long>(group->items.size());
        chosen += inGroup;
    }
    bottomView()->updateTitle(chosen, chosen == static_cast<long>(unPayReserveListItems_.size()));
}

// Adds the total anew from the chosen records, so it must run after a change of choice. The sum is
// kept in totalCents_ too, because viewDidLoad shows it again.
void QVReservationChooseViewController::caculatePrice() {
    // Money is added in exact hundredths, never in binary floating point.
    int64_t cents = 0;
    for (const auto& r : unPayReserveListItems_)
        if (r->isChoosed) cents += QVReservationPriceCents(r->price);
    totalCents_ = cents;
    bottomView()->updatePrice(cents);
}

// Turns on the flag the bar last received. With 2 of 3 records chosen the flag is false, so a tap
// chooses the rest, and the next tap finds it true and clears them.
void QVReservationChooseViewController::allChooseHandeler() {
    if (bottomView()->isAllChoosed()) {
        for (const auto& group : chooseShopList_) group->setIsChoosed(false);
        bottomView()->updateTitle(0, false);
        totalCents_ = 0;
        bottomView()->updatePrice(0);
    } else {
        for (const auto& group : chooseShopList_) group->setIsChoosed(true);
        bottomView()->updateTitle(static_cast<long>(unPayReserveListItems_.size()), true);
        caculatePrice();
    }
    tableView()->reloadData();
}

// Sends the chosen ids to the pay screen, as strings in a JSON array written out as text, in the
// order the route gave the records. The flag is set just before the push, so a second tap during
// the transition opens nothing more. An empty choice returns before that point and leaves the
// button usable.
void QVReservationChooseViewController::caculateHandeler() {
    if (settling_) return;
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& r : unPayReserveListItems_)
        if (r->isChoosed) ids.push_back(NSStringFormat("%ld", static_cast<long>(r->reservationId)));
    if (ids.empty()) {
        showToastWithText(view(), "您还没有选择申购单哦");
        return;
    }
    settling_ = true;
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://placeorder", {{"orderIdList", ids.dump(2)}});
}

long QVReservationChooseViewController::tableViewNumberOfRowsInSection(UITableView*, long) {
    return static_cast<long>(dataList_.size());
}

CGFloat QVReservationChooseViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    const auto& row = dataList_.at(static_cast<size_t>(indexPath.row()));
    // Must agree with the cells: a shop row is a 12 point gap plus its 48 point card, a goods row
    // is 114 without a gap, so a group's rows touch.
    return std::dynamic_pointer_cast<QVReservationChooseModel>(row) ? 60 : 114;
}

std::shared_ptr<UITableViewCell> QVReservationChooseViewController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    const auto& row = dataList_.at(static_cast<size_t>(indexPath.row()));
    if (auto group = std::dynamic_pointer_cast<QVReservationChooseModel>(row)) {
        // The two cell kinds have separate reuse identifiers, so a dequeued cell has the type
        // asked for. If none comes back, one is made by hand.
        auto cell = tableView->dequeueReusableCell<QVReservationChooseShopCell>("QVReservationChooseShopCell");
        if (!cell)
            cell = std::make_shared<QVReservationChooseShopCell>(UITableViewCellStyle::Default, "QVReservationChooseShopCell");
        cell->bind(group);
        return cell;
    }
    auto cell = tableView->dequeueReusableCell<QVReservationChooseGoodsCell>("QVReservationChooseGoodsCell");
    if (!cell)
        cell = std::make_shared<QVReservationChooseGoodsCell>(UITableViewCellStyle::Default, "QVReservationChooseGoodsCell");
    if (auto record = std::dynamic_pointer_cast<QVReserveListItemModel>(row)) cell->bind(record);
    return cell;
}

// Serves shop rows and goods rows alike through the protocol they share, leaving the model to
// decide what its change covers. The whole table is reloaded because one tap can alter the ticks
// of other rows, such as the shop above a record.
void QVReservationChooseViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView,
                                                                        const NSIndexPath& indexPath) {
    const auto& row = dataList_.at(static_cast<size_t>(indexPath.row()));
    if (auto chooser = std::dynamic_pointer_cast<QVReserveListChooseModelProtocol>(row)) chooser->chooseStateChange();
    choosedChangeEvent();
    caculatePrice();
    tableView->reloadData();
}
