// The apply-pay screen ("zuderezado://placeorder" with "orderIdList", a JSON
// text of reservation record ids): loads the batch those won records would
// become, shows it with a pay countdown, and on the member's choice of
// paying online or at the store creates the orders, then opens the order's
// H5 detail (at the store) or the cashier bridge (online).
//
// An order is created at most once per screen: both pay buttons are locked
// from the confirmed choice until the create (and, online, the pay data)
// request ends, and a create that succeeded never runs again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Graphics/NSAttributedString.h"
#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Popup/JQAlertView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVOrderConfirm/QVApplyPayCells.h"
#include "QVOrderConfirm/QVApplyPayModel.h"
#include "QVOrderConfirm/QVOrderPayView.h"
#include "QVStaticTableCellData/QVStaticTableCellData.h"

class NSURLSessionDataTask;

class QVApplyPayViewController : public JQBaseController,
                                 public LWRouteTargetProtocol,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public QVApplyPayBatchDelegate {
    OBJC_CLASS(QVApplyPayViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://placeorder";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    ~QVApplyPayViewController() override;

    std::optional<std::vector<std::string>> orderIdList;
    // Left out of the create request when the batch came without one.
    std::optional<std::string> transactionId;
    std::optional<NSAttributedString> payDialogTip;
    std::vector<std::vector<std::shared_ptr<QVStaticTableCellData>>> staticDataList;
    double timeInterval = 0;

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const std::shared_ptr<QVOrderPayView>& selfView();
    void refreshStaticData();
    void setTimeDown(const std::shared_ptr<QVApplyPayModel>& model);
    void setRemainPayTime(int64_t tenths);
    void onLineAct(const id& sender);
    void offLineAct(const id& sender);
    void toCreateOrderAct(int64_t payChannel);
    void toPayOrder(const std::string& orderId);
    void popToOrderList();
    void open3rdPartyMap(const std::shared_ptr<QVApplyPayStoreInfoModel>& store) override;
    void showCustomError(const NSErrorPtr& error, const std::shared_ptr<NSURLSessionDataTask>& task);

    // What tests look at.
    bool isTimerRunning() const { return static_cast<bool>(timer_); }
    bool isCreating() const { return creating_; }
    const std::shared_ptr<JQAlertView>& shownAlert() const { return alert_; }
    const std::shared_ptr<QVApplyPayModel>& model() const { return model_; }

    // UITableViewDataSource / UITableViewDelegate
    long numberOfSectionsInTableView(UITableView* tableView) override;
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView* tableView, long section) override;
    CGFloat tableViewHeightForFooterInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView* tableView, long section) override;
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    void readRoute(const std::shared_ptr<LWControllerRouteParam>& param);
    void loadWhenReady();
    void appendRows(const std::shared_ptr<QVApplyPayModel>& model);
    void cancelTimer();
    void showConfirm(const std::string& message, const std::optional<NSAttributedString>& tip, int64_t payChannel);
    void setCreating(bool creating);
    std::shared_ptr<QVStaticTableCellData> rowAt(long section, long row) const;

    std::shared_ptr<QVOrderPayView> selfView_;
    std::shared_ptr<QVApplyPayModel> model_;
    dispatch_source_t timer_;
    // Bumped at each stop, so a tick of a stopped countdown changes nothing.
    uint64_t timerGeneration_ = 0;
    std::shared_ptr<JQAlertView> alert_;
    bool routeReceived_ = false;
    bool loadStarted_ = false;
    bool creating_ = false;
    bool created_ = false;
    bool onLineLocked_ = false;
};
