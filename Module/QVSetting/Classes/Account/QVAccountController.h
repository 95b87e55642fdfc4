// Account management ("zuderezado://accountmanage", "账号管理"): three rows,
// the member's mobile (shown in full, display only), the find-identity H5
// page and the account cancellation.
//
// Cancelling warns first ("继续注销" goes on), then sends the deregistration
// request with the loading view up. Code 2000: the toast "注销成功" and the
// user manager's logout, which takes everything of the member off the device
// and makes the app shell show the login screen. Any refusal or transport
// failure: a one-button alert with the server's message (or
// "注销失败，请稍候再试"); the member stays logged in. The answer's callbacks
// hold the screen weakly: a screen gone before a success still logs out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "UIKit/UITableView.h"

class QVAccountController : public JQBaseController,
                            public LWRouteTargetProtocol,
                            public UITableViewDataSource,
                            public UITableViewDelegate {
    OBJC_CLASS(QVAccountController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://accountmanage";
    static constexpr const char* kCancelWarning =
        "账号注销后将无法使用，申购记录将作废，一天后才可重新注册，请谨慎操作";
    static constexpr const char* kCancelFailed = "注销失败，请稍候再试";
    static constexpr long kTitleTag = 9999;
    static constexpr long kArrowTag = 19998;
    static constexpr long kValueTag = 29997;

    ~QVAccountController() override;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;

    // The rows as dictionaries ("title", "subtitle", "jumpUrl",
    // "hasRightArrow", "isCancel"), built on first access.
    const std::vector<nlohmann::json>& itemModels();
    const std::shared_ptr<JQTableView>& tableView();

    // The cancellation warning.
    void cancel();
    // Sends the deregistration request.
    void requestToCancel();
    void processCancelFailureWithErrorMessage(const std::string& message);

    long numberOfSectionsInTableView(UITableView*) override;
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 1; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long section) override;
    CGFloat tableViewHeightForFooterInSection(UITableView*, long) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    std::optional<std::vector<nlohmann::json>> itemModels_;
    std::shared_ptr<JQTableView> tableView_;
};
