// The content view of both order confirmation screens: a grouped table for
// the rows, a pay bar at the bottom (price text, offline and online buttons),
// a pay-time strip above it ("请在" time badge "前选择支付方式") and an
// empty view for a failed first load. The host screen drives it through
// showTimeLimited, showError, isShowOnLinePay and qvPayPriceAttributedText.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "JQUI/Base/JQTableView.h"
#include "QVOrder/QVOrderEmptyView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVOrderPayView : public UIView {
    OBJC_CLASS(QVOrderPayView, UIView)
public:
    explicit QVOrderPayView(CGRect frame);

    void showTimeLimited(bool limited);
    void showError(bool error);
    void isShowOnLinePay(bool show);
    // Ignored unless the value is a std::string.
    void qvPayPriceAttributedText(const std::any& text);

    const std::shared_ptr<UILabel>& qvTitleL() const { return qvTitleL_; }
    const std::shared_ptr<UIView>& qvPayV() const { return qvPayV_; }
    const std::shared_ptr<UIButton>& qvOnLineBtn() const { return qvOnLineBtn_; }
    const std::shared_ptr<UIButton>& qvOffLineBtn() const { return qvOffLineBtn_; }
    const std::shared_ptr<UILabel>& qvPayPriceL() const { return qvPayPriceL_; }
    const std::shared_ptr<UIView>& qvPayTimeV() const { return qvPayTimeV_; }
    const std::shared_ptr<UILabel>& qvPayTimeBehindL() const { return qvPayTimeBehindL_; }
    const std::shared_ptr<UILabel>& qvPayTimeDotL() const { return qvPayTimeDotL_; }
    const std::shared_ptr<UILabel>& qvPayTimeL() const { return qvPayTimeL_; }
    const std::shared_ptr<UILabel>& qvPayTimeFrontL() const { return qvPayTimeFrontL_; }
    const std::shared_ptr<JQTableView>& qvTableView() const { return qvTableView_; }
    const std::shared_ptr<QVOrderEmptyView>& qvEmptyV() const { return qvEmptyV_; }
    double payTimeHeight() const { return payTimeHeight_; }
    bool isErrorShown() const { return error_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> qvTitleL_;
    std::shared_ptr<UIView> qvPayV_;
    std::shared_ptr<UIButton> qvOnLineBtn_, qvOffLineBtn_;
    std::shared_ptr<UILabel> qvPayPriceL_;
    std::shared_ptr<UIView> qvPayTimeV_;
    std::shared_ptr<UILabel> qvPayTimeBehindL_, qvPayTimeDotL_, qvPayTimeL_, qvPayTimeFrontL_;
    std::shared_ptr<JQTableView> qvTableView_;
    std::shared_ptr<QVOrderEmptyView> qvEmptyV_;
    double payTimeHeight_ = 36;
    bool onLineShown_ = false;
    bool error_ = false;
};
