// Shared by the request framework's tests: a fresh app container with the
// response cache set up in it, and a minimal operation for the policies.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSPathUtilities.h"
#include "LWNetworking/Cache/LWCacheDBHelper.h"
#include "LWNetworking/Cache/LWCacheManager.h"
#include "LWNetworking/Cache/LWCachePolicy.h"
#include "LWNetworking/Core/LWHTTPModel.h"
#include "support/ChildProcess.h"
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

// Another app process over the same container (tests/LWNetworking/CacheProcessChild.cpp),
// started at once; finish() waits for it and answers what it printed.
class CacheChild {
public:
    CacheChild(const std::string& container, double now, const std::string& mode, const std::string& argument) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        kvtest::ChildStreams streams;
        streams.stdoutFd = fds[1];
        streams.closeInChild = fds[0];
        pid_ = kvtest::spawnProcess({LW_CACHE_CHILD, container, std::to_string(now), mode, argument}, {}, streams);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~CacheChild() { finish(); }
    bool started() const { return pid_ > 0; }
    // Its exit status (-1 when it did not end normally) and its output.
    std::pair<int, std::string> finish() {
        std::string output;
        if (out_ >= 0) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(out_, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
            ::close(out_);
            out_ = -1;
        }
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            pid_ = 0;
            return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
        }
        return {-1, output};
    }

private:
    pid_t pid_ = 0;
    int out_ = -1;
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
    void cacheRevalidatedResponse(const std::shared_ptr<NSCachedURLResponse>& cached) override {
        revalidated = cached;
    }

    LWURLRequest request;
    std::shared_ptr<NSCachedURLResponse> revalidated;  // what a 304 handed over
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
