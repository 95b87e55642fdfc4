// A row of the select-shop list: name, tenant, distance, address, the
// item's allotment and the reservations so far, and the "申购" button.
#pragma once

#include <functional>
#include <memory>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVShop/QVSelectShopInfoViewModel.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVSelectShopInfoView : public UIView {
    OBJC_CLASS(QVSelectShopInfoView, UIView)
public:
    QVSelectShopInfoView();
    void updateWithModel(const QVSelectShopInfoViewModelPtr& model);
    void layoutSubviews() override;

    std::shared_ptr<UILabel> titleL, tenantL, distanceL, addressL, allotmentHintL, allotmentL, reservedHintL, reservedL;
    std::shared_ptr<UIImageView> locationIV;
    std::shared_ptr<UIView> separatorV;
    std::shared_ptr<UIButton> reserveBtn;
    QVSelectShopInfoViewModelPtr model;
};

class QVSelectShopInfoCell : public JQTableViewCell {
    OBJC_CLASS(QVSelectShopInfoCell, JQTableViewCell)
public:
    QVSelectShopInfoCell(UITableViewCellStyle style, std::string reuseIdentifier);
    static CGFloat cellHeight() { return 140; }
    void setViewModel(const QVSelectShopInfoViewModelPtr& model);
    // Replaces the reserve-button handler (the previous subscription ends).
    void setReserveHandler(std::function<void(const QVSelectShopInfoViewModelPtr&)> handler);
    // Replaces the address-tap handler.
    void setAddressHandler(std::function<void(const QVSelectShopInfoViewModelPtr&)> handler);
    std::shared_ptr<QVSelectShopInfoView> infoView() const { return infoView_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<QVSelectShopInfoView> infoView_;
    std::function<void(const QVSelectShopInfoViewModelPtr&)> reserveHandler_, addressHandler_;
};
