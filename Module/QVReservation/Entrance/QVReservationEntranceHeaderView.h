// The entrance header: the day's background picture under a white panel
// (QVReservationEntranceReserveHeaderView) with the day's title, banner and
// the notice picture of the current window.
#pragma once

#include <memory>

#include "QVReservation/Entrance/QVReservationEntranceResourceModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewHeaderFooterView.h"

// Loads the title and banner itself, while its owner gives it the frame and the notice picture.
class QVReservationEntranceReserveHeaderView : public UIView {
    OBJC_CLASS(QVReservationEntranceReserveHeaderView, UIView)
public:
    explicit QVReservationEntranceReserveHeaderView(CGRect frame);
    void update(const std::shared_ptr<QVReservationEntranceResourceInfoModel>& model);
    void tapImageEvent();

    const std::shared_ptr<UILabel>& contentTitleLab() const { return contentTitleLab_; }
    const std::shared_ptr<UIImageView>& bannerImageView() const { return bannerImageView_; }
    const std::shared_ptr<UIImageView>& noticeImageV() const { return noticeImageV_; }
    // Written by the owning header view, because the URL belongs to the current window and not to
    // the info model passed to update.
    std::optional<std::string> noticeURL;
    // Follows the last non-null model: nullopt when that model has no usable banner picture.
    std::optional<std::string> bannerURL;

    void layoutSubviews() override;

private:
    std::shared_ptr<QVReservationEntranceResourceInfoModel> model_;
    std::shared_ptr<UILabel> contentTitleLab_;
    std::shared_ptr<UIImageView> bannerImageView_, noticeImageV_;
    // Keeps repeated updates from adding a second tap action to the banner.
    bool tapInstalled_ = false;
};

class QVReservationEntranceHeaderView : public UITableViewHeaderFooterView {
    OBJC_CLASS(QVReservationEntranceHeaderView, UITableViewHeaderFooterView)
public:
    explicit QVReservationEntranceHeaderView(CGRect frame);

    // Static, so the table can ask for the height before a header view exists.
    static CGFloat viewHeight(const std::shared_ptr<QVReservationEntranceResourceModel>& model);
    void update(const std::shared_ptr<QVReservationEntranceResourceModel>& model);

    const std::shared_ptr<QVReservationEntranceResourceModel>& model() const { return model_; }
    const std::shared_ptr<UIImageView>& backgroundImageV() const { return backgroundImageV_; }
    const std::shared_ptr<QVReservationEntranceReserveHeaderView>& reserveHeaderView() const {
        return reserveHeaderView_;
    }
    // The last background picture asked for; a model without one leaves it unchanged.
    std::optional<std::string> backgroundURL;

    void layoutSubviews() override;

private:
    std::shared_ptr<QVReservationEntranceResourceModel> model_;
    // Tells a header that was never updated from one updated with nullptr; model_ is null in both
    // cases.
    bool hasModel_ = false;
    std::shared_ptr<UIImageView> backgroundImageV_;
    std::shared_ptr<QVReservationEntranceReserveHeaderView> reserveHeaderView_;
};
