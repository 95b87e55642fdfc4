// The game web tab ("小岫运"), over the tabs' shared web page.
#pragma once

#include <memory>
#include <string>

#include "QVTabBar/QVTabWebPageController.h"

// Supplies what sets this tab apart, its route URL, page path and title, and leaves the rest to
// the base class, which gets the path and title through the two protected overrides. The URL is
// written a second time in kTabRoots of QVTabBarController.cpp, so both must change together.
class QVGameWebViewController : public QVTabWebPageController {
    OBJC_CLASS(QVGameWebViewController, QVTabWebPageController)
public:
    static constexpr const char* kURLPath = "zuderezado://tabgame";
    static constexpr const char* kPagePath = "/gux/game/main?appConfig=2_1_2";
    static constexpr const char* kTitle = "小岫运";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    QVGameWebViewController() = default;

protected:
    std::string tabPagePath() const override { return kPagePath; }
    std::string tabTitle() const override { return kTitle; }
};
