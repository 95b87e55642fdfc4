// What the store and game web tabs share: a fixed H5 page of the brand shown
// full screen above the tab bar, without a navigation bar, reloaded when the
// tab comes back after a failed load (at most once a second).
#pragma once

#include <memory>
#include <string>

#include "QVWebViewController/QVWebViewController.h"

class QVTabWebPageController : public QVWebViewController {
    OBJC_CLASS(QVTabWebPageController, QVWebViewController)
public:
    // The tab always hides the navigation bar and its back button, whatever
    // the address says.
    std::shared_ptr<QVWebConfig> configFromUrl(const std::string& url) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    bool needReload() const { return needReload_; }
    double systemUpTime() const { return systemUpTime_; }

protected:
    // The page's path on the H5 host and the tab's title.
    virtual std::string tabPagePath() const = 0;
    virtual std::string tabTitle() const = 0;

private:
    bool needReload_ = false;
    double systemUpTime_ = 0;
};
