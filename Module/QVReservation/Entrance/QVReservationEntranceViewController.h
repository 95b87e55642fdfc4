// The reservation entrance ("zuderezado://reservationentrance"): today's
// session document (CDN first, the API host as fallback), one card per item
// with its reserve button, the empty row with the countdown when the day has
// no items, and the policy footer. A tap on a card's button leads on by the
// member's real-name status and the window: a toast, the real-name check,
// shop selection, the detail of a reservation already made or the results page.
//
// Loads may overlap (foreground, notification, reappearance): each load has
// a number and only the answers of the newest one are shown, so an older
// answer arriving late never replaces a newer document.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQStaticTableViewCellData.h"
#include "JQUI/Base/JQTableView.h"
#include "QVReservation/Entrance/QVReservationEntranceCell.h"
#include "QVReservation/Entrance/QVReservationEntranceEmptyCell.h"
#include "QVReservation/Entrance/QVReservationEntranceHeaderView.h"
#include "QVReservation/Entrance/QVReservationEntranceResourceModel.h"
#include "QVReservation/Common/QVReservationResultModel.h"
#include "QVReservation/Entrance/QVReservationEntrnaceFooterView.h"
#include "QVUser/QVUser.h"

inline const std::string kQVUserServiceProtocol = "QVUserServiceProtocol";

class QVReservationEntranceViewController : public JQBaseController,
                                            public LWRouteTargetProtocol,
                                            public UITableViewDataSource,
                                            public UITableViewDelegate,
                                            public QVReservationEntranceCellDelegate {
    OBJC_CLASS(QVReservationEntranceViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://reservationentrance";

    QVReservationEntranceViewController() = default;
    ~QVReservationEntranceViewController() override;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override {}

    void fetchData();
    void handleData();
    // Shows a document as a load's answer does (also what the benchmark times).
    void showDocument(const std::shared_ptr<QVReservationEntranceResourceModel>& document);
    // The real-name check's callback (QVUserServiceProtocol).
    void refreshUserStatus(const std::shared_ptr<QVUser>& user);
    void goWithUserStatus(int64_t verifyStatus);
    void onClickWithCell(const std::shared_ptr<QVReservationEntranceCell>& cell) override;

    const std::shared_ptr<QVReservationEntranceResourceModel>& model() const { return model_; }
    const std::vector<std::shared_ptr<JQStaticTableViewCellData>>& staticData() const { return staticData_; }
    const std::shared_ptr<JQTableView>& tableView();
    const std::shared_ptr<QVReservationEntranceHeaderView>& headerV();
    const std::shared_ptr<QVReservationEntrnaceFooterView>& footerView();
    // How many loads have been started (each reload trigger starts one).
    int loadsStarted() const { return loadGeneration_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView* tableView, long section) override;
    CGFloat tableViewHeightForFooterInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView* tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

protected:
    // The section header: the entrance's own; the index list shows another.
    virtual void updateHeader();
    virtual CGFloat headerHeight();
    virtual std::shared_ptr<UIView> headerView();

private:
    void getCDNShow(int generation);
    void getShow(int generation);
    void requestFailed(const NSErrorPtr& error);
    void customCell(const std::shared_ptr<QVReservationEntranceCell>& cell, const JQStaticTableViewCellData& data);

    std::shared_ptr<QVReservationEntranceResourceModel> model_;
    std::shared_ptr<QVReservationEntranceItemModel> itemModel_;
    std::vector<std::shared_ptr<JQStaticTableViewCellData>> staticData_;
    std::shared_ptr<JQTableView> tableView_;
    std::shared_ptr<QVReservationEntranceHeaderView> headerV_;
    std::shared_ptr<QVReservationEntrnaceFooterView> footerView_;
    bool first_ = false;
    int loadGeneration_ = 0;
    std::vector<id> observers_;
    // The member's reservations, read once per shown document.
    std::vector<std::shared_ptr<QVReservationResultModel>> records_;
};
