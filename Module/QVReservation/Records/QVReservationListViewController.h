// The records screen "申购单" ("zuderezado://reservationlist"): the member's
// reservations with their draw results, one card per record in the server's
// order. It first reveals the older records its first page held back, then
// asks the server for further pages. A record opens its detail; when won
// records are unpaid, "一键付款" leads through the user notice and an
// identity check to apply-pay (one record) or to the choice among several.
//
// A cached copy shown because the server failed is marked as such above the
// records. The screen reloads when orders are created and when a record's
// pay time runs out; the apply-pay and checkout screens unwind to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQTableController.h"
#include "QVCommon/QVBottomPopupView.h"
#include "QVReservation/Records/QVReservationListCells.h"
#include "QVReservation/Records/QVReservationListManager.h"
#include "UIKit/UITableView.h"

inline const std::string kQVCreateOrderNotification = "QVCreateOrderNotifation";

class QVReservationListViewController : public JQTableController,
                                        public UITableViewDataSource,
                                        public UITableViewDelegate {
    OBJC_CLASS(QVReservationListViewController, JQTableController)
public:
    static constexpr const char* kURLPath = "zuderezado://reservationlist";
    static constexpr const char* kStaleText = "网络异常，当前显示的是上次加载的申购单";

    QVReservationListViewController() = default;
    ~QVReservationListViewController() override;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setupNavigationItems() override;
    void initSubviews() override;

    void loadFirstPageReservationList();
    // The load-more row's action (fromEmptyView: the empty state's button).
    void loadMore(bool fromEmptyView);
    bool loadLocalSecendPage();
    void payItem();
    void showAuthAlert();
    // The identity check's result (QVIdentityAuthProtocol).
    void onIdentityAuthResult(bool success);

    const std::shared_ptr<QVReservationTableView>& tableView();
    const QVReserveListItems& reserveListItems() const { return reserveListItems_; }
    const QVReserveListItems& unPayReserveListItems() const { return unPayReserveListItems_; }
    const std::shared_ptr<QVReservationListManager>& manager();
    int64_t page() const { return page_; }
    bool isNotInTabbar() const { return isNotInTabbar_; }
    bool isShowingStaleCopy() const { return showingStale_; }
    const std::shared_ptr<QVReservationListEmptyView>& emptyView() const { return emptyView_; }
    const std::shared_ptr<QVReservationListErrorTipsView>& networkErrorView() const { return networkErrorView_; }
    const std::shared_ptr<UIButton>& payButton() const { return payButton_; }

    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    // An order was made or a record's time passed: the stored first page is
    // dropped and the first page asked for again.
    void QVCreateOrderNotifationEvent();

private:
    void handleReservationListResult(const std::shared_ptr<QVReservationListVO>& page, bool isFirstPage, bool isStale);
    void handleFirstPageError(const NSErrorPtr& error);
    void loadMoreFromServer();
    void showEmptyViewWithTitle(const std::string& title);
    void showNetworkErrorView();
    void removeStateViews();
    void updatePayButton();
    void setStale(bool stale);

    std::shared_ptr<QVReservationTableView> tableView_;
    QVReserveListItems reserveListItems_;
    QVReserveListItems unPayReserveListItems_;
    std::shared_ptr<QVReservationListManager> manager_;
    int64_t page_ = 0;
    bool isNotInTabbar_ = false;
    bool showingStale_ = false;
    std::shared_ptr<QVReservationListEmptyView> emptyView_;
    std::shared_ptr<QVReservationListErrorTipsView> networkErrorView_;
    std::shared_ptr<UILabel> staleLabel_;
    std::shared_ptr<UIButton> payButton_;
    std::shared_ptr<QVBottomPopupView> bottomPopupView_;
    std::vector<id> observers_;
};
