// The outside reservation platforms ("zuderezado://onlineshops"): other apps
// and mini programs where the product can also be reserved, under an
// announcement bar and above a disclaimer. On first use the member accepts a
// notice; tapping a platform asks to leave the app and then opens it, else
// follows the server's fallback route or says "参与失败".
//
// Server links are checked before use: a platform's app link must name
// another app (not a web, script, file or data address, nor this app's own
// scheme), and the fallback goes through the router, which opens only this
// app's routes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "JQUI/Controls/JQMarqueeView.h"
#include "QVReservation/ThirdParty/QVThirdPartyReservationMallModel.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// One platform: logo, name, short lines and the "去参与" badge on a white card.
class QVThirdPartyReservationMallCell : public JQTableViewCell {
    OBJC_CLASS(QVThirdPartyReservationMallCell, JQTableViewCell)
public:
    static constexpr CGFloat kCellBottomGap = 12;
    QVThirdPartyReservationMallCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // 18 + 22 + 18, plus 3 + 15 per line when there are lines, plus the gap.
    static CGFloat heightForViewModel(const std::shared_ptr<QVThirdPartyReservationMallItemViewModel>& viewModel);
    void setViewModel(const std::shared_ptr<QVThirdPartyReservationMallItemViewModel>& viewModel);

    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::vector<std::shared_ptr<UILabel>>& descLabels() const { return descLabels_; }
    const std::shared_ptr<UIButton>& participateBtn() const { return participateBtn_; }
    const std::optional<std::string>& iconURL() const { return iconURL_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<QVThirdPartyReservationMallItemViewModel> viewModel_;
    std::shared_ptr<UIView> bgView_;
    std::shared_ptr<UIImageView> mallImageView_;
    std::shared_ptr<UILabel> nameLabel_;
    std::vector<std::shared_ptr<UILabel>> descLabels_;
    std::shared_ptr<UIButton> participateBtn_;
    std::optional<std::string> iconURL_;
};

class QVThirdPartyReservationMallController : public JQBaseController,
                                             public LWRouteTargetProtocol,
                                             public UITableViewDataSource,
                                             public UITableViewDelegate {
    OBJC_CLASS(QVThirdPartyReservationMallController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://onlineshops";
    static constexpr const char* kNoticeText =
        "为了保障您的良好购物体验，在此向您贴心提示：您即将享受第三方平台提供的预约抢购服务，一切安全义务应由对应第三方平台承担。"
        "请在使用此类服务前，详细阅读对应第三方公司的隐私政策和用户协议。过程中产生任何疑问，请您及时与对应平台方反馈沟通。";

    ~QVThirdPartyReservationMallController() override;
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void configData();
    void reload();
    void showAlert();
    // Opens the platform of that row after the member allowed it.
    void openPlatform(const std::shared_ptr<QVThirdPartyReservationMallItemViewModel>& viewModel);
    // true when a server link may be handed to another app.
    static bool isOutsideAppLink(const std::string& link);

    const std::shared_ptr<QVThirdPartyReservationMallViewModel>& viewModel();
    const std::shared_ptr<JQTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<JQMarqueeView>& announcementBar() const { return announcementBar_; }
    const std::shared_ptr<UILabel>& footerLabel() const { return footerLabel_; }

    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    void configView();
    void tryToShowMarquee(const std::string& announcement);
    void participateFinished(const std::shared_ptr<QVThirdPartyReservationMallItemViewModel>& viewModel, bool success);

    std::shared_ptr<QVThirdPartyReservationMallViewModel> viewModel_;
    std::shared_ptr<JQMarqueeView> announcementBar_;
    std::vector<id> observers_;
    std::shared_ptr<JQTableView> tableView_;
    std::shared_ptr<UIView> footerView_;
    std::shared_ptr<UILabel> footerLabel_;
};
