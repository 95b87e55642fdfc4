// The head row of an order card in the list: the order number and the status
// line, which runs the pay countdown of an order awaiting payment. Binding
// again stops the countdown, and an update of an earlier binding that is
// still queued is dropped, so a reused cell never shows another order's time.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Dispatch/Dispatch.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "QVOrder/Models/QVOrderListModel.h"
#include "QVOrder/Models/QVOrderRowValue.h"
#include "UIKit/UILabel.h"

class QVOrderListOrderHeadCell : public JQTableViewCell, public QVOrderCellBinding {
    OBJC_CLASS(QVOrderListOrderHeadCell, JQTableViewCell)
public:
    QVOrderListOrderHeadCell() : QVOrderListOrderHeadCell(UITableViewCellStyle::Default, "") {}
    QVOrderListOrderHeadCell(UITableViewCellStyle style, std::string reuseIdentifier);
    ~QVOrderListOrderHeadCell() override;

    const std::shared_ptr<UIView>& qvBackgrondV() const { return background_; }
    const std::shared_ptr<UILabel>& qvOrderNumberL() const { return number_; }
    const std::shared_ptr<UILabel>& qvStatusL() const { return status_; }
    const dispatch_source_t& timer() const { return timer_; }

    void customCellWithData(const id& cell, const id& data) override;
    void orderStatus(const std::shared_ptr<QVOrderListItemModel>& order);
    void setTimeDown(const std::shared_ptr<QVOrderListItemModel>& order);
    static std::string getRemainPayTime(int64_t seconds) { return QVOrderRemainTimeText(seconds); }

    void layoutSubviews() override;

private:
    void cancelTimer();
    void setStatusText(const std::string& text);

    std::shared_ptr<UIView> background_;
    std::shared_ptr<UILabel> number_;
    std::shared_ptr<UILabel> status_;
    dispatch_source_t timer_;
    // Bumped at every binding: main-thread updates of older timers are dropped.
    uint64_t generation_ = 0;
};
