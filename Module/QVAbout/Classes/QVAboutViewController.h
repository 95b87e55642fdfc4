// The about page ("zuderezado://about", "关于APP"): a static table of three
// rows, the logo with "版本号:V" and the bundle's short version, the product
// name, and the company holding the rights to the app. No request, no
// action: a tap only deselects.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"

class QVAboutTableView : public JQTableView {
    OBJC_CLASS(QVAboutTableView, JQTableView)
public:
    using JQTableView::JQTableView;
};

// The logo and the version line, built on the first layout pass.
class QVAboutHeaderTableViewCell : public JQTableViewCell {
    OBJC_CLASS(QVAboutHeaderTableViewCell, JQTableViewCell)
public:
    using JQTableViewCell::JQTableViewCell;
    void layoutSubviews() override;
    const std::shared_ptr<UIImageView>& headerImageView() const { return headerImageView_; }
    const std::shared_ptr<UILabel>& versionLabel() const { return versionLabel_; }

private:
    std::shared_ptr<UIImageView> headerImageView_;
    std::shared_ptr<UILabel> versionLabel_;
};

// A caption and its text on one line; a text too long for the row is
// clipped at the right edge.
class QVAboutTableViewCell : public JQTableViewCell {
    OBJC_CLASS(QVAboutTableViewCell, JQTableViewCell)
public:
    using JQTableViewCell::JQTableViewCell;
    void setTitleContent(const std::string& title, const std::string& content);
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<UIView>& separateView() const { return separateView_; }

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> contentLabel_;
    std::shared_ptr<UIView> separateView_;
};

class QVAboutViewController : public JQBaseController,
                              public LWRouteTargetProtocol,
                              public UITableViewDataSource,
                              public UITableViewDelegate {
    OBJC_CLASS(QVAboutViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://about";
    static constexpr const char* kProductName = "Korvane 商城";
    static constexpr const char* kRightsCaption = "版权所有";
    static constexpr const char* kRightsHolder = "科尔瓦内（上海）商贸有限公司";

    ~QVAboutViewController() override;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    void setupNavigationItems();
    void loadTableView();
    void registerCells();
    const std::shared_ptr<QVAboutTableView>& aboutTableView() const { return aboutTableView_; }

    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    std::shared_ptr<QVAboutTableView> aboutTableView_;
};
