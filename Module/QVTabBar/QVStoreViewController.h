// The store web tab ("发现"), over the tabs' shared web page.
#pragma once

#include <memory>
#include <string>

#include "QVTabBar/QVTabWebPageController.h"

// Gives the shared web page the path and title of the store tab through the two protected
// overrides, and names the route URL under which the tab is reached. That URL also stands in
// kTabRoots of QVTabBarController.cpp, where it has to be changed as well.
class QVStoreViewController : public QVTabWebPageController {
    OBJC_CLASS(QVStoreViewController, QVTabWebPageController)
public:
    static constexpr const char* kURLPath = "zuderezado://tabstore";
    static constexpr const char* kPagePath = "/qv/culture/detail?appConfig=1_1_2";
    static constexpr const char* kTitle = "发现";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    QVStoreViewController() = default;

protected:
    std::string tabPagePath() const override { return kPagePath; }
    std::string tabTitle() const override { return kTitle; }
};
