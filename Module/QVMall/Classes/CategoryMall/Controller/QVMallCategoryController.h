// One pool of the mall: an optional top banner and a list of big product
// cards, in a grouped table with pull to refresh.
//
// Two uses: a page of the mall tab (type 1: no navigation items, a table
// clear of the tab bar, possibly handed an already loaded view model), and
// the routed screen "zuderezado://categorymall" (any other type), titled
// "云购", with the cart badge in its navigation bar. Route parameters:
// "type" (a number; anything else, text included, is 0) and
// "itemPoolSourceKey" (a string; anything else is pool "0").
//
// Every load and refresh builds a new view model; a failed one shows the
// error view (the header hides, so only its retry button reloads); an
// answer with pools but nothing to show is the same error state. Taps open
// the row's link and record the product's click; every product row records
// its show event once per load.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "JQUI/Feedback/JQErrorView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallShopCartView.h"
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryViewModel.h"
#include "QVRefreshView/QVRefreshView.h"
#include "UIKit/UITableView.h"

class QVMallCategoryController : public JQBaseController,
                                 public LWRouteTargetProtocol,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate {
    OBJC_CLASS(QVMallCategoryController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://categorymall";
    static constexpr const char* kTitle = "云购";

    ~QVMallCategoryController() override;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    unsigned long type() const { return type_; }
    void setType(unsigned long type) { type_ = type; }
    bool isInTabBar() const { return type_ == 1; }
    const std::optional<std::string>& itemPoolSourceKey() const { return itemPoolSourceKey_; }
    // Anything but a non-empty string stores "0".
    void setItemPoolSourceKey(const std::optional<std::string>& key);
    const QVMallCategoryViewModelPtr& viewModel() const { return viewModel_; }
    void setViewModel(QVMallCategoryViewModelPtr viewModel) { viewModel_ = std::move(viewModel); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Loads with the loading overlay (the start and the retry button).
    void configData();
    // Loads for the pull to refresh (no overlay).
    void configDataAfterHeaderRefresh();

    const std::shared_ptr<JQTableView>& tableView();
    const std::shared_ptr<QVRefreshView>& header();
    const std::shared_ptr<JQErrorView>& errorView();
    const std::shared_ptr<QVMallShopCartView>& shopCartView() const { return shopCartView_; }

    // ------------------------------------------------ the table
    long numberOfSectionsInTableView(UITableView*) override;
    long tableViewNumberOfRowsInSection(UITableView*, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView* tableView, long section) override;
    CGFloat tableViewHeightForFooterInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    void configInitialView();
    void configInitialData();
    void configSomeViewsWhenFirstSucceededButDataEmpty();
    void configNormalView();
    void configErrorView();
    QVMallCategoryCellModelPtr cellModelAt(const NSIndexPath& indexPath) const;
    std::shared_ptr<QVMallCategoryController> self();

    unsigned long type_ = 0;
    std::optional<std::string> itemPoolSourceKey_;
    QVMallCategoryViewModelPtr viewModel_;
    std::shared_ptr<QVMallShopCartView> shopCartView_;
    std::shared_ptr<JQTableView> tableView_;
    std::shared_ptr<QVRefreshView> header_;
    std::shared_ptr<JQErrorView> errorView_;
};
