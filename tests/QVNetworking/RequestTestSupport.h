// Shared set-up of the request pipeline tests: an app container, a keychain
// file and a main bundle carrying the local server's certificate as
// "QV.cer", the local server with the configured hosts pointing at it, and
// helpers that run a request to its end.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Dispatch/Dispatch.h"
#include "LocalServer/KVLocalServer.h"
#include "certs/KVTestCertificates.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "Net/Net.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVNetworking/QVNetConfig.h"
#include "support/TestSupport.h"

namespace reqtest {

inline NSData readData(const std::string& path) {
    std::string bytes = kvtest::readFile(path);
    return NSData(bytes.begin(), bytes.end());
}


// What the callbacks of one start received.
struct Result {
    int successes = 0;
    int failures = 0;
    bool allOnMain = true;
    std::shared_ptr<NSURLSessionDataTask> task;
    std::shared_ptr<QVNetBaseModel> envelope;
    std::any data;
    NSErrorPtr error;

    int calls() const { return successes + failures; }
    std::string errorDomain() const { return error ? error->domain : std::string("<no error>"); }
    long errorCode() const { return error ? error->code : -1; }
};
using ResultPtr = std::shared_ptr<Result>;

inline QVRequestSuccessBlock successInto(const ResultPtr& result) {
    return [result](const std::shared_ptr<NSURLSessionDataTask>& task, const std::shared_ptr<QVNetBaseModel>& envelope,
                    const std::any& data) {
        ++result->successes;
        result->allOnMain = result->allOnMain && KVIsMainThread();
        result->task = task;
        result->envelope = envelope;
        result->data = data;
    };
}

inline QVRequestFailureBlock failureInto(const ResultPtr& result) {
    return [result](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
        ++result->failures;
        result->allOnMain = result->allOnMain && KVIsMainThread();
        result->task = task;
        result->error = error;
    };
}

// Waits (running the main loop) until the result has its callback, then
// lets the loop go idle so that a second callback would show.
inline void await(const ResultPtr& result, double seconds = 15) {
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return result->calls() > 0; }, seconds)) << "no callback";
    RunLoop::main().runUntilIdle(5);
}

inline ResultPtr run(const std::shared_ptr<QVBaseRequest>& request) {
    auto result = std::make_shared<Result>();
    request->startWithSuccess(successInto(result), failureInto(result));
    await(result);
    EXPECT_EQ(result->calls(), 1);
    EXPECT_TRUE(result->allOnMain);
    return result;
}

// The environment of one test program: created once, before any request.
class Environment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

    KVLocalServer& server() { return *server_; }
    const std::string& bundlePath() const { return bundle_; }

private:
    Environment() {
        root_ = std::make_unique<kvtest::TempDir>("kv-request");
        // The keychain and the bundle before anything reads them.
        ::setenv("KV_KEYCHAIN", (root_->path() / "keychain.json").c_str(), 1);
        KVAppContainer::setRoot((root_->path() / "container").string());
        bundle_ = (root_->path() / "korvane-mall.bundle").string();
        kvtest::writeFile(std::filesystem::path(bundle_) / "Info.json",
                          R"({"CFBundleShortVersionString": "3.2.1", "CFBundleIdentifier": "com.korvane.mall.tests"})");
        kvtest::writeFile(std::filesystem::path(bundle_) / "QV.cer", kvtest::readFile(KVTestServerCertificateDER));
        NSBundle::setMainBundlePath(bundle_);

        server_ = std::make_unique<KVLocalServer>();
        if (!server_->start()) throw std::runtime_error("local server did not start");
        QVNetConfig::setHosts({server_->baseURL(KVServerHost::API), server_->baseURL(KVServerHost::H5),
                               server_->baseURL(KVServerHost::CDN), server_->baseURL(KVServerHost::Tracking),
                               server_->timeHost()});
    }

    std::unique_ptr<kvtest::TempDir> root_;
    std::string bundle_;
    std::unique_ptr<KVLocalServer> server_;
};

}  // namespace reqtest
