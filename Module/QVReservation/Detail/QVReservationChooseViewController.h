// Choosing which won reservations to pay ("zuderezado://reservationChoose"
// with "reservationList"): the records grouped by pickup shop, newest
// first, all chosen at the start; per record, per group or all at once;
// the count and the exact total; the chosen ids go to the apply-pay screen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "QVReservation/IndexList/QVReserveListItemModel.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// The orange strip under the navigation bar that tells how many reservations await payment. It
// holds no state beyond its label's text.
class QVReservationChooseTipsView : public UIView {
    OBJC_CLASS(QVReservationChooseTipsView, UIView)
public:
    QVReservationChooseTipsView();
    void setTips(const std::string& tips);
    const std::shared_ptr<UILabel>& label() const { return label_; }

private:
    std::shared_ptr<UIImageView> icon_;
    std::shared_ptr<UILabel> label_;
};

// The bar with choose-all, total and settle button. It makes no decisions: the controller pushes
// count, flag and total into it, and taps go back out through the two callbacks. It must be owned
// by a shared_ptr and installed before taps do anything.
class QVReservationChooseBottomView : public UIView {
    OBJC_CLASS(QVReservationChooseBottomView, UIView)
public:
    QVReservationChooseBottomView();
    void updateTitle(long count, bool isAllChoosed);
    void updatePrice(int64_t cents);
    bool isAllChoosed() const { return isAllChoosed_; }
    // Both callbacks may stay empty; a tap then does nothing.
    std::function<void()> caculateHandeler;
    std::function<void()> allChooseHandeler;

    const std::shared_ptr<UIView>& allChooseArea() const { return allChooseArea_; }
    const std::shared_ptr<UILabel>& totalLabel() const { return totalLabel_; }
    const std::shared_ptr<UIButton>& settleButton() const { return settleButton_; }
    const std::string& allChooseIconName() const { return allChooseIconName_; }

private:
    // Private, with the controller as friend, so that the controller alone decides when the taps
    // are connected.
    void install();
    bool installed_ = false;
    // The last flag given to updateTitle. The controller reads it back to choose between choosing
    // all and clearing, so it has to follow the records.
    bool isAllChoosed_ = true;
    std::shared_ptr<UIView> allChooseArea_;
    std::shared_ptr<UIImageView> allChooseIcon_;
    // Name of the image on show, kept because the image view holds just the picture.
    std::string allChooseIconName_ = "Reservation_choosed";
    std::shared_ptr<UILabel> totalLabel_;
    std::shared_ptr<UIButton> settleButton_;
    friend class QVReservationChooseViewController;
};

// The head row of a shop's group, with the group's tick and the shop's name. Binding may write the
// looked-up name back into the group.
class QVReservationChooseShopCell : public JQTableViewCell {
    OBJC_CLASS(QVReservationChooseShopCell, JQTableViewCell)
public:
    QVReservationChooseShopCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void bind(const std::shared_ptr<QVReservationChooseModel>& group);
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::string& iconName() const { return iconName_; }

private:
    std::shared_ptr<UIView> card_;
    std::shared_ptr<UIImageView> icon_;
    std::shared_ptr<UILabel> titleLabel_;
    std::string iconName_;
};

// One reservation's row. Its look depends on the record's place in the group: the tail has round
// bottom corners and no separator.
class QVReservationChooseGoodsCell : public JQTableViewCell {
    OBJC_CLASS(QVReservationChooseGoodsCell, JQTableViewCell)
public:
    QVReservationChooseGoodsCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void bind(const std::shared_ptr<QVReserveListItemModel>& record);
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<UIView>& separator() const { return separator_; }
    const std::string& iconName() const { return iconName_; }

private:
    // container_ carries the whole row, while maskCard_ is the white card behind the contents; the
    // corner mask goes on the card alone.
    std::shared_ptr<UIView> container_, maskCard_, separator_;
    std::shared_ptr<UIImageView> icon_, picture_, countMark_;
    std::shared_ptr<UILabel> titleLabel_, priceLabel_, countLabel_;
    std::string iconName_;
};

// The screen, which is also the route's target and the table's data source and delegate. Three
// lists share the same record objects, so a choice changed through one is seen by the others.
// dataList_ must be rebuilt whenever the records change, which getUnpayList does through getData.
class QVReservationChooseViewController : public JQBaseController,
                                          public LWRouteTargetProtocol,
                                          public UITableViewDataSource,
                                          public UITableViewDelegate {
    OBJC_CLASS(QVReservationChooseViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://reservationChoose";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    // May run before the view is loaded; what it needs of the views is made on demand.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    // The records to choose from (what the route hands over).
    void getUnpayList(const std::vector<std::shared_ptr<QVReserveListItemModel>>& records);
    // Also resets the choice, so calling it again discards what the member has picked.
    void getData();
    // Recounts the choices and updates the bar, but leaves the total to caculatePrice, so a change
    // needs both.
    void choosedChangeEvent();
    void caculatePrice();
    void allChooseHandeler();
    void caculateHandeler();

    const std::vector<id>& dataList() const { return dataList_; }
    const std::vector<std::shared_ptr<QVReservationChooseModel>>& chooseShopList() const { return chooseShopList_; }
    // These three getters create their view at the first call and return the same one afterwards.
    const std::shared_ptr<JQTableView>& tableView();
    const std::shared_ptr<QVReservationChooseTipsView>& tipsView();
    const std::shared_ptr<QVReservationChooseBottomView>& bottomView();
    int64_t totalCents() const { return totalCents_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    // DBL_MIN is the smallest positive normal double: a height above zero that shows nothing.
    CGFloat tableViewHeightForHeaderInSection(UITableView* tableView, long section) override { return DBL_MIN; }
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    // Kept in the route's order; the sorting happens on a copy.
    std::vector<std::shared_ptr<QVReserveListItemModel>> unPayReserveListItems_;
    std::vector<std::shared_ptr<QVReservationChooseModel>> chooseShopList_;
    // The rows as shown: a group, then its records, then the next group. The table's row index is
    // an index into this list.
    std::vector<id> dataList_;
    std::shared_ptr<JQTableView> tableView_;
    std::shared_ptr<QVReservationChooseTipsView> tipsView_;
    std::shared_ptr<QVReservationChooseBottomView> bottomView_;
    std::string tips_;
    // The chosen total in hundredths, as last shown in the bar.
    int64_t totalCents_ = 0;
    // A settle opens the pay screen once, until the member is back here.
    bool settling_ = false;
};
