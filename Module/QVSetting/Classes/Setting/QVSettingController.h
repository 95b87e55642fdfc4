// The settings screen ("zuderezado://setting", "设置"): nine fixed rows,
// each a QVSettingItemModel. Every row but the last opens its page through
// the router (web links in the web page route); the last asks "确定退出登录吗？"
// and logs the member out, after which the app shell replaces the root.
//
// The route parameters "rightTitleForUserInfo" and "jumpUrlForUserInfo"
// (from the mine tab) give the personal-information row its red right-hand
// text and its target; parameters that arrive after the rows were built
// (the router hands them over once the view has loaded) update that row.
// The rows are built on the first table query, with the H5 host of that
// moment, and never rebuilt.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVSetting/Classes/Setting/QVSettingItemModel.h"
#include "UIKit/UITableView.h"

class QVSettingController : public JQBaseController,
                            public LWRouteTargetProtocol,
                            public UITableViewDataSource,
                            public UITableViewDelegate {
    OBJC_CLASS(QVSettingController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://setting";
    // Sub-view tags of a row's content view.
    static constexpr long kArrowTag = 9999;
    static constexpr long kRightTitleTag = 19998;
    static constexpr long kTitleTag = 29997;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void viewDidLoad() override;

    const std::optional<std::string>& rightTitleForUserInfo() const { return rightTitleForUserInfo_; }
    const std::optional<std::string>& jumpUrlForUserInfo() const { return jumpUrlForUserInfo_; }
    const std::vector<std::shared_ptr<QVSettingItemModel>>& dataSource();
    const std::shared_ptr<JQTableView>& tableView();

    // Shows the logout confirmation.
    void logout();

    long numberOfSectionsInTableView(UITableView*) override;
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 1; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long) override { return 12; }
    CGFloat tableViewHeightForFooterInSection(UITableView*, long) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    std::optional<std::string> rightTitleForUserInfo_;
    std::optional<std::string> jumpUrlForUserInfo_;
    std::optional<std::vector<std::shared_ptr<QVSettingItemModel>>> dataSource_;
    std::shared_ptr<JQTableView> tableView_;
};
