// A channel row of the cashier: the radio mark on the left, then the icon
// and the title, moved right to make room for it.
#pragma once

#include "UIKit/UITableViewCell.h"
#include "qvpaySdk/QVPayExport.h"

class QVPAY_EXPORT ItemCell : public UITableViewCell {
    OBJC_CLASS(ItemCell, UITableViewCell)
public:
    using UITableViewCell::UITableViewCell;
    void layoutSubviews() override;
};
