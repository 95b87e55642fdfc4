// "zuderezado://permissionmanage" ("系统权限管理"): the phone permissions
// the app uses, each with whether it is granted. Tapping a row asks the
// system for a permission never asked, otherwise opens the system settings;
// every return to the app (did-become-active) checks the rows again, so a
// change made in the settings shows at once.
#pragma once

#include <memory>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVSystemAuth/Classes/QVSystemAuthViewModel.h"

inline constexpr const char* kQVSystemAuthURL = "zuderezado://permissionmanage";

class QVSystemAuthController : public JQBaseController,
                               public LWRouteTargetProtocol,
                               public UITableViewDataSource,
                               public UITableViewDelegate {
    OBJC_CLASS(QVSystemAuthController, JQBaseController)
public:
    ~QVSystemAuthController() override;
    static std::string urlPath() { return kQVSystemAuthURL; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    // The route has no parameters.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    // Shows the loading view, checks every row, reloads the table.
    void checkAuth();

    const std::shared_ptr<QVSystemAuthViewModel>& viewModel();
    const std::shared_ptr<JQTableView>& tableView();

    long tableViewNumberOfRowsInSection(UITableView*, long) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return 77; }
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long) override { return 62; }
    CGFloat tableViewHeightForFooterInSection(UITableView*, long) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    // Where the loading view goes: the navigation controller's view.
    std::shared_ptr<UIView> loadingHost();

    std::shared_ptr<QVSystemAuthViewModel> viewModel_;
    std::shared_ptr<JQTableView> tableView_;
    id activeObserver_;
};
