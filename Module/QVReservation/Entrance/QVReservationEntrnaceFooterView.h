// The entrance's policy footer: the day's reservation policy kept by the
// cache manager, one subtitle and paragraph per entry; a rule picture when
// no policy is known. The policy's logo loads over the built-in one. (The class name is spelled as the app has always
// spelled it.)
#pragma once

#include <memory>

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewHeaderFooterView.h"

class QVReservationEntrnaceFooterView : public UITableViewHeaderFooterView {
    OBJC_CLASS(QVReservationEntrnaceFooterView, UITableViewHeaderFooterView)
public:
    explicit QVReservationEntrnaceFooterView(CGRect frame);

    static CGFloat viewHeight();
    void updateUI();

    const std::shared_ptr<UIImageView>& ruleImageV() const { return ruleImageV_; }
    const std::shared_ptr<UIImageView>& logoImageV() const { return logoImageV_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIView>& contentTextView() const { return contentTextView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> ruleImageV_, logoImageV_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> titleHoleView_, contentTextView_;
};
