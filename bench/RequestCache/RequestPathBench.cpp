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
constexpr const char* kGoodsPath = "/xhr/front/bench/goods";
constexpr size_t kGoodsCount = 20;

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

// The main pipeline's side: the same model as plain structs read by the
// pipeline's data mapping.
struct Goods {
    struct Item {
        int64_t id = 0;
        std::string name;
        double price = 0;
    };
    std::vector<Item> items;
    int64_t total = 0;
};
void from_json(const nlohmann::json& j, Goods::Item& item) {
    j.at("id").get_to(item.id);
    j.at("name").get_to(item.name);
    j.at("price").get_to(item.price);
}
void from_json(const nlohmann::json& j, Goods& goods) {
    j.at("items").get_to(goods.items);
    j.at("total").get_to(goods.total);
}

class PipelineGoodsRequest : public QVBaseRequest {
    OBJC_CLASS(PipelineGoodsRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kGoodsPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<Goods>(); }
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
    // The goods list through the object manager, mapped at "data".
    void goodsViaManager() {
        bool done = false;
        manager->getObjectsAtPath(
            kGoodsPath, nullptr,
            [&](const PXObjectRequestOperationPtr&, const PXMappingResult& r) {
                auto goods = r.firstObject<GoodsModel>();
                if (!goods || goods->items.size() != kGoodsCount) failures++;
                done = true;
            },
            [&](const PXObjectRequestOperationPtr&, const NSErrorPtr&) {
                failures++;
                done = true;
            });
        RunLoop::main().runUntil([&] { return done; }, 10);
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
        nlohmann::json items = nlohmann::json::array();
        for (size_t i = 0; i < kGoodsCount; ++i)
            items.push_back({{"id", i}, {"name", "商品 " + std::to_string(i)}, {"price", 19.9 + static_cast<double>(i)}});
        const nlohmann::json goods = {{"items", items}, {"total", kGoodsCount}};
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

// The object manager against the main pipeline's base request for the same
// GET (goal: x_ref 1.2 or less). The manager's mock transport is off.
void BM_ManagerOverPipeline(benchmark::State& state) {
    Bench& bench = Bench::shared();
    bench.useMock(false);
    bench.goodsViaPipeline();  // connections, sessions and TLS warmed
    bench.goodsViaManager();
    bench.failures = 0;
    double reference = 0, measured = 0;
    int64_t count = 0;
    for (auto _ : state) {
        reference += secondsFor([&] { bench.goodsViaPipeline(); });
        measured += secondsFor([&] { bench.goodsViaManager(); });
        count += kSlice;
    }
    if (bench.failures) state.SkipWithError("requests failed");
    state.counters["ref_per_s"] = count / reference;
    state.counters["per_s"] = count / measured;
    state.counters["x_ref"] = measured / reference;
}
BENCHMARK(BM_ManagerOverPipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

OBJC_REGISTER(PipelineGoodsRequest);
