/*
 * Shows the cart icon with its count badge and keeps that count up to date from the server. A
 * number in an answer goes through processWithCount, which sets the badge text or hides it and
 * asks for a layout, where the badge width is worked out. Views should come from create(), since
 * the other methods rely on the label that build() makes.
 */
#include "QVMall/Classes/CategoryMall/Controller/QVMallShopCartView.h"

#include <cmath>

#include "Graphics/UIFont.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQRouter/JQRouter.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallImages.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallShopCartNumRequest.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(QVMallShopCartView);
OBJC_REGISTER(QVMallShopCartNumRequest);

namespace {
constexpr CGFloat kBadgeHeight = 12;
constexpr CGFloat kBadgeInset = 3.5;
}  // namespace

std::shared_ptr<QVMallShopCartView> QVMallShopCartView::create() {
    // Building is a separate step because build() and updateCount() call shared_from_this, which
    // needs a shared_ptr to own the view already. The label must also exist before an answer can
    // arrive.
    auto view = std::make_shared<QVMallShopCartView>();
    view->build();
    view->updateCount();
    return view;
}

void QVMallShopCartView::build() {
    setFrame(CGRectMake(0, 0, kSide, kSide));
    // The badge reaches beyond the icon.
    setClipsToBounds(false);
    setAccessibilityLabel("购物车");
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The view owns the recognizer and the recognizer keeps the block, so a strong pointer would
    // form a cycle.
    std::weak_ptr<QVMallShopCartView> weak = std::static_pointer_cast<QVMallShopCartView>(shared_from_this());
    tap->addActionBlock([weak](UIGestureRecognizer& r) {
        if (r.state() != UIGestureRecognizerStateRecognized) return;
        if (auto self = weak.lock()) self->tapAction();
    });
    addGestureRecognizer(tap);

    iconImageView_ = std::make_shared<UIImageView>(QVMallImageNamed("mall_shop_cart_ic"));
    iconImageView_->setClipsToBounds(true);
    iconImageView_->setUserInteractionEnabled(false);
    addSubview(iconImageView_);

    countLabel_ = std::make_shared<UILabel>();
    countLabel_->setBackgroundColor(UIColor_colorWithHexString("DD1921", 1));
    countLabel_->setTextColor(UIColor::whiteColor());
    countLabel_->setFont(UIFont::systemFontOfSize(9));
    countLabel_->setTextAlignment(NSTextAlignmentCenter);
    // Half of kBadgeHeight, which gives the badge round ends; change the two together.
    countLabel_->layer()->setCornerRadius(6);
    countLabel_->setClipsToBounds(true);
    countLabel_->setUserInteractionEnabled(false);
    // No badge appears until a count of at least 1 has arrived.
    countLabel_->setHidden(true);
    addSubview(countLabel_);
}

void QVMallShopCartView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    iconImageView_->setFrame(b);
    // Top and right edges on the view's; as wide as the text plus its insets.
    const CGFloat textWidth = std::ceil(countLabel_->sizeThatFits(CGSizeMake(CGFLOAT_MAX, kBadgeHeight)).width);
    // The minimum keeps a single digit round: text 5 wide gives 5 + 7 = 12. Text 17 wide gives 24,
    // and the badge then starts at x = 27 - 24 = 3.
    const CGFloat width = std::max(kBadgeHeight, textWidth + 2 * kBadgeInset);
    countLabel_->setFrame(CGRectMake(b.size.width - width, 0, width, kBadgeHeight));
}

void QVMallShopCartView::updateCount() {
    auto request = std::make_shared<QVMallShopCartNumRequest>();
    std::weak_ptr<QVMallShopCartView> weak = std::static_pointer_cast<QVMallShopCartView>(shared_from_this());
    request->startWithSuccess(
        [weak](const auto&, const auto&, const std::any& data) {
            auto self = weak.lock();
            const nlohmann::json* raw = QVRawData(data);
            // Checked before reading, as get<double> throws on JSON of another type such as a
            // string.
            if (!self || !raw || !raw->is_number()) return;
            self->processWithCount(raw->get<double>());
        },
        nullptr);
}

void QVMallShopCartView::processWithCount(double count) {
    // The count's integer value; NaN and the infinities are no count.
    if (!std::isfinite(count)) return;
    // 0.9 becomes 0 and hides the badge, 99.9 shows "99" and 100 shows "99+". Large counts are
    // caught first, so the cast to long stays in range.
    const double n = std::trunc(count);
    if (n >= 100) {
        countLabel_->setText("99+");
        countLabel_->setHidden(false);
    } else if (n >= 1) {
        countLabel_->setText(std::to_string(static_cast<long>(n)));
        countLabel_->setHidden(false);
    } else {
        countLabel_->setHidden(true);
    }
    // The badge width depends on its text, so the frame has to be worked out again.
    setNeedsLayout();
}

void QVMallShopCartView::tapAction() { JQRouter::instance()->pushViewControllerByUrl(kCartURL); }
