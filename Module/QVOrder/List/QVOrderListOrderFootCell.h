// The foot row of an order card in the list: the amount payable and the one
// action button, whose type, title and look follow the order's status and
// pay channel. A tap goes to the delegate once per 3 seconds.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVOrder/Models/QVOrderListModel.h"
#include "QVOrder/Models/QVOrderRowValue.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"

class QVOrderListOrderDelegate {
public:
    virtual ~QVOrderListOrderDelegate() = default;
    virtual void orderStatus(const std::shared_ptr<QVOrderListItemModel>& order) {}
};

class QVOrderListOrderFootCell : public JQTableViewCell, public QVOrderCellBinding {
    OBJC_CLASS(QVOrderListOrderFootCell, JQTableViewCell)
public:
    QVOrderListOrderFootCell() : QVOrderListOrderFootCell(UITableViewCellStyle::Default, "") {}
    QVOrderListOrderFootCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<QVOrderListItemModel>& orderListItem() const { return order_; }
    const std::shared_ptr<UIView>& qvBackgrondV() const { return background_; }
    const std::shared_ptr<UILabel>& qvTotoalPriceL() const { return total_; }
    const std::shared_ptr<UIButton>& qvStatusBtn() const { return button_; }
    std::shared_ptr<QVOrderListOrderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVOrderListOrderDelegate>& d) { delegate_ = d; }

    void customCellWithData(const id& cell, const id& data) override;
    // The button type: 2 pay, 3 and 4 (no button), 5 cancel progress, 6 detail.
    static int64_t getOrderBtnStatus(int64_t status, int64_t payChannel);
    void orderStatusPayChannel(const std::shared_ptr<QVOrderListStatusModel>& status, int64_t payChannel);
    void selectBtnAct(UIButton& button);

    void layoutSubviews() override;

private:
    std::shared_ptr<QVOrderListItemModel> order_;
    std::shared_ptr<UIView> background_;
    std::shared_ptr<UILabel> total_;
    std::shared_ptr<UIButton> button_;
    std::weak_ptr<QVOrderListOrderDelegate> delegate_;
};
