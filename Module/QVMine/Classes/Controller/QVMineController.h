// The mine tab ("zuderezado://mine"; the tab bar makes it by class name as
// its fifth tab): one table of exactly four rows, the header, the order
// shortcuts, the coin card and the services grid (QVMineViewModel).
//
// The rows show the kept answers (or the defaults) at once; every
// appearance fetches all four again (user information, orders, coins,
// services, side by side) and reloads the table after each success. A
// failed call shows nothing and leaves its row as it was. The tab reloads
// on "kUserAvatarUpdatedNotification", since the header reads the stored
// user record. Login and logout replace the whole tab bar, so a controller
// only ever shows one member.
//
// Row heights follow the rows' constraint chains (header 158, orders 127,
// coins 116, services 80 + the grid's height) and are answered directly
// rather than measured: the header's picture reaches below its row on
// purpose, which measuring would take for content that needs more room.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVMine/Classes/ViewModel/QVMineViewModel.h"

class QVMineController : public JQBaseController,
                         public LWRouteTargetProtocol,
                         public UITableViewDataSource,
                         public UITableViewDelegate {
    OBJC_CLASS(QVMineController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://mine";

    ~QVMineController() override;
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // The table ends above the bottom safe area (the tab bar, the home indicator).
    void viewDidLayoutSubviews() override;

    const QVMineViewModelPtr& viewModel();
    const std::shared_ptr<JQTableView>& tableView();

    // The four fetches, in order.
    void configData();
    void updateAvatar();

    long tableViewNumberOfRowsInSection(UITableView*, long) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    QVMineCallBack reloadOnSuccess();

    QVMineViewModelPtr viewModel_;
    std::shared_ptr<JQTableView> tableView_;
    CGFloat bottomInset_ = 0;
};
