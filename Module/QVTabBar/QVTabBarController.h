// The app's main screen once a member is logged in: a tab bar controller
// with five tabs whose system bar items are replaced by a segment bar. Tabs
// refuse to change while nobody is logged in (the login screen opens
// instead); tab changes are recorded for statistics; a bubble over the mine
// tab asks for the real-name check; the first appearance lets the push
// service open a held notification ("kShouldProcessPushNotification").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LWUI/Segments/LWSegmentsView.h"
#include "QVTabBar/QVTabBarItemConfig.h"
#include "QVTabBar/QVUnRealNameGuideView.h"
#include "UIKit/UIKit.h"

inline const std::string kShouldProcessPushNotification = "kShouldProcessPushNotification";
inline const std::string kQVLoginRouteURL = "zuderezado://login";

class QVTabBarController : public UITabBarController,
                           public LWSegmentsViewDelegate,
                           public LWSegmentsViewDatasource {
    OBJC_CLASS(QVTabBarController, UITabBarController)
public:
    QVTabBarController();
    // Made and built (template, bar, tab roots). A controller made by class
    // name is built when its view loads.
    static std::shared_ptr<QVTabBarController> create();
    // loadTabbarItemConfig, loadTabbar, loadViewControllers (once).
    void init();

    // The five template dictionaries ("title", "iconName", "selectedIconName").
    static nlohmann::json theTemplate();
    // The tab roots' class names and route URLs, in tab order.
    static const std::vector<std::string>& tabRootClassNames();
    static const std::vector<std::string>& tabRootURLs();

    void loadTabbarItemConfig();
    void loadTabbar();
    void loadSegmentsView();
    void loadViewControllers();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void arch2mine();

    // Moves the bar without asking or telling its delegate, records the tab
    // statistics, then selects.
    void setSelectedIndex(size_t index) override;
    // Moves the bar only.
    void setSelectedViewController(const std::shared_ptr<UIViewController>& controller) override;
    void clearUITabbarItem();
    void didCustomSelectIndex(size_t index);
    void selectStatisticsIndex(size_t index);

    const std::shared_ptr<LWSegmentsView>& segmentsTabbar() const { return segmentsTabbar_; }
    const std::shared_ptr<UIView>& seperateView() const { return seperateView_; }
    const std::shared_ptr<QVUnRealNameGuideView>& guideView();
    const std::vector<std::shared_ptr<QVTabBarItemConfig>>& itemConfigs() const { return itemConfigs_; }
    bool isDidAppear() const { return isDidAppear_; }

    // Segment bar data source and delegate.
    size_t numberOfCellsInSegementsView(LWSegmentsView* segmentsView) override;
    std::shared_ptr<LWSegmentsCellView> segmentsViewCellForIndex(LWSegmentsView* segmentsView, size_t index) override;
    CGSize segmentsViewCellSizeForIndex(LWSegmentsView* segmentsView, size_t index) override;
    bool segmentsViewShouldSelectedAtIndex(LWSegmentsView* segmentsView, size_t index) override;
    void segmentsViewDidSelectedAtIndex(LWSegmentsView* segmentsView, size_t index) override;

    static constexpr CGFloat kBarHeight = 49;

private:
    std::shared_ptr<UIViewController> makeTabRoot(size_t index) const;
    std::shared_ptr<LWSegmentsView> segmentsTabbar_;
    std::shared_ptr<UIView> seperateView_;
    std::shared_ptr<QVUnRealNameGuideView> guideView_;
    std::vector<std::shared_ptr<QVTabBarItemConfig>> itemConfigs_;
    bool isDidAppear_ = false;
    bool built_ = false;
};

// What stands in a tab whose root screen is not part of the program: an
// empty base screen that still answers its tab's route URL.
std::string QVTabRootPlaceholderURL(const std::shared_ptr<UIViewController>& controller);
