// The goods row of an order card in the list: the first goods line's
// picture, name, price and count.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVOrder/Models/QVOrderListModel.h"
#include "QVOrder/Models/QVOrderRowValue.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// Bound by the list controller to a cart item, not to the order itself. The order travels
// separately in the row data, for taps.
class QVOrderListOrderCell : public JQTableViewCell, public QVOrderCellBinding {
    OBJC_CLASS(QVOrderListOrderCell, JQTableViewCell)
public:
    // Delegates to the other constructor, so the subviews exist whichever one is used.
    QVOrderListOrderCell() : QVOrderListOrderCell(UITableViewCellStyle::Default, "") {}
    QVOrderListOrderCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<UIView>& qvBackgrondV() const { return background_; }
    const std::shared_ptr<UIImageView>& qvGoodIconIV() const { return icon_; }
    const std::shared_ptr<UILabel>& qvGoodL() const { return name_; }
    const std::shared_ptr<UILabel>& qvPriceL() const { return price_; }
    const std::shared_ptr<UIImageView>& qvGoodNumIconIV() const { return numberIcon_; }
    const std::shared_ptr<UILabel>& qvGoodNumL() const { return number_; }

    // Ignores the first argument. Data that is not a QVOrderListCartItemModel leaves the cell
    // unchanged.
    void customCellWithData(const id& cell, const id& data) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<UIView> background_;
    std::shared_ptr<UIImageView> icon_;
    std::shared_ptr<UILabel> name_;
    std::shared_ptr<UILabel> price_;
    // Placed relative to number_, so it moves as the count gets wider.
    std::shared_ptr<UIImageView> numberIcon_;
    std::shared_ptr<UILabel> number_;
};
