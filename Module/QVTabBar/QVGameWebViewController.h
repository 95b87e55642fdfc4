// The game web tab ("小岫运"): a fixed H5 page of the brand shown full screen
// above the tab bar, reloaded when the tab comes back after a failed load
// (at most once a second).
#pragma once

#include <memory>
#include <string>

#include "QVWebViewController/QVWebViewController.h"

class QVGameWebViewController : public QVWebViewController {
    OBJC_CLASS(QVGameWebViewController, QVWebViewController)
public:
    static constexpr const char* kURLPath = "zuderezado://tabgame";
    static constexpr const char* kPagePath = "/gux/game/main?appConfig=2_1_2";
    static constexpr const char* kTitle = "小岫运";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    QVGameWebViewController() = default;

    // The tab always hides the navigation bar and its back button, whatever
    // the address says.
    std::shared_ptr<QVWebConfig> configFromUrl(const std::string& url) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    bool needReload() const { return needReload_; }
    double systemUpTime() const { return systemUpTime_; }

private:
    bool needReload_ = false;
    double systemUpTime_ = 0;
};
