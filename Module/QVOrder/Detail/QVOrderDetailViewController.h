// The order detail ("zuderezado://orderdetail", parameter "orderId"): store
// and person, the pickup card, one card per goods line, the order
// information and the bottom bar (total, pay countdown, pay, cancel, cancel
// progress). Loaded at every appearance and when the app becomes active
// while on screen; every answer rebuilds the table.
//
// A success without a detail empties the table and shows the empty view;
// the bar, hidden then, comes back with the next detail. A detail without a
// status is "unknown": it offers no payment and starts no countdown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVOrder/Detail/QVOrderDetailPickupCells.h"
#include "QVOrder/Detail/QVOrderDetailView.h"
#include "QVOrder/Models/QVOrderDetailModel.h"
#include "QVStaticTableCellData/QVStaticTableCellData.h"

class QVOrderDetailViewController : public JQBaseController,
                                    public LWRouteTargetProtocol,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public QVOrderDetailAddressDelegate,
                                    public QVOrderPickTimeDelegate,
                                    public QVOrderDetailQRCodeDelegate {
    OBJC_CLASS(QVOrderDetailViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://orderdetail";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    ~QVOrderDetailViewController() override;

    using Section = std::vector<std::shared_ptr<QVStaticTableCellData>>;

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::shared_ptr<QVOrderDetailView>& selfView();
    const std::vector<Section>& staticDataList() const { return staticDataList_; }
    const std::string& orderId() const { return orderId_; }
    int64_t status() const { return status_; }
    const dispatch_source_t& timer() const { return timer_; }

    void refreshStaticData();
    void setTimeDown(const std::shared_ptr<QVOrderDetailModel>& detail);
    static std::string getTimeFromTimestamp(double milliseconds);
    void payAct(UIButton& button);
    void cancelAct();
    void toCancelAct();
    void cancelStatusAct();

    void open3rdPartyMap(const std::shared_ptr<QVOrderStoreInfoTOModel>& store) override;
    void guideNoticeUrl(const std::string& url) override;
    void toShowQRcode(const std::string& orderId) override;

    long numberOfSectionsInTableView(UITableView*) override { return static_cast<long>(staticDataList_.size()); }
    long tableViewNumberOfRowsInSection(UITableView*, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& path) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long section) override;
    CGFloat tableViewHeightForFooterInSection(UITableView*, long section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView*, long section) override;
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView*, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) override;

private:
    void applyBarState(const QVOrderDetailModel& detail);
    void buildSections(const std::shared_ptr<QVOrderDetailModel>& detail);
    void cancelTimer();
    const QVStaticTableCellData* row(const NSIndexPath& path) const;

    std::shared_ptr<QVOrderDetailView> selfView_;
    std::vector<Section> staticDataList_;
    std::string orderId_;
    int64_t status_ = 0;
    std::vector<std::shared_ptr<QVOrderListCancelStepModel>> orderCancelStepList_;
    std::string cancelOrderDialogTip_;
    dispatch_source_t timer_;
    uint64_t timerGeneration_ = 0;
    // The bar was hidden because an answer held no detail (not by the order's state).
    bool barHiddenForEmpty_ = false;
    bool barHiddenByState_ = false;
    bool routeReceived_ = false;
    id activeObserver_;
};
