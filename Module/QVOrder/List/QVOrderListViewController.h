// The order list ("zuderezado://orderlist"): one card per order (head,
// first goods line, foot), the first page fetched again at every
// appearance, pull-to-refresh, automatic loading of further pages, an empty
// or offline state, and the routes a tap leads to: paying again, the order
// detail or the cancel progress.
//
// Loads are numbered: a first page replaces everything and makes every
// answer of an earlier load stale, so a refresh racing a load-more never
// mixes or repeats rows; a page's orders already shown are not added again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVOrder/List/QVOrderListOrderFootCell.h"
#include "QVOrder/Models/QVOrderListModel.h"
#include "QVOrder/QVOrderEmptyView.h"
#include "QVRefreshView/QVRefreshView.h"
#include "QVStaticTableCellData/QVStaticTableCellData.h"
#include "UIKit/UITableView.h"

class QVOrderListView : public UIView {
    OBJC_CLASS(QVOrderListView, UIView)
public:
    explicit QVOrderListView(CGRect frame);
    const std::shared_ptr<UITableView>& qvTableView() const { return table_; }
    const std::shared_ptr<QVOrderEmptyView>& qvEmptyV() const { return empty_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UITableView> table_;
    std::shared_ptr<QVOrderEmptyView> empty_;
};

class QVOrderListViewController : public JQBaseController,
                                  public LWRouteTargetProtocol,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public QVOrderListOrderDelegate {
    OBJC_CLASS(QVOrderListViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://orderlist";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    using Section = std::vector<std::shared_ptr<QVStaticTableCellData>>;

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::shared_ptr<QVOrderListView>& selfView();
    const std::vector<Section>& staticDataList() const { return staticDataList_; }
    const std::string& lastOrderId() const { return lastOrderId_; }
    const std::shared_ptr<QVRefreshView>& refreshHeader() const { return header_; }
    const std::shared_ptr<QVRefreshFooterView>& refreshFooter() const { return footer_; }

    void refreshStaticData();
    void loadMoreData();
    void manageData(const std::shared_ptr<QVOrderListModel>& page);
    void toPayOrder(const std::string& orderId);
    void orderStatus(const std::shared_ptr<QVOrderListItemModel>& order) override;

    long numberOfSectionsInTableView(UITableView*) override;
    long tableViewNumberOfRowsInSection(UITableView*, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& path) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long section) override;
    CGFloat tableViewHeightForFooterInSection(UITableView*, long section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView*, long section) override;
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView*, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) override;

private:
    const QVStaticTableCellData* row(const NSIndexPath& path) const;

    std::shared_ptr<QVOrderListView> selfView_;
    std::vector<Section> staticDataList_;
    std::string lastOrderId_;
    std::shared_ptr<QVRefreshView> header_;
    std::shared_ptr<QVRefreshFooterView> footer_;
    uint64_t loadGeneration_ = 0;
    bool loadingMore_ = false;
};
