/*
 * Builds, fills and lays out the three rows that make up one order card: head, goods and foot.
 * Each constructor creates the subviews once, customCellWithData fills them from the model, and
 * layoutSubviews places them from the texts' measured widths, so a change of text has to request a
 * new layout. The head cell also owns a countdown timer that ticks on a background queue and hands
 * its text to the main queue. The foot cell keeps the bound order and passes it to its delegate
 * when the button is tapped.
 */
#include "QVOrder/List/QVOrderListOrderCell.h"
#include "QVOrder/List/QVOrderListOrderFootCell.h"
#include "QVOrder/List/QVOrderListOrderHeadCell.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/KVClock.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVOrder/Models/QVOrderCardSupport.h"
#include "JQFoundation/JQJSONField.h"

OBJC_REGISTER(QVOrderListOrderHeadCell);
OBJC_REGISTER(QVOrderListOrderCell);
OBJC_REGISTER(QVOrderListOrderFootCell);

namespace {

using C = JQStyleConfiguration;

// Gives the cell a plain background and puts a white card view in its content view. The card has
// no frame yet; placeCard sets it at each layout.
std::shared_ptr<UIView> makeCard(UITableViewCell& cell, bool clips) {
    cell.setBackgroundColor(QVOrderPalette(&C::background1));
    cell.setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell.setClipsToBounds(clips);
    auto card = std::make_shared<UIView>();
    card->setBackgroundColor(QVOrderPalette(&C::white));
    cell.contentView()->addSubview(card);
    return card;
}

// Leaves 10 points on either side, so a 375 point wide cell gets a 355 point card. The width is
// held at 0 for a cell narrower than 20 points. The mask comes after the frame because it has to
// fit the card's current size.
void placeCard(UITableViewCell& cell, UIView& card, unsigned long long cornerType) {
    const CGRect b = cell.contentView()->bounds();
    card.setFrame(CGRectMake(10, 0, std::max<CGFloat>(0, b.size.width - 20), b.size.height));
    QVOrderMaskCard(card, cornerType, 16);
}

// The offered width of 10000 is far beyond any real row, so the result is the text's natural width
// and not one cut to the card.
CGFloat labelWidth(const std::shared_ptr<UILabel>& label) { return label->sizeThatFits(CGSizeMake(10000, 100)).width; }

}  // namespace

// ------------------------------------------------------------------ head

QVOrderListOrderHeadCell::QVOrderListOrderHeadCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    background_ = makeCard(*this, true);
    number_ = std::make_shared<UILabel>();
    number_->setFont(UIFont::boldSystemFontOfSize(QVOrderScaledFontSize(16)));
    number_->setTextColor(QVOrderPalette(&C::black));
    background_->addSubview(number_);
    status_ = std::make_shared<UILabel>();
    status_->setFont(UIFont::systemFontOfSize(QVOrderScaledFontSize(15)));
    status_->setTextColor(QVOrderPalette(&C::red));
    background_->addSubview(status_);
}

QVOrderListOrderHeadCell::~QVOrderListOrderHeadCell() {
    // The event handler holds the cell weakly, so the cell can go away while its timer still
    // ticks; cancelling here ends those ticks.
    if (timer_) dispatch_source_cancel(timer_);
}

// Cancelling the source stops further ticks but cannot recall updates already queued on the main
// queue. The raised generation makes those updates drop themselves, so it is raised even when
// there is no timer.
void QVOrderListOrderHeadCell::cancelTimer() {
    ++generation_;
    if (timer_) dispatch_source_cancel(timer_);
    timer_.reset();
}

// The status width decides how much room the order number gets, so each new text needs a layout
// pass.
void QVOrderListOrderHeadCell::setStatusText(const std::string& text) {
    status_->setText(text);
    setNeedsLayout();
}

void QVOrderListOrderHeadCell::customCellWithData(const id&, const id& data) {
    auto order = std::dynamic_pointer_cast<QVOrderListItemModel>(data);
    if (!order) return;
    number_->setText("订单编号：" + order->orderId);
    orderStatus(order);
}

// Chooses the status line's text and colour. A pick-up deadline comes before a countdown, and a
// countdown before the plain status description. The old timer is stopped first, because an order
// without a countdown would otherwise keep the previous one running.
void QVOrderListOrderHeadCell::orderStatus(const std::shared_ptr<QVOrderListItemModel>& order) {
    cancelTimer();
    const int64_t s = order->statusCode();
    const std::string desc = order->status ? order->status->statusDesc : std::string();
    // remainPayTime is in milliseconds, so even a remainder under one second starts a countdown,
    // which then shows zero and ends.
    const bool countsDown = order->pickUpDeadLine.empty() && order->remainPayTime >= 1;
    if (!order->pickUpDeadLine.empty()) setStatusText(order->pickUpDeadLine + "前完成提货");
    else if (!countsDown) setStatusText(desc);
    // Statuses 2 to 5 are grey, 0 and 1 red, and everything else green, including values not
    // handled elsewhere.
    if (s >= 2 && s <= 5) status_->setTextColor(QVOrderGreyText());
    else if (s == 0 || s == 1) status_->setTextColor(QVOrderPalette(&C::red));
    else status_->setTextColor(QVOrderPalette(&C::green));
    // The placeholder goes in at once; a countdown's first tick replaces it.
    if (s == 0 && order->payChannel == 0) setStatusText(desc + " 00:00:00");
    if (countsDown) setTimeDown(order);
}

// Starts the countdown for an order whose systemUptime was set when its page arrived. It needs a
// cell already owned by a shared_ptr, and a preceding cancelTimer so that no older timer is left
// running.
void QVOrderListOrderHeadCell::setTimeDown(const std::shared_ptr<QVOrderListItemModel>& order) {
    // Takes off the time since the page arrived, so a row bound late or bound again continues at
    // the right second. With remainPayTime 90500, arrival at uptime 1000 and binding at 1010, 90.5
    // - 10 gives 80.5, truncated to 80. The monotonic clock is unaffected by changes to the
    // device's time.
    const double left = static_cast<double>(order->remainPayTime) / 1000.0 - (KVClock::monotonicNow() - order->systemUptime);
    // The clamp matters because converting an out-of-range double to int64_t is undefined. The
    // counter is shared so that it lasts from tick to tick; only the event handler changes it, and
    // a source does not run its handler concurrently with itself.
    auto remaining = std::make_shared<int64_t>(jqfield::clampToInt64(std::trunc(left)));
    const std::string desc = order->status ? order->status->statusDesc : std::string();
    timer_ = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0));
    // The first tick is due at once, so the time appears without a second's delay; later ticks
    // follow each second.
    dispatch_source_set_timer(timer_, dispatch_time(DISPATCH_TIME_NOW, 0), NSEC_PER_SEC, 0);
    std::weak_ptr<QVOrderListOrderHeadCell> weak = std::static_pointer_cast<QVOrderListOrderHeadCell>(shared_from_this());
    const uint64_t generation = generation_;
    // The source owns its handler, so a strong reference to the source inside it would form a
    // cycle.
    std::weak_ptr<DispatchSource> weakTimer = timer_;
    dispatch_source_set_event_handler(timer_, [weak, weakTimer, remaining, desc, generation] {
        // The value is read before the decrement: starting from 2, the ticks show 2, 1 and 0, and
        // the tick that shows 0 also cancels the timer.
        const int64_t value = *remaining;
        if (value <= 0) {
            if (auto t = weakTimer.lock()) dispatch_source_cancel(t);
        } else {
            --*remaining;
        }
        // Labels may only be touched on the main thread. The generation is compared there too,
        // since a new binding can happen between the tick and this block.
        dispatch_async(dispatch_get_main_queue(), [weak, value, desc, generation] {
            auto self = weak.lock();
            if (!self || self->generation_ != generation) return;
            // A deadline that passed before binding gives a negative value, which is shown as
            // zero.
            self->setStatusText(desc + " " + QVOrderRemainTimeText(std::max<int64_t>(value, 0)));
        });
    });
    // A dispatch source is created suspended and delivers nothing until it is resumed.
    dispatch_resume(timer_);
}

void QVOrderListOrderHeadCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    placeCard(*this, *background_, cornerType());
    const CGFloat width = background_->bounds().size.width;
    // The status is measured first and the number takes what is left. On a 355 point card a 100
    // point status starts at 240, and the number runs from 15 to 232, leaving a gap of 8. A very
    // long status is cut at the card's width less 30.
    const CGFloat statusWidth = std::min(labelWidth(status_), std::max<CGFloat>(0, width - 30));
    status_->setFrame(CGRectMake(width - 15 - statusWidth, 13, statusWidth, 23));
    number_->setFrame(CGRectMake(15, 12, std::max<CGFloat>(0, width - 30 - statusWidth - 8), 23));
}

// ------------------------------------------------------------------ goods

QVOrderListOrderCell::QVOrderListOrderCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    background_ = makeCard(*this, true);
    icon_ = std::make_shared<UIImageView>();
    background_->addSubview(icon_);
    name_ = std::make_shared<UILabel>();
    setStyleCode(name_, "16_black_regular");
    name_->setNumberOfLines(2);
    name_->setLineBreakMode(NSLineBreakByTruncatingTail);
    background_->addSubview(name_);
    price_ = std::make_shared<UILabel>();
    setStyleCode(price_, "16_black_bold");
    background_->addSubview(price_);
    number_ = std::make_shared<UILabel>();
    setStyleCode(number_, "16_black_bold");
    background_->addSubview(number_);
    numberIcon_ = std::make_shared<UIImageView>(UIImage_jq_internal_imageNamed("qv_order_number", "QVOrder"));
    background_->addSubview(numberIcon_);
}

void QVOrderListOrderCell::customCellWithData(const id&, const id& data) {
    auto item = std::dynamic_pointer_cast<QVOrderListCartItemModel>(data);
    if (!item) return;
    // A reused cell must not show the picture of the goods it showed before.
    icon_->setImage(nullptr);
    if (!item->skuPicUrl.empty()) jq_setImageWithURL(icon_, JQWebImageURL(item->skuPicUrl));
    name_->setText(item->spuName);
    price_->setText(item->showActualPrice);
    number_->setText(std::to_string(item->count));
    // The name's height and the count's width depend on the new texts, so the frames must be
    // worked out again.
    setNeedsLayout();
}

void QVOrderListOrderCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    placeCard(*this, *background_, cornerType());
    const CGFloat width = background_->bounds().size.width;
    icon_->setFrame(CGRectMake(12.5, 11, 90, 90));
    // Text starts 20 points right of the 90 point picture, at 122.5. A 355 point card therefore
    // leaves 212.5 points for the name.
    const CGFloat textLeft = 12.5 + 90 + 20;
    const CGFloat nameWidth = std::max<CGFloat>(0, width - textLeft - 20);
    name_->setFrame(CGRectMake(textLeft, 8, nameWidth, std::min<CGFloat>(name_->sizeThatFits(CGSizeMake(nameWidth, 100)).height, 44)));
    // The price sits at y 78 and ends at 95, 6 points above the picture's lower edge at 101. The
    // 100 points held back on the right are for the count.
    price_->setFrame(CGRectMake(textLeft, 11 + 90 - 6 - 17, std::max<CGFloat>(0, width - textLeft - 100), 17));
    const CGFloat numberWidth = labelWidth(number_);
    number_->setFrame(CGRectMake(width - 20 - numberWidth, price_->frame().origin.y, numberWidth, 17));
    // This must follow the count's frame, from which it is placed: 2 points to its left, with its
    // lower edge 3 points higher.
    numberIcon_->setFrame(CGRectMake(number_->frame().origin.x - 2 - 6, CGRectGetMaxY(number_->frame()) - 3 - 6, 6, 6));
}

// ------------------------------------------------------------------ foot

QVOrderListOrderFootCell::QVOrderListOrderFootCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    background_ = makeCard(*this, false);
    total_ = std::make_shared<UILabel>();
    setStyleCode(total_, "12_black_bold");
    background_->addSubview(total_);
    button_ = std::make_shared<UIButton>();
    button_->setContentEdgeInsets(UIEdgeInsetsMake(0, 5, 0, 5));
    // No shared_ptr owns the cell during construction, so a weak pointer to it cannot be taken
    // here and the handler captures this.
    button_->addActionForControlEvents(
        [this](UIControl& control) { selectBtnAct(dynamic_cast<UIButton&>(control)); }, UIControlEventTouchUpInside);
    background_->addSubview(button_);
}

// Maps status and pay channel to the type that selects the button's title. Status 0 gives 2, or 6
// when the pay channel is 1; an unlisted status such as 9 also falls back to 6.
int64_t QVOrderListOrderFootCell::getOrderBtnStatus(int64_t status, int64_t payChannel) {
    if (status == 0) return payChannel == 1 ? 6 : 2;
    if (status == 1) return 6;
    if (status >= 2 && status <= 5) return 5;
    if (status == 6) return 3;
    if (status == 7) return 4;
    return 6;
}

void QVOrderListOrderFootCell::customCellWithData(const id&, const id& data) {
    auto order = std::dynamic_pointer_cast<QVOrderListItemModel>(data);
    if (!order) return;
    // Kept so that a later tap can hand the delegate the order bound now.
    order_ = order;
    total_->setText("应付合计：" + order->showActualPrice);
    orderStatusPayChannel(order->status, order->payChannel);
}

void QVOrderListOrderFootCell::orderStatusPayChannel(const std::shared_ptr<QVOrderListStatusModel>& status, int64_t payChannel) {
    // A missing status object counts as status 0, with an empty title.
    const int64_t s = status ? status->status : 0;
    const int64_t type = getOrderBtnStatus(s, payChannel);
    const std::string title = status ? status->buttonTitle(type) : std::string();
    button_->setTitle(title, UIControlStateNormal);
    button_->setTitle(title, UIControlStateSelected);
    auto* layer = button_->layer().get();
    // Each branch sets the hidden flag, because a reused cell may have been hidden for its
    // previous order.
    if (s == 6 || s == 7) {
        button_->setHidden(true);
    } else if (s == 0) {
        button_->setHidden(false);
        setStyleCode(button_, "12_white_regular");
        // Set after the style code, so these colours have the last word over it.
        button_->setTitleColor(QVOrderPalette(&C::white), UIControlStateNormal);
        button_->setBackgroundColor(QVOrderPalette(&C::red));
        layer->setBorderWidth(0);
    } else if (s >= 2 && s <= 5) {
        button_->setHidden(false);
        setStyleCode(button_, "12_blue_regular");
        button_->setTitleColor(QVOrderPalette(&C::red), UIControlStateNormal);
        button_->setBackgroundColor(QVOrderPalette(&C::white));
        layer->setBorderWidth(1);
    } else {
        button_->setHidden(false);
        setStyleCode(button_, "12_blue_regular");
        button_->setTitleColor(QVOrderPalette(&C::white), UIControlStateNormal);
        button_->setBackgroundColor(QVOrderPalette(&C::red));
        layer->setBorderWidth(1);
    }
    if (!button_->isHidden()) {
        layer->setBorderColor(QVOrderPalette(&C::red).CGColor());
        layer->setCornerRadius(4);
        button_->setClipsToBounds(true);
    }
    setNeedsLayout();
}

// Blocks further taps before calling the delegate, and lifts the block after 3 seconds even if the
// delegate is gone. The delayed block holds the button weakly, so it does not keep it alive.
void QVOrderListOrderFootCell::selectBtnAct(UIButton& button) {
    button.setUserInteractionEnabled(false);
    if (auto d = delegate()) d->orderStatus(order_);
    std::weak_ptr<UIButton> weak = std::static_pointer_cast<UIButton>(button.shared_from_this());
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 3 * NSEC_PER_SEC), dispatch_get_main_queue(), [weak] {
        if (auto b = weak.lock()) b->setUserInteractionEnabled(true);
    });
}

void QVOrderListOrderFootCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    placeCard(*this, *background_, cornerType());
    const CGRect card = background_->bounds();
    total_->setFrame(CGRectMake(15, card.size.height - 16 - 23, std::max<CGFloat>(0, card.size.width - 30 - 80), 23));
    // The added 10 equals the button's left and right content insets of 5 each. An 80 point title
    // gives a 90 point button, while short titles keep the minimum of 73.
    const CGFloat titleWidth = labelWidth(button_->titleLabel()) + 10;
    const CGFloat width = std::max<CGFloat>(73, titleWidth);
    button_->setFrame(CGRectMake(card.size.width - 15 - width, card.size.height - 12 - 28, width, 28));
}
