// The root screen of the home tab (also routed as "zuderezado://homepage";
// it takes no parameters): the home feed as one table of rows under the
// transparent home bar, with the float icon and the push reminder.
//
// Loading (fetchData, when the view loads and each time the app comes back
// to the foreground): the CDN copy of today's feed, else the API host's feed
// (members whose user tag is 1 skip the CDN), else the feed already held;
// a feed without cards gives way to the feed built into the app. Every load
// ends in a row build (handleData), which hides the loading view, replaces
// every row with a new model (exposure flags cleared) and hands the feed to
// the bar. No failure shows a message.
//
// Each picture row (type 5) records "show_homepage_purchase" once per row
// build, when its cell is first filled. Request answers reach the screen
// through weak references: an answer for a screen that is gone does nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "JQUI/Views/JQAnimatedImageView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVHome/Bar/QVHomeBar.h"
#include "QVHome/Data/QVHomePageCardModel.h"
#include "QVHome/Data/QVHomePageResourceModel.h"
#include "QVHome/Data/QVHomePopModel.h"
#include "UIKit/UITableView.h"

class QVHomePageViewController : public JQBaseController,
                                 public LWRouteTargetProtocol,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate {
    OBJC_CLASS(QVHomePageViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://homepage";
    // The tab bar's height under the table and the float icon.
    static constexpr CGFloat kTabBarHeight = 49;

    QVHomePageViewController();
    ~QVHomePageViewController() override;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ------------------------------------------------ the feed
    void fetchData();
    void getCDNShow();
    void getShow();
    void handleData();

    // ------------------------------------------------ float icon
    void requestFloatIcon();
    void showFloatIcon(const std::shared_ptr<QVHomePopModel>& popModel);
    void hideFloatIcon();
    void floatIconTaped();
    // Made on first use; every access brings it to the front.
    std::shared_ptr<JQAnimatedImageView> floatIcon();
    // The float icon when it has been made, without making it.
    const std::shared_ptr<JQAnimatedImageView>& madeFloatIcon() const { return floatIcon_; }

    // ------------------------------------------------ state
    const std::shared_ptr<JQTableView>& tableView() const { return tableView_; }
    const std::vector<QVHomePageRowModelPtr>& staticData() const { return staticData_; }
    const std::shared_ptr<QVHomePageResourceModel>& model() const { return model_; }
    const std::shared_ptr<QVHomeBar>& bar() const { return bar_; }
    const std::shared_ptr<QVHomePopModel>& popModel() const { return popModel_; }

    // The cell class that shows a row type ("" for none).
    static std::string cellClassName(uint64_t cellType);
    // The row's height at the main screen's width.
    static CGFloat heightForRow(const QVHomePageRowModelPtr& row);

    // ------------------------------------------------ table
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

private:
    void setupNavigationItems();
    void initSubviews();
    void askPushReminder();
    void recordPictureExposure(const QVHomePageRowModelPtr& row);

    std::shared_ptr<JQTableView> tableView_;
    std::vector<QVHomePageRowModelPtr> staticData_;
    std::shared_ptr<QVHomePageResourceModel> model_;
    std::shared_ptr<QVHomeBar> bar_;
    std::shared_ptr<JQAnimatedImageView> floatIcon_;
    std::shared_ptr<QVHomePopModel> popModel_;
    std::shared_ptr<NSObject> observerToken_;
};
