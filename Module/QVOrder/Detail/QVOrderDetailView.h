// The order detail's content: the table of cards, the empty view over it,
// the countdown strip and the bottom bar with the total and up to two
// buttons. It takes no decisions; the screen sets its state after each load.
#pragma once

#include <memory>
#include <string>

#include "QVOrder/QVOrderEmptyView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIView.h"

class QVOrderDetailView : public UIView {
    OBJC_CLASS(QVOrderDetailView, UIView)
public:
    explicit QVOrderDetailView(CGRect frame);

    const std::shared_ptr<UITableView>& qvTableView() const { return table_; }
    const std::shared_ptr<UIView>& qvPayV() const { return bar_; }
    const std::shared_ptr<UIButton>& qvPayBtn() const { return pay_; }
    const std::shared_ptr<UIButton>& qvCancelBtn() const { return cancel_; }
    const std::shared_ptr<UIButton>& qvCancelStatusBtn() const { return progress_; }
    const std::shared_ptr<UILabel>& qvPayPriceL() const { return price_; }
    const std::shared_ptr<UIView>& qvPayTimeV() const { return strip_; }
    const std::shared_ptr<UILabel>& qvPayTimeL() const { return time_; }
    const std::shared_ptr<QVOrderEmptyView>& qvEmptyV() const { return empty_; }

    void setPayTimeViewHidden(bool hidden);
    void setPayViewHidden(bool hidden);
    void setPayBtnHidden(bool hidden);

    // "合计：" in the 12-point bold font, the amount after it in 18 points.
    void qvPayPriceAttributedText(const std::string& text);
    // "请在 <time> 内完成支付" in 12-point bold black, the time in red.
    void updateTimeText(const std::string& time);

    void layoutSubviews() override;

private:
    std::shared_ptr<UITableView> table_;
    std::shared_ptr<UIView> bar_, strip_;
    std::shared_ptr<UIButton> pay_, cancel_, progress_;
    std::shared_ptr<UILabel> price_, time_;
    std::shared_ptr<QVOrderEmptyView> empty_;
};
