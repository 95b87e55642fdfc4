// The header of the reservation index list: the day's first banner (when its
// picture is set), which opens its link and reports its display once per
// banner object and each tap, and below it the current session's notice
// picture. The header measures itself from the same document.
//
// A banner's link goes through the router only: a link outside the app's
// scheme (a web address, "javascript:") opens nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "QVReservation/Entrance/QVReservationEntranceResourceModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIView.h"

class QVReservationListHeaderView : public UIView {
    OBJC_CLASS(QVReservationListHeaderView, UIView)
public:
    explicit QVReservationListHeaderView(CGRect frame) : UIView(frame) {}

    // Banner HB + 15 and notice HN + 12 when shown; 0 answers DBL_MIN so
    // the table shows an empty header rather than its default height.
    static CGFloat viewHeight(const std::shared_ptr<QVReservationEntranceResourceModel>& model);
    void update(const std::shared_ptr<QVReservationEntranceResourceModel>& model);
    void tapImageEvent();

    const std::shared_ptr<QVReservationEntranceResourceModel>& model() const { return model_; }
    const std::shared_ptr<UIImageView>& bannerImageView();
    const std::shared_ptr<UIImageView>& noticeView();
    const std::optional<std::string>& bannerURL() const { return bannerURL_; }
    const std::optional<std::string>& noticeURL() const { return noticeURL_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<QVReservationEntranceResourceModel> model_;
    std::shared_ptr<UIImageView> bannerImageView_, noticeView_;
    std::optional<std::string> bannerURL_, noticeURL_;
};
