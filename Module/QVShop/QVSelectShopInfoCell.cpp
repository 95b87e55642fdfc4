/*
 * Draws one pickup shop as a rounded card and passes on taps on its button and address. A view
 * model enters through the cell's setViewModel; the card fills its labels, decides which are
 * hidden and whether the button works, and then asks for layout. layoutSubviews places everything
 * by frame and reads those hidden flags, so an update has to come before the layout it affects.
 * Cells are reused, so an update with a shop first restores the normal look and only then applies
 * a refusal.
 */
#include "QVShop/QVSelectShopInfoCell.h"

#include "Foundation/NSString.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVSelectShopInfoView);
OBJC_REGISTER(QVSelectShopInfoCell);

std::string QVSelectShopInfoViewModel::distanceText() const {
    return NSStringFormat("距离%.1fkm", (shopInfoModel ? shopInfoModel->distance : 0) / 1000.0);
}

// The limit is in kilometres and the distance in metres. With a limit of 5, a shop at 5000 is
// still within it and one at 5001 is beyond; with a limit of 0, any positive distance is beyond.
bool QVSelectShopInfoViewModel::beyondAreaLimit() const {
    return shopInfoModel && shopInfoModel->distance > static_cast<double>(areaLimit) * 1000.0;
}

namespace {
UIColor palette(const std::string& code) {
    return JQStyleSpec::colorWithColorCode(code).value_or(UIColor::clearColor());
}
std::shared_ptr<UILabel> styled(const char* code) {
    auto label = std::make_shared<UILabel>();
    setStyleCode(label, code);
    return label;
}
}  // namespace

QVSelectShopInfoView::QVSelectShopInfoView() {
    setBackgroundColor(UIColor::whiteColor());
    titleL = styled("16_black_bold");
    tenantL = styled("10_gray2_regular");
    distanceL = styled("12_gray2_regular");
    locationIV = std::make_shared<UIImageView>(UIImage_jq_imageNamed("position_ic", "QVShop"));
    addressL = styled("12_gray2_regular");
    // Labels ignore touches by default, so without this the tap action added in setAddressHandler
    // would not fire.
    addressL->setUserInteractionEnabled(true);
    separatorV = std::make_shared<UIView>();
    separatorV->setBackgroundColor(palette(JQStyleConfiguration::sharedInstance()->background2()));
    allotmentHintL = styled("12_black_regular");
    allotmentL = styled("14_black_bold");
    reservedHintL = styled("12_black_regular");
    reservedL = styled("14_black_bold");
    reserveBtn = std::make_shared<UIButton>();
    setStyleCode(reserveBtn, "14_white_bold");
    reserveBtn->setTitle("申购", UIControlStateNormal);
    reserveBtn->layer()->setCornerRadius(2);
    // The element type is spelled out because the views have different classes and must be
    // converted to one common pointer type.
    for (const std::shared_ptr<UIView>& v :
         std::initializer_list<std::shared_ptr<UIView>>{titleL, tenantL, distanceL, locationIV, addressL, separatorV,
                                                        allotmentHintL, allotmentL, reservedHintL, reservedL, reserveBtn}) {
        addSubview(v);
    }
}

void QVSelectShopInfoView::updateWithModel(const QVSelectShopInfoViewModelPtr& viewModel) {
    // Stored before the check, since the tap handlers pass on whatever model was set last, even
    // one without a shop.
    model = viewModel;
    if (!model || !model->shopInfoModel) return;
    const auto& shop = *model->shopInfoModel;
    titleL->setText(shop.name);
    tenantL->setText("（" + shop.tenantName + "）");
    addressL->setText(shop.fullAddress);

    // No entry for the item hides both stock labels, while a stock of 0 is still shown as "0".
    const auto item = shop.itemWithId(model->itemId);
    allotmentHintL->setText("投放量");
    allotmentL->setText(item ? NSStringFormat("%lld", static_cast<long long>(item->inventory)) : "");
    allotmentHintL->setHidden(!item);
    allotmentL->setHidden(!item);

    // An empty count text is treated like a missing one.
    const bool counted = model->reservationCount && !model->reservationCount->empty();
    reservedHintL->setText("已申购");
    reservedL->setText(model->reservationCount.value_or(""));
    reservedHintL->setHidden(!counted);
    reservedL->setHidden(!counted);

    // The grey style is set again on each update because a reused cell may still show a red
    // refusal from another shop.
    setStyleCodeText(distanceL, "12_gray2_regular", model->distanceText());
    distanceL->setHidden(!model->isLocationSuccess);
    reserveBtn->setBackgroundColor(palette("gold"));
    reserveBtn->setEnabled(true);
    reserveBtn->setUserInteractionEnabled(true);
    // With a limit of 10, a located member 12000 metres away is refused for distance. Without a
    // location the distance cannot be checked, so the shop is refused as well.
    if (model->areaLimitTag) {
        std::optional<std::string> refusal;
        if (model->isLocationSuccess && model->beyondAreaLimit()) refusal = "超出申购距离";
        if (!model->isLocationSuccess) refusal = "距离获取失败";
        if (refusal) {
            setStyleCodeText(distanceL, "12_red_regular", *refusal);
            // Needed for the case without a location, where the label was hidden a few lines
            // above.
            distanceL->setHidden(false);
            reserveBtn->setBackgroundColor(palette(JQStyleConfiguration::sharedInstance()->gray1()));
            reserveBtn->setEnabled(false);
            reserveBtn->setUserInteractionEnabled(false);
        }
    }
    setNeedsLayout();
}

void QVSelectShopInfoView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat width = bounds().size.width, height = bounds().size.height;
    // Sizes a label to its text and then caps only the width, so a long text keeps its height and
    // does not run into the button column.
    auto fit = [](const std::shared_ptr<UILabel>& label, CGFloat maxWidth) {
        label->sizeToFit();
        CGRect f = label->frame();
        f.size.width = std::min(f.size.width, maxWidth);
        label->setFrame(f);
    };
    // The title starts at 18, so it ends at width - 143 at the latest, 13 points before the
    // separator at width - 130.
    fit(titleL, width - 161);
    fit(tenantL, width - 161);
    fit(addressL, width - 175);
    distanceL->sizeToFit();
    // Title, tenant and distance are stacked, each placed from the bottom edge of the one before,
    // so this order must be kept.
    titleL->setFrame(CGRectMake(18, 20, titleL->frame().size.width, titleL->frame().size.height));
    tenantL->setFrame(CGRectMake(12, CGRectGetMaxY(titleL->frame()) + 1.5, tenantL->frame().size.width,
                                 tenantL->frame().size.height));
    distanceL->setFrame(CGRectMake(20, CGRectGetMaxY(tenantL->frame()) + 4, distanceL->frame().size.width,
                                   distanceL->frame().size.height));
    locationIV->setFrame(CGRectMake(18, height - 26.5 - 12, 12, 12));
    addressL->setFrame(CGRectMake(CGRectGetMaxX(locationIV->frame()) + 4, height - 24 - addressL->frame().size.height,
                                  addressL->frame().size.width, addressL->frame().size.height));
    separatorV->setFrame(CGRectMake(width - 129 - 1, 20, 1, 86));
    // With no figures to show, the button is centred: in a card 128 high it sits at 51.5 instead
    // of 83.
    const bool bothHidden = allotmentL->isHidden() && reservedL->isHidden();
    const CGFloat btnY = bothHidden ? (height - 25) / 2 : height - 20 - 25;
    reserveBtn->setFrame(CGRectMake(width - 33 - 65, btnY, 65, 25));
    const CGFloat btnMidX = CGRectGetMidX(reserveBtn->frame());
    // The hints need their final widths before placeHint works out their positions.
    for (auto* pair : {&reservedHintL, &allotmentHintL}) (*pair)->sizeToFit();
    reservedL->sizeToFit();
    allotmentL->sizeToFit();
    auto placeHint = [&](const std::shared_ptr<UILabel>& hint, CGFloat rightEdge, bool centred) {
        CGRect f = hint->frame();
        f.origin.y = 28;
        f.origin.x = centred ? btnMidX - f.size.width / 2 : rightEdge - f.size.width;
        hint->setFrame(f);
    };
    // A hint standing alone is centred over the button; when both show, their right edges lie at
    // width - 18 and width - 77.
    placeHint(reservedHintL, width - 18, allotmentL->isHidden());
    placeHint(allotmentHintL, width - 77, reservedL->isHidden());
    auto under = [](const std::shared_ptr<UILabel>& count, const std::shared_ptr<UILabel>& hint) {
        CGRect f = count->frame();
        f.origin.x = CGRectGetMidX(hint->frame()) - f.size.width / 2;
        f.origin.y = CGRectGetMaxY(hint->frame()) + 7;
        count->setFrame(f);
    };
    // Runs after the hints are placed, as each count is centred below its own hint.
    under(reservedL, reservedHintL);
    under(allotmentL, allotmentHintL);
}

QVSelectShopInfoCell::QVSelectShopInfoCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->background2())
                           .value_or(UIColor::clearColor()));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    infoView_ = std::make_shared<QVSelectShopInfoView>();
    infoView_->layer()->setCornerRadius(8);
    infoView_->setClipsToBounds(true);
    contentView()->addSubview(infoView_);
}

void QVSelectShopInfoCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    // A screen 375 wide gives a card of 345, with a margin of 15 on each side.
    infoView_->setFrame(CGRectMake(15, 12, UIScreen::mainScreen()->bounds().size.width - 30, 128));
}

void QVSelectShopInfoCell::setViewModel(const QVSelectShopInfoViewModelPtr& model) {
    infoView_->updateWithModel(model);
    setNeedsLayout();
}

void QVSelectShopInfoCell::setReserveHandler(std::function<void(const QVSelectShopInfoViewModelPtr&)> handler) {
    // The table sets a handler each time it fills a cell, so the button action is added only the
    // first time; otherwise one tap would call the handler several times. Later calls just replace
    // reserveHandler_, which the action reads when tapped.
    const bool first = !reserveHandler_;
    reserveHandler_ = std::move(handler);
    if (!first) return;
    // The button belongs to the cell, so its action holds the cell weakly. The cell must already
    // be owned by a shared_ptr, which rules out a call from its constructor.
    std::weak_ptr<NSObject> weak = shared_from_this();
    infoView_->reserveBtn->addActionForControlEvents(
        [weak](UIControl&) {
            auto cell = std::static_pointer_cast<QVSelectShopInfoCell>(weak.lock());
            if (cell && cell->reserveHandler_) cell->reserveHandler_(cell->infoView_->model);
        },
        UIControlEventTouchUpInside);
}

void QVSelectShopInfoCell::setAddressHandler(std::function<void(const QVSelectShopInfoViewModelPtr&)> handler) {
    // Kept in the cell and read at the moment of the tap, together with the model shown then.
    addressHandler_ = std::move(handler);
    std::weak_ptr<NSObject> weak = shared_from_this();
    addTapActionWithBlock(infoView_->addressL, [weak](UIGestureRecognizer&) {
        auto cell = std::static_pointer_cast<QVSelectShopInfoCell>(weak.lock());
        if (cell && cell->addressHandler_) cell->addressHandler_(cell->infoView_->model);
    });
}
