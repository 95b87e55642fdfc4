/*
 * Fills the list's row when there are no items, switching between a countdown view and a picture
 * with a caption. configUrl() makes the choice by the brand's clock at the moment it is called and
 * shows one of the two while hiding the other. All three views are created up front, so switching
 * only changes their visibility.
 */
#include "QVReservation/Entrance/QVReservationEntranceEmptyCell.h"

#include "JQStyle/JQStyleSpec.h"
#include "QVReservation/Common/QVReservationBrandTime.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVReservationEntranceEmptyCell);

namespace {
// 88/67 rounded to single precision.
constexpr CGFloat kCountdownRatio = 1.3134328126907349;
}  // namespace

QVReservationEntranceEmptyCell::QVReservationEntranceEmptyCell(UITableViewCellStyle style,
                                                               std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    empityView_ = std::make_shared<QVReservationIndexEmpityView>();
    emptyImageV_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("home_empty_icon_order"));
    emptyImageV_->setContentMode(UIViewContentMode::ScaleAspectFill);
    titleLab_ = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCodeText(titleLab_, "20_black_regular", "暂无场次");
    titleLab_->setTextAlignment(NSTextAlignmentCenter);
    contentView()->addSubview(empityView_);
    contentView()->addSubview(emptyImageV_);
    contentView()->addSubview(titleLab_);
}

CGFloat QVReservationEntranceEmptyCell::cellHeight() {
    // The same screen width gives the same height: at 375 points it is 345 * 88/67, about 453.
    return (UIScreen::mainScreen()->bounds().size.width - 30) * kCountdownRatio;
}

bool QVReservationEntranceEmptyCell::laterEmpityData() {
    // Calendar arithmetic in the brand's zone, not text surgery on a date
    // formatted for the device's locale and clock style.
    const double now = QVReservationNow();
    // The difference is in seconds: ten seconds before nine it is 10 and the result is false, one
    // second after it is -1 and the result is true. At exactly 09:00 it is 0, which still counts
    // as before.
    return QVBrandTimeOfDay(now, 9) - now < 0;
}

void QVReservationEntranceEmptyCell::configUrl(const std::optional<std::string>& url,
                                               const std::optional<std::string>& content) {
    if (laterEmpityData()) {
        // Stopped before it is hidden, so that a countdown started by an earlier call does not run
        // on unseen.
        empityView_->stop();
        empityView_->setHidden(true);
        emptyImageV_->setHidden(false);
        titleLab_->setHidden(false);
        return;
    }
    emptyImageV_->setHidden(true);
    titleLab_->setHidden(true);
    empityView_->setHidden(false);
    // The picture address and text are handed over before the countdown starts.
    empityView_->configUrl(url, content);
    empityView_->countDown();
}

void QVReservationEntranceEmptyCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGFloat w = bounds().size.width, h = bounds().size.height;
    empityView_->setFrame(CGRectMake(20, 24, w - 40, (w - 40) * kCountdownRatio));
    // The 124-point picture is centred across, with its bottom edge 20 points above the row's
    // middle.
    emptyImageV_->setFrame(CGRectMake(w / 2 - 62, h / 2 - 20 - 124, 124, 124));
    // The label must take its text's size first, because the centring below uses its width.
    titleLab_->sizeToFit();
    CGRect f = titleLab_->frame();
    f.origin = CGPointMake(CGRectGetMidX(emptyImageV_->frame()) - f.size.width / 2, CGRectGetMaxY(emptyImageV_->frame()) + 18);
    titleLab_->setFrame(f);
}
