// Shared pieces of the UIKit tests: a fixture with the manual clock and a
// clean UI, controllers that record their lifecycle, and an action target.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"

// Readable failure messages for views.
inline void PrintTo(const UIView& view, std::ostream* os) { *os << view.description(); }

namespace uikit_test {

using Log = std::shared_ptr<std::vector<std::string>>;

inline Log newLog() { return std::make_shared<std::vector<std::string>>(); }

// A controller that writes "<name>.<callback>" for each lifecycle callback.
class RecordingController : public UIViewController {
    OBJC_CLASS(RecordingController, UIViewController)
public:
    RecordingController() = default;
    RecordingController(std::string name, Log log) : name_(std::move(name)), log_(std::move(log)) {}
    void viewDidLoad() override { record("viewDidLoad"); }
    void viewWillAppear(bool) override { record("viewWillAppear"); }
    void viewDidAppear(bool) override { record("viewDidAppear"); }
    void viewWillDisappear(bool) override { record("viewWillDisappear"); }
    void viewDidDisappear(bool) override { record("viewDidDisappear"); }
    const std::string& name() const { return name_; }

private:
    void record(const std::string& what) {
        if (log_) log_->push_back(name_ + "." + what);
    }
    std::string name_;
    Log log_;
};

// Counts the action messages it gets, and keeps the last sender.
class ActionTarget : public NSObject {
    OBJC_CLASS(ActionTarget, NSObject)
public:
    std::vector<std::string> received;
    id lastSender;
    std::shared_ptr<UIEvent> lastEvent;
};

class UIKitTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle(30);
        KVDeviceProfile::resetCurrent();
    }

    // A key window of the default phone showing `root`.
    std::shared_ptr<UIWindow> show(const std::shared_ptr<UIViewController>& root) {
        window = std::make_shared<UIWindow>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.runUntilIdle();
        return window;
    }

    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

}  // namespace uikit_test
