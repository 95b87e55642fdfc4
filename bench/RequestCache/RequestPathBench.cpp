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
//
// ManagerOverPipeline: the same GET (a JSON envelope of 20 goods, about 1 KB,
// from one local server route over HTTPS on loopback, pinned, mapped to a
// model, answered on the main run loop) sent through the object manager
// (measured) and through the app's base request of the main pipeline
// (reference), one after the other in alternating slices.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "Dispatch/RunLoop.h"
#include "Foundation/NSPathUtilities.h"
#include "LWNetworking/Network/LWBaseRequest.h"
#include "LWNetworking/Network/PXObjectManager.h"
#include "LocalServer/KVLocalServer.h"
#include "LocalServer/KVRequestCacheServer.h"
#include "Foundation/NSBundle.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVNetworking/QVNetConfig.h"
#include "certs/KVTestCertificates.h"
#include "../Networking/BenchGoods.h"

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

// The goods list both pipelines fetch, in the envelope the app's servers use.
using kvbench::Goods;
using kvbench::kGoodsCount;
using kvbench::kGoodsPath;

struct GoodsItem : LWHTTPModel {
    int64_t id = 0;
    std::optional<std::string> name;
    double price = 0;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("id", &GoodsItem::id)
                                                   .field("name", &GoodsItem::name)
                                                   .field("price", &GoodsItem::price);
        return table;
    }
};

struct GoodsModel : LWHTTPModel {
    std::vector<std::shared_ptr<GoodsItem>> items;
    int64_t total = 0;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table =
            LWModelFieldTable().field("items", &GoodsModel::items).field("total", &GoodsModel::total);
        return table;
    }
};

using PipelineGoodsRequest = kvbench::GoodsRequest;

// Manager requests carry the same mock answer as the description's.
struct MockAnswers : PXRequestProviderConfigDelegate {
    LWURLRequestPtr customRequest(const LWURLRequestPtr& r) override {
        r->lw_mockResponseString = R"({"path":"/lw/cache/item","version":1})";
        return r;
    }
};

class Bench {
public:
    static Bench& shared() {
        static Bench* bench = new Bench();
        return *bench;
    }
    std::shared_ptr<PXObjectManager> manager;
    std::shared_ptr<MockAnswers> mockAnswers = std::make_shared<MockAnswers>();

    // Starts one request with callbacks that note its end, and waits for it;
    // an answer the check refuses counts as a failure.
    template <class Start>
    void waitFor(Start&& start, const std::function<bool(const PXMappingResult&)>& check = nullptr) {
        bool done = false;
        start([&](const PXObjectRequestOperationPtr&, const PXMappingResult& r) {
            benchmark::DoNotOptimize(r.array.size());
            if (check && !check(r)) failures++;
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
        manager->configDelegate.reset();
        if (on) {
            LWBaseRequest::enableMockTestInManager(manager);
            manager->configDelegate = mockAnswers;
        } else {
            LWBaseRequest::disableMockTestInManager(manager);
            manager->unregisterRequestOperationClass("LWHTTPRequestOperation");
        }
    }
    // The goods list through the object manager, mapped at "data".
    void goodsViaManager() {
        waitFor([&](auto success, auto failure) { manager->getObjectsAtPath(kGoodsPath, nullptr, success, failure); },
                [](const PXMappingResult& r) {
                    auto goods = r.firstObject<GoodsModel>();
                    return goods && goods->items.size() == kGoodsCount;
                });
    }
    // The same list through the main pipeline's base request.
    void goodsViaPipeline() {
        bool done = false;
        auto request = std::make_shared<PipelineGoodsRequest>();
        request->startWithSuccess(
            [&](const auto&, const auto&, const std::any& data) {
                auto goods = QVDataObject<Goods>(data);
                if (!goods || goods->items.size() != kGoodsCount) failures++;
                done = true;
            },
            [&](const auto&, const NSErrorPtr&) {
                failures++;
                done = true;
            });
        RunLoop::main().runUntil([&] { return done; }, 10);
    }
    int failures = 0;
    bool mock = false;

private:
    Bench() {
        char folder[] = "/tmp/kv-reqpath-bench-XXXXXX";
        root_ = ::mkdtemp(folder);
        ::setenv("KV_KEYCHAIN", (root_ + "/keychain.json").c_str(), 1);
        KVAppContainer::setRoot(root_ + "/container");
        // The main pipeline pins the certificate its bundle carries.
        const std::string bundle = root_ + "/korvane-mall.bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy_file(KVTestServerCertificateDER, bundle + "/QV.cer");
        NSBundle::setMainBundlePath(bundle);
        KVRequestCache::install(server_);
        const nlohmann::json goods = kvbench::goodsData();
        server_.route(KVServerHost::API, "GET", kGoodsPath,
                      [goods](const KVServerRequest&) { return KVServerResponse::envelope(goods); });
        if (!server_.start()) throw std::runtime_error("local server did not start");
        std::ifstream in(KVTestServerCertificateDER, std::ios::binary);
        NSData der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        manager = PXObjectManager::create(
            PXRequestProvider::requestProviderWithBaseURL(NSURL::URLWithString(server_.baseURL(KVServerHost::API))));
        manager->requestProvider()->securityPolicy =
            std::make_shared<LWSecurityPolicy>(LWSecurityPolicy{std::vector<NSData>{der}});
        auto itemDescriptor = PXResponseDescriptor::forModel<Answer>();
        itemDescriptor.pathPrefix = KVRequestCache::kItemPath;
        manager->addResponseDescriptor(itemDescriptor);
        auto goodsDescriptor = PXResponseDescriptor::forModel<GoodsModel>("data");
        goodsDescriptor.pathPrefix = kGoodsPath;
        manager->addResponseDescriptor(goodsDescriptor);
        QVNetConfig::setHosts({server_.baseURL(KVServerHost::API), server_.baseURL(KVServerHost::H5),
                               server_.baseURL(KVServerHost::CDN), server_.baseURL(KVServerHost::Tracking)});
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

// Alternating slices of the reference and the measured path, after one
// warm-up request of each (connections, sessions and TLS).
template <class Reference, class Measured>
void compareSlices(benchmark::State& state, Reference reference, Measured measured) {
    Bench& bench = Bench::shared();
    reference();
    measured();
    bench.failures = 0;
    double referenceSeconds = 0, measuredSeconds = 0;
    int64_t count = 0;
    for (auto _ : state) {
        referenceSeconds += secondsFor(reference);
        measuredSeconds += secondsFor(measured);
        count += kSlice;
    }
    if (bench.failures) state.SkipWithError("requests failed");
    state.counters["ref_per_s"] = count / referenceSeconds;
    state.counters["per_s"] = count / measuredSeconds;
    state.counters["x_ref"] = measuredSeconds / referenceSeconds;
}

void compare(benchmark::State& state, bool mock) {
    Bench& bench = Bench::shared();
    bench.useMock(mock);
    compareSlices(state, [&] { bench.viaManager(); }, [&] { bench.viaRequest(); });
}

void BM_RequestOverManagerLoopback(benchmark::State& state) { compare(state, false); }
BENCHMARK(BM_RequestOverManagerLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_RequestOverManagerMock(benchmark::State& state) { compare(state, true); }
BENCHMARK(BM_RequestOverManagerMock)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The object manager against the main pipeline's base request for the same
// GET (goal: x_ref 1.2 or less). The manager's mock transport is off.
void BM_ManagerOverPipeline(benchmark::State& state) {
    Bench& bench = Bench::shared();
    bench.useMock(false);
    compareSlices(state, [&] { bench.goodsViaPipeline(); }, [&] { bench.goodsViaManager(); });
}
BENCHMARK(BM_ManagerOverPipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

OBJC_REGISTER(kvbench::GoodsRequest);
