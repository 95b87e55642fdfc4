// Personal information ("zuderezado://personalinfo", "个人信息"): the
// member's avatar, legal name, document type, masked document number and
// mobile, read from the stored record when first needed.
//
// The avatar is changed to one of the server's presets: "点击修改头像" loads
// them (QVMineQueryAvatarRequest) and opens the picker sheet with the current
// avatar marked; the choice is sent (QVMineUpdateAvatarRequest) and the sheet
// closes at once; a true answer reloads the member's record through the user
// manager, redraws the avatar row and posts kUserAvatarUpdatedNotification.
// Failures hide the loading view and show a toast: "请稍候再试" for a failed
// request, "请稍后再试" for an unusable answer or a failed reload (the server
// may then hold the new avatar while the page still shows the old one).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVSetting/Classes/Avatar/QVSelectAvatarModel.h"
#include "QVSetting/Classes/UserInfo/QVUserInfoItemModels.h"
#include "UIKit/UITableView.h"

class QVUserInfoController : public JQBaseController,
                             public LWRouteTargetProtocol,
                             public UITableViewDataSource,
                             public UITableViewDelegate {
    OBJC_CLASS(QVUserInfoController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://personalinfo";
    static constexpr const char* kRequestFailed = "请稍候再试";
    static constexpr const char* kTryLater = "请稍后再试";

    ~QVUserInfoController() override;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;

    using Section = std::vector<std::shared_ptr<QVUserInfoItemModel>>;
    const std::vector<Section>& dataSource();
    const std::shared_ptr<JQTableView>& tableView();
    // The first row of the first section.
    std::shared_ptr<QVUserInfoAvatarItemModel> userInfoAvatarItemModel();

    void queryAvatar();
    void popupSelectAvatarViewFromBottomWithDataSource(const std::vector<std::shared_ptr<QVSelectAvatarModel>>& list);
    void requestToChangeAvatarWithAvatarId(int64_t avatarId);
    void fetchUserInfo();

    long numberOfSectionsInTableView(UITableView*) override;
    long tableViewNumberOfRowsInSection(UITableView*, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long section) override { return section == 2 ? 12 : 0; }
    CGFloat tableViewHeightForFooterInSection(UITableView*, long) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    // Every failure ends the same way: the loading view goes, a toast says why.
    void endWithToast(const std::string& text);
    std::optional<std::vector<Section>> dataSource_;
    std::shared_ptr<JQTableView> tableView_;
};
