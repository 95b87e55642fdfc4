// Object managers against the local server for the request framework's
// tests: the server with its cache endpoints, a manager trusting its test
// certificate, and the outcome of one object request.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "CacheTestSupport.h"
#include "certs/KVTestCertificates.h"
#include "LWNetworking/Network/PXObjectManager.h"
#include "LocalServer/KVLocalServer.h"
#include "LocalServer/KVRequestCacheServer.h"

namespace lwtest {

// The trust the tests' managers and operations give the local server.
inline std::shared_ptr<const LWSecurityPolicy> localServerPolicy() {
    return std::make_shared<LWSecurityPolicy>(
        LWSecurityPolicy{std::vector<NSData>{bytes(kvtest::readFile(KVTestServerCertificateDER))}});
}

inline std::shared_ptr<PXObjectManager> pinnedManager(
    const KVLocalServer& server, PXRequestProviderParameterEncoding encoding = PXRequestProviderFormURLParameterEncoding) {
    auto provider =
        PXRequestProvider::requestProviderWithBaseURL(NSURL::URLWithString(server.baseURL(KVServerHost::API)));
    provider->parameterEncoding = encoding;
    provider->securityPolicy = localServerPolicy();
    return PXObjectManager::create(provider);
}

// A configuration delegate that hands every built request to a block (the
// manager holds it weakly: the test keeps it).
struct BlockConfigDelegate : PXRequestProviderConfigDelegate {
    std::function<LWURLRequestPtr(const LWURLRequestPtr&)> block;
    LWURLRequestPtr customRequest(const LWURLRequestPtr& request) override {
        return block ? block(request) : nullptr;
    }
};

struct MappedOutcome {
    bool done = false;
    PXObjectRequestOperationPtr operation;
    std::optional<PXMappingResult> result;
    NSErrorPtr error;
};

// Callbacks that fill the outcome.
inline std::pair<PXObjectRequestOperation::Success, PXObjectRequestOperation::Failure> outcomeCallbacks(
    MappedOutcome& outcome) {
    return {[&outcome](const PXObjectRequestOperationPtr& op, const PXMappingResult& result) {
                outcome.operation = op;
                outcome.result = result;
                outcome.done = true;
            },
            [&outcome](const PXObjectRequestOperationPtr& op, const NSErrorPtr& error) {
                outcome.operation = op;
                outcome.error = error;
                outcome.done = true;
            }};
}

// A fresh container, the local server with the cache endpoints, and a
// manager (the shared one) against it.
class ServedManagerTest : public CacheContainer {
protected:
    void SetUp() override {
        CacheContainer::SetUp();
        ASSERT_TRUE(server.start());
        KVRequestCache::install(server);
        manager_ = pinnedManager(server);
    }
    void TearDown() override {
        PXObjectManager::setSharedManager(nullptr);
        server.stop();
        CacheContainer::TearDown();
    }
    void wait(MappedOutcome& outcome) { EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome.done; })); }
    int hits(const std::string& path) const { return KVRequestCache::requestCount(server, path); }

    KVLocalServer server;
    std::shared_ptr<PXObjectManager> manager_;
};

}  // namespace lwtest
