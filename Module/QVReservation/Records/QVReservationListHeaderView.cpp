/*
 * Shows a banner picture with a notice picture below it and works out the height the two need.
 * update() stores the model, fills or hides both image views and asks for layout; layoutSubviews()
 * then puts the notice under the banner, or near the top when there is none. firstBanner() and
 * noticeOf() decide what counts as present for measuring as well as for showing, so a change to
 * either rule reaches both. The image views are created on first use.
 */
#include "QVReservation/Records/QVReservationListHeaderView.h"

#include <cfloat>

#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "QVReservation/Common/QVReservationStatistics.h"
#include "QVReservation/Common/QVReservationUI.h"

OBJC_REGISTER(QVReservationListHeaderView);

using namespace qvreservation;

namespace {

// 10/23 and 11/115 as single-precision values: 345:150 and 345:33 pictures.
constexpr CGFloat kBannerRatio = static_cast<CGFloat>(10.0f / 23.0f);
constexpr CGFloat kNoticeRatio = static_cast<CGFloat>(11.0f / 115.0f);

bool usable(const std::optional<std::string>& url) { return url && !url->empty(); }

// Only the front entry counts: when it is null or has no picture URL the answer is nullptr, even
// if a later banner has one.
std::shared_ptr<QVReservationEntranceBannerModel> firstBanner(
    const std::shared_ptr<QVReservationEntranceResourceModel>& model) {
    if (!model || !model->indexShowInfo || model->indexShowInfo->banner.empty()) return nullptr;
    auto banner = model->indexShowInfo->banner.front();
    return banner && usable(banner->pictureUrlV2) ? banner : nullptr;
}

std::optional<std::string> noticeOf(const std::shared_ptr<QVReservationEntranceResourceModel>& model) {
    auto session = model ? model->getSession() : nullptr;
    return session && usable(session->timeDescPicUrl) ? session->timeDescPicUrl : std::nullopt;
}

nlohmann::json bannerParameters(const QVReservationEntranceBannerModel& banner) {
    return {{"contentid", banner.jumpUrl.value_or("")}, {"sequen", 1}};
}

}  // namespace

CGFloat QVReservationListHeaderView::viewHeight(const std::shared_ptr<QVReservationEntranceResourceModel>& model) {
    const CGFloat P = screenWidth() - 30;
    CGFloat h = 0;
    // On a screen 375 wide P is 345, so the banner adds about 150 + 15 and the notice about 33 +
    // 12. Both together give 210, which is where layoutSubviews() ends the notice: 12 + 150 + 15 +
    // 33.
    if (firstBanner(model)) h = P * kBannerRatio + 15;
    if (noticeOf(model)) h += P * kNoticeRatio + 12;
    return h == 0 ? DBL_MIN : h;
}

const std::shared_ptr<UIImageView>& QVReservationListHeaderView::bannerImageView() {
    if (!bannerImageView_) {
        const CGFloat P = screenWidth() - 30;
        bannerImageView_ = std::make_shared<UIImageView>(CGRectMake(15, 12, P, P * kBannerRatio));
        bannerImageView_->setUserInteractionEnabled(true);
        bannerImageView_->setClipsToBounds(true);
        bannerImageView_->layer()->setCornerRadius(8);
        // The header owns the image view that holds this block, so a strong capture would be a
        // cycle and neither would be freed.
        std::weak_ptr<QVReservationListHeaderView> weakSelf = self_as<QVReservationListHeaderView>();
        addTapActionWithBlock(bannerImageView_, [weakSelf](const auto&) {
            if (auto self = weakSelf.lock()) self->tapImageEvent();
        });
        addSubview(bannerImageView_);
    }
    return bannerImageView_;
}

const std::shared_ptr<UIImageView>& QVReservationListHeaderView::noticeView() {
    if (!noticeView_) {
        const CGFloat P = screenWidth() - 30;
        noticeView_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("home_page_notice"));
        // Reading the banner's frame creates the banner view if it is not there yet. The position
        // is provisional, as layoutSubviews() sets it again.
        noticeView_->setFrame(CGRectMake(15, CGRectGetMaxY(bannerImageView()->frame()) + 15, P, P * kNoticeRatio));
        addSubview(noticeView_);
    }
    return noticeView_;
}

void QVReservationListHeaderView::update(const std::shared_ptr<QVReservationEntranceResourceModel>& model) {
    model_ = model;
    if (auto banner = firstBanner(model)) {
        bannerImageView()->setHidden(false);
        bannerURL_ = banner->pictureUrlV2;
        jq_setImageWithURL(bannerImageView(), *bannerURL_, JQWebImageCompletionBlock());
        // The flag sits on the banner object, not on this view, so calling update() again with the
        // same model reports nothing more.
        if (!banner->isExpored) {
            QVReservationStatistics::recordEvent("show_reservationentrance_banner", bannerParameters(*banner));
            banner->isExpored = true;
        }
    } else {
        bannerImageView()->setHidden(true);
        bannerURL_.reset();
    }
    noticeURL_ = noticeOf(model);
    noticeView()->setHidden(!noticeURL_);
    if (noticeURL_)
        jq_setImageWithURL(noticeView(), *noticeURL_, JQStyleSpec::getImageWithName("home_page_notice"));
    setNeedsLayout();
}

void QVReservationListHeaderView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat P = screenWidth() - 30;
    // The model decides here, not the banner view: a hidden view keeps its frame, and its bottom
    // edge would leave a gap above the notice.
    const CGFloat y = firstBanner(model_) ? CGRectGetMaxY(bannerImageView()->frame()) + 15 : 15;
    noticeView()->setFrame(CGRectMake(15, y, P, P * kNoticeRatio));
}

void QVReservationListHeaderView::tapImageEvent() {
    if (!model_ || !model_->indexShowInfo || model_->indexShowInfo->banner.empty()) return;
    const auto& banner = model_->indexShowInfo->banner.front();
    if (!banner) return;
    // The tap is recorded before the link is tested, so a banner without a link still counts, with
    // an empty contentid.
    QVReservationStatistics::recordEvent("click_reservationentrance_banner", bannerParameters(*banner));
    if (usable(banner->jumpUrl)) JQRouter::instance()->pushViewControllerByUrl(*banner->jumpUrl);
}
