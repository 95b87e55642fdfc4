// The rows of the checkout: the delivery address, the head rows (a store's
// name, goods total, freight, freight deduction, invoice, pay method), a
// goods line, a store's closing row, the delivery-method row with up to two
// radio options and the pickup-city row. Rows are filled through the
// selectors the screen names, with the row's model.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVOrderConfirm/QVOrderPayBatchModel.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// A dictionary handed to a row (the invoice and pay-method rows).
class QVOrderJSONModel : public NSObject {
    OBJC_CLASS(QVOrderJSONModel, NSObject)
public:
    explicit QVOrderJSONModel(nlohmann::json v = nullptr) : value(std::move(v)) {}
    nlohmann::json value;
};

// "138****5678": the four characters from the fourth are hidden; shorter
// numbers hide what there is from the fourth on.
std::string QVOrderMaskedMobile(const std::string& mobile);

class QVOrderPayBatchDelegate {
public:
    virtual ~QVOrderPayBatchDelegate() = default;
    virtual void open3rdPartyMap(const std::shared_ptr<QVOrderPayBatchStoreInfoModel>& store) = 0;
};

class QVAddressCell : public JQTableViewCell {
    OBJC_CLASS(QVAddressCell, JQTableViewCell)
public:
    QVAddressCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void customCell(const id& cell, const id& model);
    void layoutSubviews() override;
    // 0 without a compose answer, 18 without an address, else the address text's height in 18…36.
    static double heightOfAddress(const id& model);
    bool hasAddress() const { return hasAddress_; }
    const std::shared_ptr<UILabel>& qvTitleLabel() const { return qvTitleLabel_; }
    const std::shared_ptr<UILabel>& qvPhoneLabel() const { return qvPhoneLabel_; }
    const std::shared_ptr<UILabel>& qvAddressLabel() const { return qvAddressLabel_; }

private:
    std::shared_ptr<UIImageView> qvIndicator_;
    std::shared_ptr<UILabel> qvTitleLabel_, qvPhoneLabel_, qvAddressLabel_;
    std::shared_ptr<UIView> qvBackgrondV_;
    bool hasAddress_ = false;
};

class QVOrderPayHeadCell : public JQTableViewCell {
    OBJC_CLASS(QVOrderPayHeadCell, JQTableViewCell)
public:
    QVOrderPayHeadCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void customCellHeaderData(const id& cell, const id& model);
    void customCellTotalPrice(const id& cell, const id& model);
    void customCellFreightPrice(const id& cell, const id& model);
    void customCellDeductFreightPrice(const id& cell, const id& model);
    void customCellInvoice(const id& cell, const id& model);
    void customCellPayVia(const id& cell, const id& model);
    void prepareForReuse() override;
    void layoutSubviews() override;
    unsigned long cellType() const { return cellType_; }
    const std::shared_ptr<UILabel>& qvTitleL() const { return qvTitleL_; }
    const std::shared_ptr<UILabel>& qvContentL() const { return qvContentL_; }
    const std::shared_ptr<UIImageView>& qvIndicator() const { return qvIndicator_; }

private:
    std::shared_ptr<UIImageView> qvIndicator_;
    unsigned long cellType_ = 0;
    std::shared_ptr<UILabel> qvTitleL_, qvContentL_;
    std::shared_ptr<UIView> qvBackgrondV_;
    bool contentBesideIndicator_ = false;
};

// A goods line on a card: picture, name (two lines at most), price and
// count. The checkout shows the price per unit ("¥1499.00/瓶"), the card 15
// from the row's sides; apply-pay's line (QVApplyPayCell) is this one with
// its own text and card.
class QVOrderPayCell : public JQTableViewCell {
    OBJC_CLASS(QVOrderPayCell, JQTableViewCell)
public:
    QVOrderPayCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void customCell(const id& cell, const id& model);
    void prepareForReuse() override;
    void layoutSubviews() override;
    const std::shared_ptr<UIImageView>& qvGoodIconIV() const { return qvGoodIconIV_; }
    const std::shared_ptr<UILabel>& qvGoodL() const { return qvGoodL_; }
    const std::shared_ptr<UILabel>& qvPriceL() const { return qvPriceL_; }
    const std::shared_ptr<UILabel>& qvGoodNumL() const { return qvGoodNumL_; }

protected:
    void showGoods(const std::string& pictureURL, const std::string& name, const std::string& price, int64_t count);
    // Lays the card out `inset` from the row's sides, the line inside it.
    void layoutGoodsCard(CGFloat inset);
    UIView& card() const { return *qvBackgrondV_; }

private:
    std::shared_ptr<UIView> qvBackgrondV_;
    std::shared_ptr<UIImageView> qvGoodIconIV_, qvGoodNumIconIV_;
    std::shared_ptr<UILabel> qvGoodL_, qvPriceL_, qvGoodNumL_;
};

// A store's closing row: the delivery tag in a red frame and the store's
// address, which opens a map. The checkout's card is 15 from the row's
// sides; apply-pay's row (QVApplyPayFootCell) is this one with its own
// store model.
class QVOrderPayFootCell : public JQTableViewCell {
    OBJC_CLASS(QVOrderPayFootCell, JQTableViewCell)
public:
    QVOrderPayFootCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void customCell(const id& cell, const id& model);
    void prepareForReuse() override;
    void layoutSubviews() override;
    void openMapAct(const id& sender);
    std::weak_ptr<QVOrderPayBatchDelegate> delegate;
    const std::shared_ptr<UILabel>& qvTagL() const { return qvTagL_; }
    const std::shared_ptr<UIButton>& qvAddressBtn() const { return qvAddressBtn_; }

protected:
    void showStore(const std::string& deliveryTag, const std::string& address);
    // Lays the card out `inset` from the row's sides, tag and address inside.
    void layoutFootCard(CGFloat inset);
    UIView& card() const { return *qvBackgrondV_; }

private:
    std::shared_ptr<QVOrderPayBatchStoreInfoModel> storeInfoModel_;
    std::shared_ptr<UIView> qvBackgrondV_;
    std::shared_ptr<UILabel> qvTagL_;
    std::shared_ptr<UIImageView> qvAddressIconIV_;
    std::shared_ptr<UIButton> qvAddressBtn_;
    CGFloat tagWidth_ = 28;
};

class OptionItemView : public UIView {
    OBJC_CLASS(OptionItemView, UIView)
public:
    explicit OptionItemView(const std::string& text);
    void hideIndicator();
    const std::shared_ptr<UIImageView>& qvIndicator() const { return qvIndicator_; }
    const std::shared_ptr<UILabel>& qvOptionLabel() const { return qvOptionLabel_; }

private:
    std::shared_ptr<UIImageView> qvIndicator_;
    std::shared_ptr<UILabel> qvOptionLabel_;
};

class QVOrderDeliveryCell : public JQTableViewCell {
    OBJC_CLASS(QVOrderDeliveryCell, JQTableViewCell)
public:
    QVOrderDeliveryCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void customCell(const id& cell, const id& model);
    void updateSelected(int64_t type, bool fromConfig);
    void onTap(const std::shared_ptr<OptionItemView>& option);
    void layoutSubviews() override;
    std::function<void(int64_t type)> onChanged;
    const std::vector<std::shared_ptr<OptionItemView>>& optionItems() const { return optionItems_; }
    bool exposed() const { return exposed_; }

private:
    std::shared_ptr<OptionItemView> optionItemViewFor(const std::shared_ptr<QVOrderDeliverMethodModel>& method);
    std::shared_ptr<UIView> qvBackgrondV_;
    std::shared_ptr<UILabel> qvTitleLabel_;
    std::vector<std::shared_ptr<OptionItemView>> optionItems_;
    bool exposed_ = false;
};

class QVPickupCityCell : public JQTableViewCell {
    OBJC_CLASS(QVPickupCityCell, JQTableViewCell)
public:
    QVPickupCityCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void customCell(const id& cell, const id& model);
    void layoutSubviews() override;
    const std::shared_ptr<UILabel>& tipsLabel() const { return tipsLabel_; }
    const std::shared_ptr<UILabel>& cityLabel() const { return cityLabel_; }

private:
    std::shared_ptr<UIView> qvBackgrondV_;
    std::shared_ptr<UILabel> tipsLabel_, cityLabel_;
    std::shared_ptr<UIImageView> arrowImageView_;
};
