// What the crash kit's tests share: a fresh app container on the manual
// clock, with the kit's records cleared before and after each test, and a
// reader of the kit's JSON-lines files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"

inline std::vector<nlohmann::json> KVReadJSONLines(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

class KVBuglyContainerTest : public ::testing::Test {
protected:
    explicit KVBuglyContainerTest(std::function<void()> reset) : reset_(std::move(reset)) {}

    void SetUp() override {
        char pattern[] = "/tmp/bugly-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        container_ = pattern;
        KVAppContainer::setRoot(container_);
        KVClock::useManualClock(1700000000.0);
        reset_();
    }
    void TearDown() override {
        reset_();
        KVClock::useRealClock();
        NSFileManager::defaultManager()->removeItemAtPath(container_);
    }

    std::string container_;

private:
    std::function<void()> reset_;
};
