/*
 * Draws the entrance header in two layers: a background picture and, over its lower edge, a white
 * panel with title, banner and notice. The outer view's update passes the info model down to the
 * panel and itself loads the notice and background pictures, since the notice depends on the
 * window current at that moment. Both updates skip a model they already hold and otherwise ask for
 * a new layout. viewHeight and the two layoutSubviews share the same ratios and must change
 * together, because the panel simply takes the height left below the background.
 */
#include "QVReservation/Entrance/QVReservationEntranceHeaderView.h"

#include "JQFoundation/UIView+JQUtil.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVReservation/Common/QVReservationUI.h"

OBJC_REGISTER(QVReservationEntranceReserveHeaderView);
OBJC_REGISTER(QVReservationEntranceHeaderView);

using namespace qvreservation;

namespace {
// 0.62, 33/345 and 150/345 rounded to single precision.
constexpr CGFloat kBackgroundRatio = 0.62;
// The content width is the screen width less 15 on each side. On a 375 wide screen that is 345,
// which makes the notice 33 high and the banner 150.
constexpr CGFloat kNoticeRatio = 0.09565217047929764;
constexpr CGFloat kBannerRatio = 0.43478259444236755;
}  // namespace

QVReservationEntranceReserveHeaderView::QVReservationEntranceReserveHeaderView(CGRect frame) : UIView(frame) {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background2));
    const CGFloat w = screenWidth() - 30;
    contentTitleLab_ = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCodeText(contentTitleLab_, "20_black_bold", "");
    noticeImageV_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("home_page_notice"));
    noticeImageV_->setContentMode(UIViewContentMode::ScaleAspectFill);
    // This frame is provisional: layoutSubviews moves the banner below the title, whose height
    // depends on its text.
    bannerImageView_ = std::make_shared<UIImageView>(CGRectMake(15, 12, w, kBannerRatio * w));
    bannerImageView_->layer()->setCornerRadius(8);
    bannerImageView_->setClipsToBounds(true);
    bannerImageView_->setUserInteractionEnabled(true);
    addSubview(contentTitleLab_);
    addSubview(noticeImageV_);
    addSubview(bannerImageView_);
}

void QVReservationEntranceReserveHeaderView::update(const std::shared_ptr<QVReservationEntranceResourceInfoModel>& model) {
    // The tap is added on the first update because a weak_ptr to this view can't be taken while
    // its constructor runs. The block holds the view weakly, so the banner's handler doesn't keep
    // its own parent alive.
    if (!tapInstalled_) {
        tapInstalled_ = true;
        std::weak_ptr<QVReservationEntranceReserveHeaderView> weakSelf =
            self_as<QVReservationEntranceReserveHeaderView>();
        addTapActionWithBlock(bannerImageView_, [weakSelf](const auto&) {
            if (auto self = weakSelf.lock()) self->tapImageEvent();
        });
    }
    // Compares pointers, so a model changed in place is not shown again; a changed document needs
    // a new object.
    if (model == model_) return;
    model_ = model;
    contentTitleLab_->setText(model_ && model_->title ? *model_->title : std::string());
    contentTitleLab_->sizeToFit();
    // A null model leaves bannerURL and the loaded picture as they are; layoutSubviews hides the
    // banner in that case.
    if (model_) {
        bannerURL = model_->firstBannerPicture();
        if (bannerURL) jq_setImageWithURL(bannerImageView_, *bannerURL);
    }
    setNeedsLayout();
}

void QVReservationEntranceReserveHeaderView::tapImageEvent() {
    // Acts on the first banner, the same one whose picture is shown. The empty check must come
    // first because front() needs an element.
    if (!model_ || model_->banner.empty()) return;
    const auto& jump = model_->banner.front()->jumpUrl;
    if (jump && !jump->empty()) JQRouter::instance()->pushViewControllerByUrl(*jump);
}

void QVReservationEntranceReserveHeaderView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat w = screenWidth() - 30;
    contentTitleLab_->sizeToFit();
    CGRect t = contentTitleLab_->frame();
    // Each frame starts from the bottom of the one above, so the title has to be sized and placed
    // before banner and notice.
    t.origin = CGPointMake(23, 25);
    contentTitleLab_->setFrame(t);
    const bool banner = model_ && model_->firstBannerPicture();
    bannerImageView_->setHidden(!banner);
    if (banner) {
        bannerImageView_->setFrame(CGRectMake(15, CGRectGetMaxY(t) + 8, w, kBannerRatio * w));
        noticeImageV_->setFrame(CGRectMake(15, CGRectGetMaxY(bannerImageView_->frame()) + 15, w, kNoticeRatio * w));
    } else {
        noticeImageV_->setFrame(CGRectMake(15, CGRectGetMaxY(t) + 8, w, kNoticeRatio * w));
    }
}

QVReservationEntranceHeaderView::QVReservationEntranceHeaderView(CGRect frame) {
    setFrame(frame);
    backgroundImageV_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("home_banner"));
    backgroundImageV_->setContentMode(UIViewContentMode::ScaleAspectFill);
    backgroundImageV_->setUserInteractionEnabled(true);
    reserveHeaderView_ = std::make_shared<QVReservationEntranceReserveHeaderView>(CGRectMake(0, 0, frame.size.width, 94));
    reserveHeaderView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    // Added first so that the panel lies above the picture and can cover its last 20 points.
    contentView()->addSubview(backgroundImageV_);
    contentView()->addSubview(reserveHeaderView_);
}

CGFloat QVReservationEntranceHeaderView::viewHeight(const std::shared_ptr<QVReservationEntranceResourceModel>& model) {
    const CGFloat W = screenWidth();
    // At width 375 this is 232.5 + (33 + 65.5) - 20 = 311. A banner adds 24 + 150 = 174 and gives
    // 485.
    CGFloat height = kBackgroundRatio * W + (kNoticeRatio * (W - 30) + 65.5) - 20;
    if (model && model->indexShowInfo && model->indexShowInfo->firstBannerPicture())
        height += 24 + kBannerRatio * (W - 30);
    return height;
}

void QVReservationEntranceHeaderView::update(const std::shared_ptr<QVReservationEntranceResourceModel>& model) {
    // hasModel_ lets a first update with nullptr through, which the pointer comparison alone would
    // take for a repeat.
    if (hasModel_ && model == model_) return;
    hasModel_ = true;
    model_ = model;
    reserveHeaderView_->update(model_ ? model_->indexShowInfo : nullptr);
    if (model_) {
        if (auto window = model_->getSession(); window && window->timeDescPicUrl) {
            reserveHeaderView_->noticeURL = window->timeDescPicUrl;
            jq_setImageWithURL(reserveHeaderView_->noticeImageV(), *window->timeDescPicUrl,
                               JQStyleSpec::getImageWithName("home_page_notice"));
        }
        if (model_->indexShowInfo && !model_->indexShowInfo->backgroundLargerPicList.empty()) {
            backgroundURL = model_->indexShowInfo->backgroundLargerPicList.front();
            jq_setImageWithURL(backgroundImageV_, *backgroundURL, JQStyleSpec::getImageWithName("home_banner"));
        }
    }
    setNeedsLayout();
}

void QVReservationEntranceHeaderView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    const CGFloat W = screenWidth();
    const CGFloat h = bounds().size.height;
    backgroundImageV_->setFrame(CGRectMake(0, 0, W, kBackgroundRatio * W));
    // With height 311 at width 375 the panel starts at 212.5 and is 98.5 high, ending at the
    // bottom of the header.
    const CGRect panel = CGRectMake(0, kBackgroundRatio * W - 20, W, h - kBackgroundRatio * W + 20);
    reserveHeaderView_->setFrame(panel);
    // Must follow setFrame, since the rounded shape is built from the panel's new bounds.
    addRoundedCornersWithRadiiViewRect(*reserveHeaderView_, UIRectCornerTopLeft | UIRectCornerTopRight,
                                       CGSizeMake(8, 8), reserveHeaderView_->bounds());
}
