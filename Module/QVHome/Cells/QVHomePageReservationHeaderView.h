// The head of the reservation card: the card's title, a "预约规则"-style
// rule button (the card's tipTitle, "question_ic" after it) that opens the
// card's tipUrl, and under the title a line of policy notes (the card's
// non-empty subTitles) split by small bars. 49 high, w wide.
#pragma once

#include <memory>
#include <vector>

#include "QVHome/Data/QVHomePageCardModel.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVHomePageReservationHeaderView : public UIView {
    OBJC_CLASS(QVHomePageReservationHeaderView, UIView)
public:
    explicit QVHomePageReservationHeaderView(CGRect frame);

    static CGFloat viewHeight() { return 49; }

    // Shows the card; the card already shown changes nothing.
    void update(const QVHomePageCardModelPtr& model);
    // Rebuilds the policy line from the card's subTitles.
    void addPolicyView();
    static std::shared_ptr<UILabel> createTextLabel();
    static std::shared_ptr<UIView> createSepartor();

    const QVHomePageCardModelPtr& model() const { return model_; }
    const std::shared_ptr<UILabel>& contentTitleLab() const { return contentTitleLab_; }
    const std::shared_ptr<UIButton>& reserveRuleBtn() const { return reserveRuleBtn_; }
    const std::shared_ptr<UIView>& policyView() const { return policyView_; }
    // The policy line's labels and separators, left to right.
    const std::vector<std::shared_ptr<UIView>>& texts() const { return texts_; }

private:
    void layoutRuleButton();
    QVHomePageCardModelPtr model_;
    std::shared_ptr<UILabel> contentTitleLab_;
    std::shared_ptr<UIButton> reserveRuleBtn_;
    std::shared_ptr<UIView> policyView_;
    std::vector<std::shared_ptr<UIView>> texts_;
};
