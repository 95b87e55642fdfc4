// What a request description costs over the object manager it is sent
// through: the same GET of the local server's cache item over HTTPS on
// loopback, pinned to the test certificate, one request after the other,
// waited for on the main run loop. Reference: the manager's own
// getObjectsAtPath (request built, operation queued, answer mapped to a model);
// measured: an LWBaseRequest subclass started with that manager (path and
// descriptors from the class, decoration, delegate and callbacks). Slices
// of both alternate so they meet the same load. Reported: ref_per_s,
// per_s and x_ref (request time over manager time; 1.0 is no overhead).
// The same pair through the mock transport (no network) shows the framework
// alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Dispatch/RunLoop.h"
#include "Foundation/NSPathUtilities.h"
#include "LWNetworking/Network/LWBaseRequest.h"
#include "LWNetworking/Network/PXObjectManager.h"
#include "LocalServer/KVLocalServer.h"
#include "LocalServer/KVRequestCacheServer.h"
#include "certs/KVTestCertificates.h"

namespace {

constexpr int kSlice = 32;

struct Answer : LWHTTPModel {
    std::optional<std::string> path;
    int64_t version = 0;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table =
            LWModelFieldTable().field("path", &Answer::path).field("version", &Answer::version);
        return table;
    }
};

struct ItemRequest : LWBaseRequest {
    std::string requestUrl() const override { return KVRequestCache::kItemPath; }
    std::vector<PXResponseDescriptor> responseDescriptors() const override {
        return {PXResponseDescriptor::forModel<Answer>()};
    }
};

class Bench {
public:
    static Bench& shared() {
        static Bench* bench = new Bench();
        return *bench;
    }
    std::shared_ptr<PXObjectManager> manager;

    // Starts one request with callbacks that note its end, and waits for it.
    template <class Start>
    void waitFor(Start&& start) {
        bool done = false;
        start([&](const PXObjectRequestOperationPtr&, const PXMappingResult& r) {
            benchmark::DoNotOptimize(r.array.size());
            done = true;
        },
              [&](const PXObjectRequestOperationPtr&, const NSErrorPtr&) {
                  failures++;
                  done = true;
              });
        RunLoop::main().runUntil([&] { return done; }, 10);
    }
    void viaManager() {
        waitFor([&](auto success, auto failure) {
            manager->getObjectsAtPath(KVRequestCache::kItemPath, nullptr, success, failure);
        });
    }
    void viaRequest() {
        waitFor([&](auto success, auto failure) {
            auto request = std::make_shared<ItemRequest>();
            request->enableMock = mock;
            if (mock) request->mockResponseString = R"({"path":"/lw/cache/item","version":1})";
            request->startWithManager(manager, success, failure);
        });
    }
    void useMock(bool on) {
        mock = on;
        manager->customRequest = nullptr;
        if (on) {
            LWBaseRequest::enableMockTestInManager(manager);
            // Manager requests carry the same mock answer as the description's.
            manager->customRequest = [](const LWURLRequestPtr& r) {
                r->lw_mockResponseString = R"({"path":"/lw/cache/item","version":1})";
                return r;
            };
        } else {
            LWBaseRequest::disableMockTestInManager(manager);
            manager->unregisterHTTPRequestOperationClass("LWHTTPRequestOperation");
        }
    }
    int failures = 0;
    bool mock = false;

private:
    Bench() {
        char folder[] = "/tmp/kv-reqpath-bench-XXXXXX";
        root_ = ::mkdtemp(folder);
        KVAppContainer::setRoot(root_ + "/container");
        KVRequestCache::install(server_);
        if (!server_.start()) throw std::runtime_error("local server did not start");
        std::ifstream in(KVTestServerCertificateDER, std::ios::binary);
        NSData der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        manager = PXObjectManager::create(
            PXRequestProvider::requestProviderWithBaseURL(NSURL::URLWithString(server_.baseURL(KVServerHost::API))));
        manager->requestProvider()->securityPolicy =
            std::make_shared<LWSecurityPolicy>(LWSecurityPolicy{std::vector<NSData>{der}});
        manager->addResponseDescriptor(PXResponseDescriptor::forModel<Answer>());
    }
    std::string root_;
    KVLocalServer server_;
};

template <class F>
double secondsFor(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSlice; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compare(benchmark::State& state, bool mock) {
    Bench& bench = Bench::shared();
    bench.useMock(mock);
    bench.viaManager();  // connections and sessions warmed
    bench.viaRequest();
    bench.failures = 0;
    double reference = 0, measured = 0;
    int64_t count = 0;
    for (auto _ : state) {
        reference += secondsFor([&] { bench.viaManager(); });
        measured += secondsFor([&] { bench.viaRequest(); });
        count += kSlice;
    }
    if (bench.failures) state.SkipWithError("requests failed");
    state.counters["ref_per_s"] = count / reference;
    state.counters["per_s"] = count / measured;
    state.counters["x_ref"] = measured / reference;
}

void BM_RequestOverManagerLoopback(benchmark::State& state) { compare(state, false); }
BENCHMARK(BM_RequestOverManagerLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_RequestOverManagerMock(benchmark::State& state) { compare(state, true); }
BENCHMARK(BM_RequestOverManagerMock)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
