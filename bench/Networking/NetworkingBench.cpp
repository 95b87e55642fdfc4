// What the base-request pipeline costs on top of the HTTP exchange itself.
//
// Every case fetches the same JSON envelope (about 1 KB) from the local
// server over HTTPS on loopback, one request after the other, trusting only
// the server's test certificate. The local server closes each connection
// after its answer, so every request makes a new TCP and TLS connection; the
// cases differ only in whether that TLS connection resumes an earlier session.
//   BareCurl          one reused libcurl handle, GET, body kept as bytes; the
//                     handle resumes its TLS session on each new connection
//   BareCurlFreshTLS  the same without TLS session resumption (full handshake)
//   URLSession        the URL-loading layer alone: a pinned session per
//                     request, its completion handed to the main thread; the
//                     engine resumes TLS sessions made under the same pins, so
//                     this compares like with like against BareCurl
//   Pipeline          a request subclass: base headers, request id, pinning,
//                     JSON parsing, envelope and data-model mapping on the
//                     processing queue, callback on the main thread (the
//                     benchmark thread runs the main run loop); same
//                     connection conditions as URLSession
// Counters: items_per_second (requests per second) and p50_us (median
// latency of one request in microseconds).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "Dispatch/Dispatch.h"
#include "LocalServer/KVLocalServer.h"
#include "certs/KVTestCertificates.h"
#include "Foundation/NSBundle.h"
#include "Net/NSOperationQueue.h"
#include "Foundation/NSPathUtilities.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVNetworking/QVNetConfig.h"
#include "Net/Net.h"

namespace {

constexpr const char* kPath = "/xhr/front/bench/goods";

struct Goods {
    struct Item {
        int id = 0;
        std::string name;
        double price = 0;
    };
    std::vector<Item> items;
    int total = 0;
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

class GoodsRequest : public QVBaseRequest {
    OBJC_CLASS(GoodsRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<Goods>(); }
};

// One local server and app environment for the whole program.
class Bench {
public:
    static Bench& shared() {
        static Bench bench;
        return bench;
    }
    std::string url() const { return server_.baseURL(KVServerHost::API) + kPath; }

private:
    Bench() {
        char folder[] = "/tmp/kv-net-bench-XXXXXX";
        root_ = ::mkdtemp(folder);
        ::setenv("KV_KEYCHAIN", (root_ + "/keychain.json").c_str(), 1);
        KVAppContainer::setRoot(root_ + "/container");
        const std::string bundle = root_ + "/korvane-mall.bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy_file(KVTestServerCertificateDER, bundle + "/QV.cer");
        NSBundle::setMainBundlePath(bundle);

        nlohmann::json items = nlohmann::json::array();
        for (int i = 0; i < 20; ++i) {
            items.push_back({{"id", i}, {"name", "商品 " + std::to_string(i)}, {"price", 19.9 + i}});
        }
        const nlohmann::json data = {{"items", items}, {"total", 20}};
        server_.route(KVServerHost::API, "GET", kPath,
                      [data](const KVServerRequest&) { return KVServerResponse::envelope(data); });
        if (!server_.start()) throw std::runtime_error("local server did not start");
        QVNetConfig::setHosts({server_.baseURL(KVServerHost::API), server_.baseURL(KVServerHost::H5),
                               server_.baseURL(KVServerHost::CDN), server_.baseURL(KVServerHost::Tracking)});
    }
    ~Bench() {
        server_.stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string root_;
    KVLocalServer server_;
};

constexpr const char* kResumed = "new connection per request, TLS session resumed";

void reportLatencies(benchmark::State& state, std::vector<double>& microseconds) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    if (microseconds.empty()) return;
    std::nth_element(microseconds.begin(), microseconds.begin() + microseconds.size() / 2, microseconds.end());
    state.counters["p50_us"] = microseconds[microseconds.size() / 2];
}

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BareCurl(benchmark::State& state, bool resumeTLSSessions) {
    Bench& bench = Bench::shared();
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, resumeTLSSessions ? 1L : 0L);
    std::string body;
    const std::string url = bench.url();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, KVTestServerCertificatePEM);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    std::vector<double> latencies;
    for (auto _ : state) {
        body.clear();
        const auto start = std::chrono::steady_clock::now();
        const CURLcode code = curl_easy_perform(curl);
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (code != CURLE_OK || body.empty()) {
            state.SkipWithError(curl_easy_strerror(code));
            break;
        }
        benchmark::DoNotOptimize(body.data());
    }
    curl_easy_cleanup(curl);
    state.SetLabel(resumeTLSSessions ? kResumed : "new connection per request, full TLS handshake");
    reportLatencies(state, latencies);
}

// Times requests whose outcome arrives on the main run loop: `start` sends
// one and hands its completion whether the answer was what the bench asked for.
void timeMainLoopRequests(benchmark::State& state, const std::function<void(std::function<void(bool)>)>& start) {
    std::vector<double> latencies;
    for (auto _ : state) {
        bool done = false;
        bool ok = false;
        const auto begin = std::chrono::steady_clock::now();
        start([&](bool received) {
            ok = received;
            done = true;
        });
        RunLoop::main().runUntil([&] { return done; }, 10);
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        latencies.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
        if (!ok) {
            state.SkipWithError("request failed");
            break;
        }
    }
    RunLoop::main().runUntilIdle(5);
    state.SetLabel(kResumed);
    reportLatencies(state, latencies);
}

void URLSession(benchmark::State& state) {
    Bench& bench = Bench::shared();
    std::ifstream in(KVTestServerCertificateDER, std::ios::binary);
    const NSData der{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    configuration->setPinnedCertificates(std::vector<NSData>{der});
    auto queue = std::make_shared<NSOperationQueue>(dispatch_queue_create("bench", DISPATCH_QUEUE_CONCURRENT));
    const NSURLRequest request(NSURL::URLWithString(bench.url()));
    timeMainLoopRequests(state, [&](std::function<void(bool)> finish) {
        auto session = NSURLSession::sessionWithConfiguration(configuration, nullptr, queue);
        auto task = session->dataTaskWithRequest(
            request, [finish](const std::optional<NSData>& data, const auto&, const NSErrorPtr& error) {
                const bool received = !error && data && !data->empty();
                dispatch_async(dispatch_get_main_queue(), [finish, received] { finish(received); });
            });
        task->resume();
        session->finishTasksAndInvalidate();
    });
}

void Pipeline(benchmark::State& state) {
    Bench::shared();
    timeMainLoopRequests(state, [](std::function<void(bool)> finish) {
        auto request = std::make_shared<GoodsRequest>();
        request->startWithSuccess(
            [finish](const auto&, const auto&, const std::any& data) {
                auto goods = QVDataObject<Goods>(data);
                finish(goods && goods->items.size() == 20);
            },
            [finish](const auto&, const NSErrorPtr&) { finish(false); });
    });
}

}  // namespace

OBJC_REGISTER(GoodsRequest);

BENCHMARK_CAPTURE(BareCurl, , true)->Name("BareCurl")->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(BareCurl, FreshTLS, false)
    ->Name("BareCurlFreshTLS")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(URLSession)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(Pipeline)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
