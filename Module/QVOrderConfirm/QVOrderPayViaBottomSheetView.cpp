/*
 * Shows a bottom sheet for choosing a payment channel over a dimmed backdrop, and reports the
 * choice through a callback. The host controller owns the backdrop and the sheet view, pins the
 * sheet to the bottom edge and animates both away. The sheet builds one row per channel, marks the
 * selected one and forwards taps. It reaches its host through the weak targetVC, which has to be
 * set for a tap or a cancel to close anything. The channel list must be filled before the host
 * lays out, because that step gives the sheet its size.
 */
#include "QVOrderConfirm/QVOrderPayViaBottomSheetView.h"

#include "Dispatch/Dispatch.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "UIKit/UIModalPresentationStyle.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVBottomActionSheetViewController);
OBJC_REGISTER(QVOrderTouchRowView);
OBJC_REGISTER(QVOrderPayViaBottomSheetItemView);
OBJC_REGISTER(EdgeCancelButton);
OBJC_REGISTER(QVOrderPayViaBottomSheetView);

namespace {

std::shared_ptr<UILabel> sheetLabel(const std::string& text) {
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::systemFontOfSize(18));
    label->setTextColor(UIColor_colorWithHexString("333333", 1));
    label->setText(text);
    return label;
}

}  // namespace

// ---------------------------------------------------------------- host

std::shared_ptr<QVBottomActionSheetViewController> QVBottomActionSheetViewController::showsIn(
    const std::shared_ptr<UIViewController>& presenter, const std::shared_ptr<UIView>& contentView) {
    auto host = std::make_shared<QVBottomActionSheetViewController>();
    // Over-current-context keeps the presenter's view on screen, so it shows through the clear
    // background and the translucent backdrop.
    host->setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
    host->updateContentView(contentView);
    // With a null presenter the host is still built and returned, just not presented.
    if (presenter) presenter->presentViewController(host, true);
    return host;
}

void QVBottomActionSheetViewController::updateContentView(const std::shared_ptr<UIView>& view) {
    if (!view) return;
    contentView_ = view;
    this->view()->addSubview(view);
}

void QVBottomActionSheetViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::clearColor());
    backgroundView_ = std::make_shared<UIView>();
    backgroundView_->setBackgroundColor(UIColor_colorWithHexString("636363", 0.8f));
    backgroundView_->setAlpha(0);
    // Index 0 keeps the backdrop beneath the content view, whichever of the two was added first.
    view()->insertSubviewAtIndex(backgroundView_, 0);
    std::weak_ptr<QVBottomActionSheetViewController> weak = self_as<QVBottomActionSheetViewController>();
    // The backdrop stays transparent for a quarter of a second after loading, then fades in over
    // 0.2 s. The weak pointer lets the host be released during that wait.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC / 4), dispatch_get_main_queue(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        UIView::animateWithDuration(0.2, [self] { self->backgroundView_->setAlpha(1); });
    });
}

void QVBottomActionSheetViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const CGRect b = view()->bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (contentView_) {
        const CGSize s = contentView_->frame().size;
        // Only the position is set here: the content keeps its own size, centred and resting on
        // the bottom edge. A sheet 319 high in a view 800 high gets y = 481.
        contentView_->setFrame(CGRectMake((b.size.width - s.width) / 2, b.size.height - s.height, s.width, s.height));
    }
}

// Fades the backdrop and slides the content down by its own height, which takes a bottom-aligned
// sheet just out of view (y from 481 to 800 for a height of 319). The real dismissal waits for the
// completion block and is animated too; the blocks hold a strong reference so the host lives until
// then.
void QVBottomActionSheetViewController::callDismiss() {
    auto self = self_as<QVBottomActionSheetViewController>();
    UIView::animateWithDuration(
        0.25,
        [self] {
            if (self->backgroundView_) self->backgroundView_->setAlpha(0);
            if (self->contentView_) {
                CGRect f = self->contentView_->frame();
                f.origin.y += f.size.height;
                self->contentView_->setFrame(f);
            }
        },
        [self](bool) { self->dismissViewControllerAnimated(true); });
}

// ---------------------------------------------------------------- rows

void QVOrderTouchRowView::touchesBegan(const UITouchSet&, UIEvent*) { setAlpha(0.5); }

void QVOrderTouchRowView::touchesEnded(const UITouchSet&, UIEvent*) {
    setAlpha(1);
    if (onTap) onTap();
}

// A cancelled touch restores the opacity without calling onTap.
void QVOrderTouchRowView::touchesCancelled(const UITouchSet&, UIEvent*) { setAlpha(1); }

QVOrderPayViaBottomSheetItemView::QVOrderPayViaBottomSheetItemView(const std::shared_ptr<QVOrderPayChannelModel>& channel)
    : payVia(channel) {
    setBackgroundColor(UIColor::whiteColor());
    titleLabel_ = sheetLabel(channel && channel->desc ? *channel->desc : std::string());
    titleLabel_->sizeToFit();
    indicatorIcon_ = std::make_shared<UIImageView>();
    // Only the highlighted image is set, so the highlighted flag alone makes the check mark appear
    // or vanish.
    indicatorIcon_->setHighlightedImage(QVOrderImage("qv_order_check"));
    addSubview(titleLabel_);
    addSubview(indicatorIcon_);
}

void QVOrderPayViaBottomSheetItemView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGSize s = titleLabel_->frame().size;
    titleLabel_->setFrame(CGRectMake(15, (b.size.height - s.height) / 2, s.width, s.height));
    indicatorIcon_->setFrame(CGRectMake(b.size.width - 24 - 15, (b.size.height - 24) / 2, 24, 24));
}

EdgeCancelButton::EdgeCancelButton() {
    setBackgroundColor(UIColor::whiteColor());
    titleLabel_ = sheetLabel("取消");
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setBackgroundColor(UIColor::whiteColor());
    addSubview(titleLabel_);
}

void EdgeCancelButton::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    // The button reaches down to the screen edge, but its label stops above the bottom safe area,
    // which centres the text in the part that remains: 50 of 84 points with an inset of 34.
    titleLabel_->setFrame(CGRectMake(0, 0, b.size.width, b.size.height - JQSafeAreaBottomHeight()));
}

// ---------------------------------------------------------------- sheet

QVOrderPayViaBottomSheetView::QVOrderPayViaBottomSheetView() {
    setBackgroundColor(UIColor_colorWithHexString("F8F8F8", 1));
    titleLabel_ = sheetLabel("选择支付方式");
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setBackgroundColor(UIColor::whiteColor());
    cancelButton_ = std::make_shared<EdgeCancelButton>();
    std::weak_ptr<QVOrderPayViaBottomSheetView> weak;
    addSubview(titleLabel_);
    addSubview(cancelButton_);
}

// Channels are matched by type, not by pointer, so an equal channel from another list still marks
// its row. Null clears every mark. Called before the rows exist, it just stores the choice, which
// setPayViaList then applies.
void QVOrderPayViaBottomSheetView::setPayVia(const std::shared_ptr<QVOrderPayChannelModel>& payVia) {
    payVia_ = payVia;
    for (const auto& item : items_) {
        auto channel = item->payVia.lock();
        item->indicatorIcon()->setHighlighted(payVia_ && channel && payVia_->type == channel->type);
    }
}

// Rebuilds the rows. An empty list changes nothing, and an earlier selection is kept; the first
// channel is the default only when none was set. If the kept selection's type is not in the new
// list, no row is marked.
void QVOrderPayViaBottomSheetView::setPayViaList(const std::vector<std::shared_ptr<QVOrderPayChannelModel>>& list) {
    if (list.empty()) return;
    if (!payVia_) payVia_ = list.front();
    for (const auto& item : items_) item->removeFromSuperview();
    items_.clear();
    // Rows hold their channels weakly, so this copy of the list keeps them alive for later taps.
    payViaList_ = list;
    std::weak_ptr<QVOrderPayViaBottomSheetView> weak = self_as<QVOrderPayViaBottomSheetView>();
    for (const auto& channel : payViaList_) {
        auto item = std::make_shared<QVOrderPayViaBottomSheetItemView>(channel);
        item->indicatorIcon()->setHighlighted(payVia_ && payVia_->type == channel->type);
        // The closure is stored in the row itself, so capturing a shared pointer to the row would
        // form a cycle and leak it.
        QVOrderPayViaBottomSheetItemView* raw = item.get();
        item->onTap = [weak, raw] {
            if (auto self = weak.lock()) self->onTap(raw);
        };
        addSubview(item);
        items_.push_back(item);
    }
    // Wired here rather than in the constructor, where no shared owner exists yet to take a weak
    // pointer from.
    cancelButton_->onTap = [weak] {
        if (auto self = weak.lock()) self->onCancel();
    };
    // Height is the cancel bar (50 plus the safe area), the 60 title, a 10 gap and 55 per row.
    // Three channels with an inset of 34 give 84 + 60 + 10 + 165 = 319.
    setFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width,
                        JQSafeAreaBottomHeight() + 50 + 60 + 10 + 55.0 * static_cast<double>(items_.size())));
    setNeedsLayout();
}

void QVOrderPayViaBottomSheetView::onTap(QVOrderPayViaBottomSheetItemView* row) {
    if (!row) return;
    auto channel = row->payVia.lock();
    setPayVia(channel);
    // Without a handler the mark moves but the sheet stays open. With one, the handler runs before
    // the dismissal starts.
    if (!onSelectedHandler) return;
    onSelectedHandler(channel);
    if (auto host = targetVC.lock()) host->callDismiss();
}

void QVOrderPayViaBottomSheetView::onCancel() {
    if (auto host = targetVC.lock()) host->callDismiss();
}

void QVOrderPayViaBottomSheetView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat w = bounds().size.width, h = bounds().size.height;
    titleLabel_->setFrame(CGRectMake(0, 0, w, 60));
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->setFrame(CGRectMake(0, 60 + 55.0 * static_cast<double>(i), w, 55));
    const CGFloat bar = JQSafeAreaBottomHeight() + 50;
    // The bar is placed from the bottom, leaving the 10 gap above it: with three rows ending at
    // 225 and a height of 319, it starts at 235.
    cancelButton_->setFrame(CGRectMake(0, h - bar, w, bar));
}
