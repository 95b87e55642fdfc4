// The cards of the order detail: white rounded cards on a grey page, one
// table section each. QVOrderDetailCardCell is the frame they share (the
// card view inset 10 points, rounded 16 by the row's corner position); the
// cells here are the card head, the reserving person, the pickup store, a
// goods line and a title-and-value line of the order information. They get
// their data only through customCellWithData and keep nothing else.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVOrder/Models/QVOrderDetailModel.h"
#include "QVOrder/Models/QVOrderRowValue.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// Base of every cell in this header. It joins the table cell with QVOrderCellBinding, so code that
// fills rows can hand over data without knowing the concrete class. Each subclass here overrides
// both customCellWithData and layoutSubviews.
class QVOrderDetailCardCell : public JQTableViewCell, public QVOrderCellBinding {
    OBJC_CLASS(QVOrderDetailCardCell, JQTableViewCell)
public:
    // Delegates to the two-argument constructor, so a cell made without arguments goes through the
    // same set-up. The subclasses repeat this pattern.
    QVOrderDetailCardCell() : QVOrderDetailCardCell(UITableViewCellStyle::Default, "") {}
    QVOrderDetailCardCell(UITableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UIView>& qvBackgrondV() const { return background_; }
    // Does nothing, so a plain card row takes data without changing; a cell that shows content has
    // to override it.
    void customCellWithData(const id&, const id&) override {}
    void layoutSubviews() override;
    // Whether the row draws the hairline under its card part (first and middle rows).
    virtual bool drawsBottomLine() const { return false; }
    const std::shared_ptr<UIView>& bottomLine() const { return line_; }

protected:
    std::shared_ptr<UILabel> addLabel(const std::string& styleCode, NSTextAlignment alignment = NSTextAlignmentLeft);
    std::shared_ptr<UIImageView> addIcon(const std::string& name);

private:
    // Private, so subclasses reach the card view and the hairline through the const getters: they
    // can change these views but not replace them.
    std::shared_ptr<UIView> background_;
    std::shared_ptr<UIView> line_;
};

class QVOrderDetailHeadCell : public QVOrderDetailCardCell {
    OBJC_CLASS(QVOrderDetailHeadCell, QVOrderDetailCardCell)
public:
    QVOrderDetailHeadCell() : QVOrderDetailHeadCell(UITableViewCellStyle::Default, "") {}
    QVOrderDetailHeadCell(UITableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UILabel>& qvTitleL() const { return title_; }
    const std::shared_ptr<UILabel>& qvStatusL() const { return status_; }
    // Has to accept two kinds of data: the controller passes the order model for the head of a
    // goods card, and a QVOrderRowText for the head of the order information card.
    void customCellWithData(const id& cell, const id& data) override;
    // The controller numbers rows 1 for the first of a card, 2 for a middle one and 3 for the
    // last. A head built with 1 has a row below it and gets the line; with 3 there would be
    // nothing left to divide.
    bool drawsBottomLine() const override { return cornerType() == 1 || cornerType() == 2; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> title_, status_;
};

class QVOrderDetailUserCell : public QVOrderDetailCardCell {
    OBJC_CLASS(QVOrderDetailUserCell, QVOrderDetailCardCell)
public:
    QVOrderDetailUserCell() : QVOrderDetailUserCell(UITableViewCellStyle::Default, "") {}
    QVOrderDetailUserCell(UITableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UILabel>& qvUsernNameL() const { return name_; }
    const std::shared_ptr<UILabel>& qvTagL() const { return tag_; }
    const std::shared_ptr<UIImageView>& qvIdCardIconIV() const { return icon_; }
    // The identity number, masked unless the server masked it already.
    const std::shared_ptr<UILabel>& qvIdCardL() const { return idCard_; }
    // Gets the order's reservationInfo; the controller adds this row only when that is set.
    void customCellWithData(const id& cell, const id& data) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> name_, tag_, idCard_;
    std::shared_ptr<UIImageView> icon_;
};

class QVOrderDetailAddressDelegate {
public:
    virtual ~QVOrderDetailAddressDelegate() = default;
    // An empty body rather than a pure virtual, so a screen can implement the delegate type
    // without handling map taps.
    virtual void open3rdPartyMap(const std::shared_ptr<QVOrderStoreInfoTOModel>& store) {}
};

// Unlike the other cells here, this one has a member for its model, because the delegate call
// needs the whole store and not just the texts shown in the labels.
class QVOrderDetailAddressCell : public QVOrderDetailCardCell {
    OBJC_CLASS(QVOrderDetailAddressCell, QVOrderDetailCardCell)
public:
    QVOrderDetailAddressCell() : QVOrderDetailAddressCell(UITableViewCellStyle::Default, "") {}
    QVOrderDetailAddressCell(UITableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UILabel>& qvTagL() const { return tag_; }
    const std::shared_ptr<UILabel>& qvShopNameL() const { return shop_; }
    const std::shared_ptr<UILabel>& qvTenantNameL() const { return tenant_; }
    const std::shared_ptr<UILabel>& qvBizTimeL() const { return hours_; }
    const std::shared_ptr<UILabel>& qvPhoneL() const { return phone_; }
    const std::shared_ptr<UILabel>& qvAddressL() const { return address_; }
    const std::shared_ptr<UIButton>& qvMapBtn() const { return map_; }
    const std::shared_ptr<QVOrderStoreInfoTOModel>& storeInfoTOModel() const { return store_; }
    // Null once the delegate has been released, so a caller has to check the result before using
    // it.
    std::shared_ptr<QVOrderDetailAddressDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly: the screen owns the table and the table its cells, so a strong pointer back to
    // the screen would keep both alive forever.
    void setDelegate(const std::shared_ptr<QVOrderDetailAddressDelegate>& d) { delegate_ = d; }
    void customCellWithData(const id& cell, const id& data) override;
    void toOpenMap();
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> tag_, shop_, tenant_, hours_, phone_, address_;
    std::shared_ptr<UIImageView> hoursIcon_, phoneIcon_, addressIcon_;
    std::shared_ptr<UIButton> map_;
    // Shared ownership, so a store held here outlives the controller's row list, which is cleared
    // on every answered refresh.
    std::shared_ptr<QVOrderStoreInfoTOModel> store_;
    std::weak_ptr<QVOrderDetailAddressDelegate> delegate_;
};

class QVOrderDetailGoodCell : public QVOrderDetailCardCell {
    OBJC_CLASS(QVOrderDetailGoodCell, QVOrderDetailCardCell)
public:
    QVOrderDetailGoodCell() : QVOrderDetailGoodCell(UITableViewCellStyle::Default, "") {}
    QVOrderDetailGoodCell(UITableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UIImageView>& qvGoodIconIV() const { return icon_; }
    const std::shared_ptr<UILabel>& qvGoodL() const { return name_; }
    const std::shared_ptr<UILabel>& qvPriceL() const { return price_; }
    const std::shared_ptr<UILabel>& qvGoodNumL() const { return count_; }
    // Gets one entry of orderCartItemList, not the whole order, so each goods card shows its own
    // item.
    void customCellWithData(const id& cell, const id& data) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> icon_, countIcon_;
    std::shared_ptr<UILabel> name_, price_, count_;
};

class QVOrderDetailContentCell : public QVOrderDetailCardCell {
    OBJC_CLASS(QVOrderDetailContentCell, QVOrderDetailCardCell)
public:
    QVOrderDetailContentCell() : QVOrderDetailContentCell(UITableViewCellStyle::Default, "") {}
    QVOrderDetailContentCell(UITableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UILabel>& qvTitleL() const { return title_; }
    const std::shared_ptr<UILabel>& qvContentL() const { return content_; }
    // Gets a QVOrderRowDictionary with the keys "title" and "content", which the controller fills
    // for each line. The class keeps the inherited drawsBottomLine, so even its middle rows ask
    // for no hairline.
    void customCellWithData(const id& cell, const id& data) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> title_, content_;
};
