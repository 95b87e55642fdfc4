// Shared fixture of the feedback tests: a host view in a key window, the
// manual clock, and a network that is reachable unless a test says not.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Net/KVReachability.h"
#include "UIKit/KVTestDriver.h"
#include "LWUI/Toast/LWToastSetting.h"
#include "QVNetworking/QVNetConfig.h"
#include "UIKit/UIKit.h"

namespace feedback_test {

// Looks at direct subviews only and keeps their order. The dynamic cast also accepts classes
// derived from T; with no match the result is empty.
template <class T>
std::vector<std::shared_ptr<T>> subviewsOf(const UIView& view) {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& sub : view.subviews())
        if (auto t = std::dynamic_pointer_cast<T>(sub)) out.push_back(t);
    return out;
}

// Matches by identity among direct subviews; a view nested deeper gives false.
inline bool contains(const UIView& host, const std::shared_ptr<UIView>& view) {
    for (const auto& sub : host.subviews())
        if (sub == view) return true;
    return false;
}

class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        QVNetConfig::startMonitoringReachability();
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        host = std::make_shared<UIView>(CGRectMake(0, 0, 375, 600));
        host->setBackgroundColor(UIColor::whiteColor());
        window->addSubview(host);
        driver.runUntilIdle();
    }
    // Reachability and the toast setting are shared objects, so both are put back for the next
    // test. The host goes before the reset, while the window is held until the clock has settled.
    void TearDown() override {
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        LWToastSetting::shareLWToastSetting()->loadSetting();
        host.reset();
        KVTestDriver::resetUIState();
        driver.settle(30);
        window.reset();
    }

    std::shared_ptr<UIWindow> window;
    // Sits at the window's origin, so a point in the host is the same point in the window and can
    // be tapped as is.
    std::shared_ptr<UIView> host;
    KVTestDriver driver;
};

}  // namespace feedback_test
