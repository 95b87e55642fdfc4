// Shared fixture of the URL loading tests: a local server, an app container
// for the disk cache, and a helper that runs one task to its end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "LocalServer/KVLocalServer.h"
#include "certs/KVTestCertificates.h"
#include "Foundation/NSPathUtilities.h"
#include "Net/Net.h"
#include "support/TestSupport.h"

namespace nettest {

inline NSData readData(const std::string& path) {
    std::string bytes = kvtest::readFile(path);
    return NSData(bytes.begin(), bytes.end());
}

inline NSData bytes(const std::string& text) {
    return NSData(text.begin(), text.end());
}
// Absent data and an empty body both come back as an empty string; look at the optional itself to
// tell them apart.
inline std::string text(const std::optional<NSData>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// What a task handed to its completion handler, with the thread and queue the call came on.
// recorder() fills it in and run() returns a copy. status() and the code accessors give 0 where
// the response or error is missing, so a failed request shows up as a failed comparison and not as
// a null dereference.
struct Outcome {
    std::optional<NSData> data;
    std::shared_ptr<NSHTTPURLResponse> response;
    NSErrorPtr error;
    int calls = 0;
    bool onMainThread = false;
    std::string queueLabel;

    long status() const { return response ? response->statusCode() : 0; }
    long errorCode() const { return error ? error->code : 0; }
    // The code of the URL-loading error under this one (0 when none).
    long underlyingCode() const {
        if (!error) return 0;
        auto it = error->userInfo.find(NSUnderlyingErrorKey);
        if (it == error->userInfo.end()) return 0;
        // The pointer form of any_cast gives null when the entry holds another type, where the
        // value form would throw.
        auto* inner = std::any_cast<NSErrorPtr>(&it->second);
        return inner && *inner && (*inner)->domain == NSURLErrorDomain ? (*inner)->code : 0;
    }
    // The error and those under it, for failure messages.
    std::string describe() const {
        std::string text;
        // Walks from the outer error inwards until one has no underlying NSErrorPtr; two levels
        // read as "domain code: text / domain code: text".
        for (NSErrorPtr e = error; e;) {
            text += (text.empty() ? "" : " / ") + e->domain + " " + std::to_string(e->code) + ": " +
                    e->localizedDescription();
            auto it = e->userInfo.find(NSUnderlyingErrorKey);
            auto* inner = it == e->userInfo.end() ? nullptr : std::any_cast<NSErrorPtr>(&it->second);
            e = inner ? *inner : nullptr;
        }
        return text;
    }
    // With exceptions turned off, a body that isn't JSON, or no body at all, parses to a discarded
    // value.
    nlohmann::json json() const { return nlohmann::json::parse(text(data), nullptr, false); }
};

// A completion handler that records into an outcome shared with the test.
inline NSURLSessionCompletionHandler recorder(const std::shared_ptr<Outcome>& out) {
    // Captures the shared_ptr by value, so a callback that comes after the test has stopped
    // waiting still has an outcome to write to.
    return [out](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response,
                 const NSErrorPtr& error) {
        out->data = data;
        // The cast leaves this null for a response that isn't HTTP, as well as for none.
        out->response = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
        out->error = error;
        // Counted, not just flagged, so that a second call is noticed.
        ++out->calls;
        out->onMainThread = KVIsMainThread();
        out->queueLabel = dispatch_current_queue_label();
    };
}

class NetTest : public ::testing::Test {
protected:
    // One container and one server serve the whole suite; the server starts last, with the
    // container root already set.
    static void SetUpTestSuite() {
        container_ = std::make_unique<kvtest::TempDir>("kv-net");
        KVAppContainer::setRoot(container_->str());
        server_ = std::make_unique<KVLocalServer>();
        ASSERT_TRUE(server_->start());
    }
    static void TearDownTestSuite() {
        server_.reset();
        container_.reset();
    }

    // The server and the shared singletons outlive each test, so routes, faults, cookies, cached
    // responses and a changed network status are cleared before the next one.
    void SetUp() override {
        server_->reset();
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        NSHTTPCookieStorage::sharedHTTPCookieStorage()->removeAllCookies();
        NSURLCache::sharedURLCache()->removeAllCachedResponses();
    }

    void TearDown() override {
        // A test may have replaced the clock; after that, callbacks still queued on the main loop
        // get a chance to run before the next test.
        KVClock::useRealClock();
        RunLoop::main().runUntilIdle(5);
    }

    KVLocalServer& server() { return *server_; }

    // The path is appended as it stands, so it brings its own leading slash, as in "/health".
    std::shared_ptr<NSURL> url(KVServerHost host, const std::string& path, bool https = true) {
        return NSURL::URLWithString(server_->baseURL(host, https) + path);
    }

    // A default configuration that trusts the local server's certificate.
    static std::shared_ptr<NSURLSessionConfiguration> pinnedConfiguration() {
        auto config = NSURLSessionConfiguration::defaultSessionConfiguration();
        config->setPinnedCertificates(std::vector<NSData>{readData(KVTestServerCertificateDER)});
        return config;
    }

    // A session whose callbacks come on the main queue.
    static std::shared_ptr<NSURLSession> mainQueueSession(std::shared_ptr<NSURLSessionConfiguration> config = nullptr,
                                                          std::shared_ptr<NSURLSessionDelegate> delegate = nullptr) {
        return NSURLSession::sessionWithConfiguration(config ? config : pinnedConfiguration(), std::move(delegate),
                                                      NSOperationQueue::mainQueue());
    }

    // Runs one data task (or upload task when body is given) to its end.
    static Outcome run(const std::shared_ptr<NSURLSession>& session, const NSURLRequest& request,
                       std::optional<NSData> uploadBody = std::nullopt) {
        auto out = std::make_shared<Outcome>();
        // The cast gives both branches of the conditional a common pointer type.
        std::shared_ptr<NSURLSessionTask> task =
            uploadBody ? std::static_pointer_cast<NSURLSessionTask>(
                             session->uploadTaskWithRequest(request, *uploadBody, recorder(out)))
                       : session->dataTaskWithRequest(request, recorder(out));
        task->resume();
        // Main queue callbacks run inside this loop, so run() belongs on the main thread. ASSERT
        // macros can't be used in a function that returns a value, so after a timeout the outcome
        // is still returned, with calls at 0 if the handler never ran.
        EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
        EXPECT_EQ(out->calls, 1);
        return *out;
    }

    static std::unique_ptr<KVLocalServer> server_;
    static std::unique_ptr<kvtest::TempDir> container_;
};

// Inline, so that several test files can include this header and still share one definition.
inline std::unique_ptr<KVLocalServer> NetTest::server_;
inline std::unique_ptr<kvtest::TempDir> NetTest::container_;

}  // namespace nettest
