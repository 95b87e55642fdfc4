// The privacy centre ("zuderezado://protocol", "隐私中心"): one row per entry
// of the server's list (QVPrivacyCenterRequest), fetched once when the view
// loads; a tap opens the entry's processedJumpUrl through the router. The
// app holds no built-in entries.
//
// A failed request and an answer without a usable data object alike show the
// empty state "请返回重试" (the no-network picture); there is no retry on the
// page. An empty list is an empty table, not an error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVSetting/Classes/Privacy/QVPrivacyCenterModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"

class QVPrivacyCenterTableView : public JQTableView {
    OBJC_CLASS(QVPrivacyCenterTableView, JQTableView)
public:
    using JQTableView::JQTableView;
};

// A row: the entry's title, an arrow and a thin line at the bottom, built
// with fixed frames on the first model.
class QVPrivacyCenterCell : public JQTableViewCell {
    OBJC_CLASS(QVPrivacyCenterCell, JQTableViewCell)
public:
    using JQTableViewCell::JQTableViewCell;
    const std::shared_ptr<QVPrivacyCenterItemModel>& model() const { return model_; }
    void setModel(const std::shared_ptr<QVPrivacyCenterItemModel>& model);
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& arrawImageView() const { return arrawImageView_; }
    const std::shared_ptr<UIView>& separateView() const { return separateView_; }

private:
    std::shared_ptr<QVPrivacyCenterItemModel> model_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> arrawImageView_;
    std::shared_ptr<UIView> separateView_;
};

class QVPrivacyCenterController : public JQBaseController,
                                  public LWRouteTargetProtocol,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate {
    OBJC_CLASS(QVPrivacyCenterController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://protocol";

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;

    // nullopt until an answer arrived.
    const std::optional<std::vector<std::shared_ptr<QVPrivacyCenterItemModel>>>& dataSource() const {
        return dataSource_;
    }
    const std::shared_ptr<QVPrivacyCenterTableView>& tableView();

    void request();
    void returnAndRetry();

    long tableViewNumberOfRowsInSection(UITableView*, long) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    std::optional<std::vector<std::shared_ptr<QVPrivacyCenterItemModel>>> dataSource_;
    std::shared_ptr<QVPrivacyCenterTableView> tableView_;
};
