// A delegate of the crash guard that keeps every report, installed for the
// length of a test.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OVZuzadavu/OVZuzadavu.h"

struct GuardRecorder : OVZuzadavuDelegate {
    std::vector<std::shared_ptr<OVZuzadavuCrash>> crashes;
    std::function<void()> onReport;
    void zuzadavuDidCatchCrash(const std::shared_ptr<OVZuzadavuCrash>& crash) override {
        crashes.push_back(crash);
        if (onReport) onReport();
    }
};

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        OVZuzadavu::sharedInstance()->setDisableOptions(0);
        OVZuzadavu::sharedInstance()->setAllProtect(true);
        OVZuzadavu::sharedInstance()->setDelegate(recorder);
    }
    void TearDown() override {
        OVZuzadavu::sharedInstance()->setDelegate(nullptr);
        OVZuzadavu::sharedInstance()->setDisableOptions(0);
        OVZuzadavu::sharedInstance()->setAllProtect(true);
    }
    // The last line of the one report made so far.
    std::string onlyDetail() const {
        EXPECT_EQ(recorder->crashes.size(), 1u);
        if (recorder->crashes.empty()) return {};
        const std::string& reason = recorder->crashes.back()->reason();
        return reason.substr(reason.rfind("\n ") + 2);
    }
    std::shared_ptr<GuardRecorder> recorder = std::make_shared<GuardRecorder>();
};
