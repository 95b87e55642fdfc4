// The store web tab ("发现"): a fixed H5 page of the brand shown full screen
// above the tab bar, reloaded when the tab comes back after a failed load
// (at most once a second).
#pragma once

#include <memory>
#include <string>

#include "QVWebViewController/QVWebViewController.h"

class QVStoreViewController : public QVWebViewController {
    OBJC_CLASS(QVStoreViewController, QVWebViewController)
public:
    static constexpr const char* kURLPath = "zuderezado://tabstore";
    static constexpr const char* kPagePath = "/qv/culture/detail?appConfig=1_1_2";
    static constexpr const char* kTitle = "发现";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    QVStoreViewController() = default;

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
