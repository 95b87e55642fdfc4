// Shared by the request framework's tests: a fresh app container with the
// response cache set up in it, and a minimal operation for the policies.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSPathUtilities.h"
#include "LWNetworking/Cache/LWCacheDBHelper.h"
#include "LWNetworking/Cache/LWCacheManager.h"
#include "LWNetworking/Cache/LWCachePolicy.h"
#include "LWNetworking/Core/LWHTTPModel.h"
#include "support/TestSupport.h"

namespace lwtest {

inline constexpr double kStartTime = 1'700'000'000;

class CacheContainer : public ::testing::Test {
protected:
    void SetUp() override {
        KVAppContainer::setRoot(container_.str());
        KVClock::useManualClock(kStartTime);
        relaunch();
    }
    void TearDown() override {
        if (manager) manager->waitForPendingWrites();
        RunLoop::main().runUntilIdle(10);
        LWCacheManager::setSharedManager(nullptr);
        manager.reset();
        KVClock::useRealClock();
    }
    // A new manager over the same file, as after a restart of the app.
    void relaunch() {
        if (manager) manager->waitForPendingWrites();
        manager = LWCacheManager::create();
        LWCacheManager::setSharedManager(manager);
    }
    std::string dbPath() const { return LWCacheDBHelper::sharedInstance().defaultDBFilePath(); }

    kvtest::TempDir container_{"lwnetworking"};
    std::shared_ptr<LWCacheManager> manager;
};

inline std::shared_ptr<NSHTTPURLResponse> httpResponse(const std::string& url, long status,
                                                       NSHTTPURLResponse::HeaderLines headers = {}) {
    return std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString(url), status, "HTTP/1.1", std::move(headers));
}

inline NSData bytes(const std::string& text) { return NSData(text.begin(), text.end()); }
inline std::string text(const NSData& data) { return std::string(data.begin(), data.end()); }

// The operation as a policy sees it: a request, and an answer once one came.
struct FakeOperation : LWCachePolicyContext {
    explicit FakeOperation(const std::string& url) : request(NSURL::URLWithString(url)) {}
    LWURLRequest& cacheRequest() override { return request; }
    std::shared_ptr<NSHTTPURLResponse> cacheResponse() const override { return response; }
    std::optional<NSData> cacheResponseData() const override { return data; }

    LWURLRequest request;
    std::shared_ptr<NSHTTPURLResponse> response;
    std::optional<NSData> data;
};

// The answer of the local server's request cache endpoints.
struct ItemAnswer : LWHTTPModel {
    std::optional<std::string> path, query;
    int64_t version = 0;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("path", &ItemAnswer::path)
                                                   .field("query", &ItemAnswer::query)
                                                   .field("version", &ItemAnswer::version);
        return table;
    }
};

}  // namespace lwtest
