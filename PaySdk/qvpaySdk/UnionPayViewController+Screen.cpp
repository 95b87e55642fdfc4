// The cashier's look: its own bar, the amount and countdown, the card with
// the order number and the channel rows, the pay button, and its feedback.
#include "Dispatch/Dispatch.h"
#include "Graphics/CGContext.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIAlertAction.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"
#include "qvpaySdk/ItemCell.h"
#include "qvpaySdk/QVPayAmount.h"
#include "qvpaySdk/QVPaySettings.h"
#include "qvpaySdk/UnionPayViewController.h"

namespace {

// Scales channels from 0 to 255 down to the 0 to 1 that UIColor takes: 51 becomes 51 / 255.0 =
// 0.2. Integer division would turn every channel below 255 into 0.
UIColor rgb(int r, int g, int b, double alpha = 1) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha); }

// Indexed by table row, so the order must follow list_ as viewDidLoad fills it, and a channel
// added there needs an entry here: the cell code checks the row against list_, not against this
// array. The null in row 1 is the partner bank, whose logo name comes from the settings.
const char* const kChannelIcons[] = {"qvpaySdk.bundle/云闪付", nullptr, "qvpaySdk.bundle/微信", "qvpaySdk.bundle/支付宝"};

std::shared_ptr<UIImage> bundleImage(const std::string& name) { return UIImage::imageNamed(name); }

// The bars' empty shadow: a transparent image, which draws no line; made once.
std::shared_ptr<UIImage> emptyImage() {
    static const auto image = [] {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(1, 1), false, 1);
        auto made = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return made;
    }();
    return image;
}

}  // namespace

// Places the parts from the status bar's height downwards. With a 20 point status bar the
// cashier's bar starts at 20, the amount at 20 + 45 + 44 = 109, the countdown at 169 and the card
// at 223; the pay strip is placed from the bottom edge instead. list_ must be filled before this,
// since addPayType makes the rows at once.
void UnionPayViewController::layoutVCSubView() {
    setTitle("收银台");
    if (auto navigation = navigationController()) {
        const auto& bar = navigation->navigationBar();
        // Saved before the first change and not again: a second layout would otherwise save the
        // cashier's own colour and shadow as the host's.
        if (!hostBarSaved_) {
            hostBarSaved_ = true;
            hostBarTint_ = bar->barTintColor();
            hostBarShadow_ = bar->shadowImage();
        }
        bar->setBarTintColor(rgb(248, 248, 248));
        bar->setShadowImage(emptyImage());
    }
    view()->setBackgroundColor(rgb(248, 248, 248));
    const CGFloat statusBar = UIApplication::statusBarFrame().size.height;
    addNavigationBar(statusBar);
    const CGFloat y1 = statusBar + 45 + 44;
    addMoneyLabel(y1);
    const CGFloat y2 = y1 + 60;
    addTimeLabel(y2);
    addPayType(y2 + 54);
    addSubmitBtn(UIScreen::mainScreen()->bounds().size.height - 90);
}

// Without a saved look this does nothing, since writing back the unset members would overwrite the
// host's bar.
void UnionPayViewController::restoreHostNavigationBar() {
    if (!hostBarSaved_) return;
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setBarTintColor(hostBarTint_);
        navigation->navigationBar()->setShadowImage(hostBarShadow_);
    }
}

void UnionPayViewController::addNavigationBar(CGFloat y) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    navigationBar_ = std::make_shared<UINavigationBar>(CGRectMake(0, y, width, 44));
    navigationBar_->setBarTintColor(rgb(248, 248, 248));
    navigationBar_->setShadowImage(emptyImage());
    auto item = std::make_shared<UINavigationItem>("收银台");
    auto backImage = bundleImage("qvpaySdk.bundle/qv_nav_back");
    // Both forms of the back item send the same selector, so the way back works even when the
    // bundle's image cannot be loaded.
    auto backItem = backImage ? std::make_shared<UIBarButtonItem>(backImage, UIBarButtonItemStyle::Plain, self(),
                                                                  SEL("navigationBackButton:"))
                              : std::make_shared<UIBarButtonItem>(std::string("返回"), UIBarButtonItemStyle::Plain,
                                                                  self(), SEL("navigationBackButton:"));
    item->setLeftBarButtonItem(backItem);
    navigationBar_->pushNavigationItem(item, false);
    view()->addSubview(navigationBar_);
}

// The view may load before or after orderPay runs. An amount stored earlier is picked up here; for
// a later one orderPay sets this label's text itself.
void UnionPayViewController::addMoneyLabel(CGFloat y) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    moneyLable_ = std::make_shared<UILabel>(CGRectMake(0, y, width, 60));
    moneyLable_->setTextAlignment(NSTextAlignmentCenter);
    moneyLable_->setFont(UIFont::fontWithName("Helvetica-Bold", scaledSystemFontOfSize(54))
                             .value_or(UIFont::boldSystemFontOfSize(scaledSystemFontOfSize(54))));
    moneyLable_->setTextColor(rgb(51, 51, 51));
    moneyLable_->setText("¥" + QVPayFormatAmount(amtSum_));
    view()->addSubview(moneyLable_);
}

// On a 375 wide screen the card is 335 wide, the order label 375 - 70 = 305, which leaves 15 on
// each side, and the table the full 335. The table ends at 34 + 200 = 234, inside the card's 254.
void UnionPayViewController::addPayType(CGFloat y) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto card = std::make_shared<UIView>(CGRectMake(20, y, width - 40, 254));
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer()->setCornerRadius(10);
    card->setClipsToBounds(true);
    view()->addSubview(card);

    orderLable_ = std::make_shared<UILabel>(CGRectMake(15, 12, width - 70, 24));
    orderLable_->setTextAlignment(NSTextAlignmentLeft);
    orderLable_->setFont(UIFont::fontWithName("Helvetica-Bold", 16).value_or(UIFont::boldSystemFontOfSize(16)));
    orderLable_->setTextColor(rgb(51, 51, 51));
    orderLable_->setText("订单编号：" + salesId_);
    card->addSubview(orderLable_);

    tableView_ = std::make_shared<UITableView>(CGRectMake(0, 34, width - 40, 200), UITableViewStyle::Plain);
    tableView_->setBackgroundColor(UIColor::whiteColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    auto self = this->self();
    // Both pointers share ownership with self and point at the delegate and data source parts of
    // this object. Made from the raw pointer alone, they would start a second owner count and
    // destroy the cashier twice.
    tableView_->setDelegate(std::shared_ptr<UITableViewDelegate>(self, static_cast<UITableViewDelegate*>(this)));
    tableView_->setDataSource(std::shared_ptr<UITableViewDataSource>(self, static_cast<UITableViewDataSource*>(this)));
    card->addSubview(tableView_);
    // Row 0 is the chosen channel before the rows are made: they are made at
    // once here, and each takes its radio mark from lastPath.
    lastPath_ = NSIndexPath::indexPathForRow(0, 0);
    tableView_->reloadData();

    tableView_->selectRowAtIndexPath(lastPath_, true, UITableViewScrollPosition::Top);
    // Row 0 already is lastPath_, so this call leaves the radio marks alone and just takes the
    // highlight off again.
    tableViewDidSelectRowAtIndexPath(tableView_.get(), *lastPath_);
}

void UnionPayViewController::addSubmitBtn(CGFloat y) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto strip = std::make_shared<UIView>(CGRectMake(0, y, width, 90));
    strip->setBackgroundColor(UIColor::whiteColor());
    view()->addSubview(strip);
    // The button's position counts from the strip's top: on an 800 high screen the strip starts at
    // 710 and the button covers 720 to 760.
    payButton_ = std::make_shared<UIButton>(CGRectMake(20, 10, width - 40, 40));
    payButton_->setBackgroundColor(rgb(230, 0, 18));
    payButton_->layer()->setCornerRadius(4);
    payButton_->setClipsToBounds(true);
    payButton_->setTitle("立即付款", UIControlStateNormal);
    payButton_->addTarget(self(), "ZAdiSubmit:", UIControlEventTouchUpInside);
    strip->addSubview(payButton_);
}

std::shared_ptr<UITableViewCell> UnionPayViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                        const NSIndexPath& indexPath) {
    tableView->setShowsVerticalScrollIndicator(false);
    // Cells are reused under one identifier and arrive with another row's mark, text and icon, so
    // these are set again below.
    auto cell = tableView->dequeueReusableCellWithIdentifier("FeedCell1");
    if (!cell) cell = std::make_shared<ItemCell>(UITableViewCellStyle::Default, "FeedCell1");
    cell->setBackgroundColor(UIColor::whiteColor());
    // lastPath_ is the record of the choice and the marks follow from it, so a row made anew after
    // scrolling gets the right one.
    const bool selected = lastPath_ && *lastPath_ == indexPath;
    cell->setAccessoryType(selected ? UITableViewCellAccessoryType::Checkmark : UITableViewCellAccessoryType::None);
    cell->setAccessoryView(std::make_shared<UIImageView>(
        bundleImage(selected ? "qvpaySdk.bundle/选中" : "qvpaySdk.bundle/未选中")));
    // A path outside list_ still gets a cell, with no text or icon set, because a data source has
    // to return one.
    if (indexPath.section() == 0 && indexPath.row() >= 0 && static_cast<size_t>(indexPath.row()) < list_.size()) {
        cell->textLabel()->setText(list_[static_cast<size_t>(indexPath.row())]);
        const char* icon = kChannelIcons[indexPath.row()];
        cell->imageView()->setImage(
            bundleImage(icon ? icon : "qvpaySdk.bundle/" + QVPaySettings::shared().partnerBankLogoImage));
    }
    cell->setTintColor(UIColor::redColor());
    return cell;
}

std::shared_ptr<UIView> UnionPayViewController::tableViewViewForHeaderInSection(UITableView*, long) {
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, 320, 8));
    header->setBackgroundColor(UIColor::whiteColor());
    return header;
}

// Moves the radio mark and records the choice. From row 0 to row 2 it marks row 2, clears row 0,
// then stores row 2. A tap on the chosen row just loses its highlight, so a choice can be moved
// but not undone.
void UnionPayViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    if (!lastPath_ || *lastPath_ != indexPath) {
        // A row scrolled out of view has no cell to change; it takes its mark from lastPath_ when
        // it is made again.
        if (auto cell = tableView->cellForRowAtIndexPath(indexPath)) {
            cell->setAccessoryType(UITableViewCellAccessoryType::Checkmark);
            cell->setAccessoryView(std::make_shared<UIImageView>(bundleImage("qvpaySdk.bundle/选中")));
        }
        if (lastPath_) {
            if (auto previous = tableView->cellForRowAtIndexPath(*lastPath_)) {
                previous->setAccessoryType(UITableViewCellAccessoryType::None);
                previous->setAccessoryView(std::make_shared<UIImageView>(bundleImage("qvpaySdk.bundle/未选中")));
            }
        }
        // Stored last, because the step above needs the old path to find the row to clear.
        lastPath_ = indexPath;
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// Calls stack: each adds an overlay of its own and needs one stopLoading, so overlapping
// operations keep the screen covered until the last has ended. The work is queued even when called
// on the main thread, so the overlay is not up yet when this returns.
void UnionPayViewController::startLoading() {
    std::weak_ptr<UnionPayViewController> weak = self();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto cashier = weak.lock();
        if (!cashier) return;
        auto overlay = std::make_shared<UIView>(cashier->view()->frame());
        overlay->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.2));
        auto indicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Large);
        const CGRect screen = UIScreen::mainScreen()->bounds();
        indicator->setCenter(CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen)));
        overlay->addSubview(indicator);
        cashier->view()->addSubview(overlay);
        indicator->startAnimating();
        cashier->overlays_.emplace_back(overlay, indicator);
    });
}

// Queued on the main thread like startLoading, so a start and a stop issued in turn from one
// thread also run in that order.
void UnionPayViewController::stopLoading() {
    std::weak_ptr<UnionPayViewController> weak = self();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto cashier = weak.lock();
        // Each stop removes one overlay; an extra stop finds none and does
        // nothing, so no overlay is left blocking the screen.
        if (!cashier || cashier->overlays_.empty()) return;
        // Copied, not referenced: pop_back destroys the pair in the list while both views are
        // still needed below.
        auto [overlay, indicator] = cashier->overlays_.back();
        cashier->overlays_.pop_back();
        indicator->stopAnimating();
        overlay->removeFromSuperview();
    });
}

// A missing text still shows a toast, an empty one.
void UnionPayViewController::showToast(const std::optional<std::string>& text) {
    std::weak_ptr<UnionPayViewController> weak = self();
    dispatch_async(dispatch_get_main_queue(), [weak, text] {
        auto cashier = weak.lock();
        if (!cashier) return;
        if (cashier->toast_) cashier->toast_->removeFromSuperview();
        const CGRect screen = UIScreen::mainScreen()->bounds();
        auto label = std::make_shared<UILabel>(CGRectMake(40, screen.size.height / 2 - 20, screen.size.width - 80, 40));
        label->setTextAlignment(NSTextAlignmentCenter);
        label->setTextColor(UIColor::whiteColor());
        label->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.75));
        label->layer()->setCornerRadius(6);
        label->setClipsToBounds(true);
        label->setText(text.value_or(""));
        cashier->view()->addSubview(label);
        cashier->toast_ = label;
        // Numbers the toasts so that an old timer cannot remove a newer one. With toast 1 at 0 s
        // and toast 2 at 1 s, the first timer fires at 2 s, holds 1 against a counter of 2 and
        // leaves; the second matches at 3 s and removes its toast.
        const uint64_t generation = ++cashier->toastGeneration_;
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_SEC), dispatch_get_main_queue(), [weak, generation] {
            auto later = weak.lock();
            if (!later || later->toastGeneration_ != generation || !later->toast_) return;
            later->toast_->removeFromSuperview();
            later->toast_.reset();
        });
    });
}

// Switches a button on and never off: a second tap finds it selected and changes nothing. A sender
// of another class is ignored.
void UnionPayViewController::btnClick(const id& sender) {
    auto button = std::dynamic_pointer_cast<UIButton>(sender);
    if (button && !button->isSelected()) button->setSelected(true);
}

void UnionPayViewController::showError(const std::optional<std::string>& text) {
    std::weak_ptr<UnionPayViewController> weak = self();
    dispatch_async(dispatch_get_main_queue(), [weak, text] {
        auto cashier = weak.lock();
        if (!cashier) return;
        auto alert = UIAlertController::alertControllerWithTitle(std::string("提示"), text, UIAlertControllerStyle::Alert);
        auto ok = UIAlertAction::actionWithTitle(std::string("确定"), UIAlertActionStyle::Default);
        // UIAlertAction has no public property for its title colour, so it is set through
        // key-value coding.
        ok->setValueForKey(rgb(207, 45, 38), "titleTextColor");
        alert->addAction(ok);
        cashier->presentViewController(alert, true);
    });
}

// An empty result means either that no toast is up or that the toast has no text.
std::string UnionPayViewController::kvToastText() const {
    auto label = std::dynamic_pointer_cast<UILabel>(toast_);
    return label ? label->text() : std::string();
}
