// What the URL-loading layer and the base-request pipeline cost on top of the
// HTTP exchange itself, each figure beside bare libcurl doing the same work.
//
// Every case fetches the same JSON envelope (about 1 KB) from the local
// server over HTTPS on loopback, trusting only the server's test certificate
// (pinned in the sessions, the CA file for bare curl). Scenarios:
//   NewConnection  one request after the other, each on a new TCP and TLS
//                  connection ("Connection: close"); TLS sessions resumed
//   KeptAlive      one request after the other on a kept-alive connection
//   InFlight/N     N requests in flight at all times, kept-alive connections
//                  (at most 6 per host, for curl as for the engine)
// Each scenario runs bare libcurl first (Curl*: one reused easy handle, or a
// multi handle for InFlight) and then the URL session (Session*). A session
// case reports req_per_s, curl_req_per_s (its reference from the same run)
// and x_curl (the ratio; 1.0 is as fast as bare curl). Session cases run in
// batches of 64: each request after the first N starts from the completion
// handler of one before it (on the delegate queue), as an app chains calls,
// and the benchmark thread waits for the batch. "NoCache" variants run the session without a URL
// cache; the others keep the default configuration, whose disk cache stores
// every 2xx GET. Pipeline is the app's base request (headers, request id,
// pinning, JSON parsing, envelope and data-model mapping, callback on the
// main run loop), one request after the other.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "LocalServer/KVLocalServer.h"
#include "Net/NSOperationQueue.h"
#include "Net/Net.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVNetworking/QVNetConfig.h"
#include "certs/KVTestCertificates.h"

namespace {

constexpr const char* kPath = "/xhr/front/bench/goods";
constexpr long kMaxConnectionsPerHost = 6;  // the engine's limit, given to the curl multi reference too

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
    const NSData& pinnedDER() const { return der_; }

private:
    static KVLocalServer::Options options() {
        KVLocalServer::Options o;
        o.threadsPerListener = 48;  // every kept-alive connection of every case holds a thread
        return o;
    }
    Bench() : server_(options()) {
        char folder[] = "/tmp/kv-net-bench-XXXXXX";
        root_ = ::mkdtemp(folder);
        ::setenv("KV_KEYCHAIN", (root_ + "/keychain.json").c_str(), 1);
        KVAppContainer::setRoot(root_ + "/container");
        const std::string bundle = root_ + "/korvane-mall.bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy_file(KVTestServerCertificateDER, bundle + "/QV.cer");
        NSBundle::setMainBundlePath(bundle);
        std::ifstream in(KVTestServerCertificateDER, std::ios::binary);
        der_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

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
    NSData der_;
};

// Requests per second of each bare-curl reference, by scenario.
std::map<std::string, double>& references() {
    static std::map<std::string, double> r;
    return r;
}

struct Clock {
    std::chrono::steady_clock::time_point begin = std::chrono::steady_clock::now();
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); }
};

void report(benchmark::State& state, const std::string& scenario, int64_t requests, double seconds, bool reference) {
    state.SetItemsProcessed(requests);
    const double rate = seconds > 0 ? static_cast<double>(requests) / seconds : 0;
    state.counters["req_per_s"] = rate;
    if (reference) {
        references()[scenario] = rate;
        return;
    }
    if (auto it = references().find(scenario); it != references().end() && it->second > 0) {
        state.counters["curl_req_per_s"] = it->second;
        state.counters["x_curl"] = rate / it->second;
    }
}

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

CURL* bareHandle(std::string* body, curl_slist* headers) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, Bench::shared().url().c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, KVTestServerCertificatePEM);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    return curl;
}

// ------------------------------------------------------------ bare curl

void CurlSequential(benchmark::State& state, bool newConnection) {
    Bench::shared();
    std::string body;
    curl_slist* headers = newConnection ? curl_slist_append(nullptr, "Connection: close") : nullptr;
    CURL* curl = bareHandle(&body, headers);
    int64_t done = 0;
    Clock clock;
    for (auto _ : state) {
        body.clear();
        const CURLcode code = curl_easy_perform(curl);
        if (code != CURLE_OK || body.empty()) {
            state.SkipWithError(curl_easy_strerror(code));
            break;
        }
        ++done;
    }
    const double seconds = clock.seconds();
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    report(state, newConnection ? "NewConnection" : "KeptAlive", done, seconds, true);
}

// N transfers in flight on one multi handle; each finished one starts again.
void CurlInFlight(benchmark::State& state) {
    Bench::shared();
    const int inFlight = static_cast<int>(state.range(0));
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
    std::vector<std::string> bodies(static_cast<size_t>(inFlight));
    std::vector<CURL*> handles;
    for (auto& body : bodies) handles.push_back(bareHandle(&body, nullptr));
    int64_t done = 0;
    bool failed = false;
    Clock clock;
    for (auto _ : state) {
        // One iteration: 64 requests.
        int started = 0, finished = 0;
        for (CURL* h : handles) {
            curl_multi_add_handle(multi, h);
            ++started;
        }
        while (finished < 64 && !failed) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* h = msg->easy_handle;
                if (msg->data.result != CURLE_OK) failed = true;
                curl_multi_remove_handle(multi, h);
                ++finished;
                if (started < 64) {
                    bodies[static_cast<size_t>(std::find(handles.begin(), handles.end(), h) - handles.begin())]
                        .clear();
                    curl_multi_add_handle(multi, h);
                    ++started;
                }
            }
            if (finished < 64) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (CURL* h : handles) curl_multi_remove_handle(multi, h);
        if (failed) {
            state.SkipWithError("transfer failed");
            break;
        }
        done += 64;
    }
    const double seconds = clock.seconds();
    for (CURL* h : handles) curl_easy_cleanup(h);
    curl_multi_cleanup(multi);
    report(state, "InFlight/" + std::to_string(inFlight), done, seconds, true);
}

// ------------------------------------------------------------ URL sessions

std::shared_ptr<NSURLSession> benchSession(bool cache) {
    auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    configuration->setPinnedCertificates(std::vector<NSData>{Bench::shared().pinnedDER()});
    if (!cache) configuration->setURLCache(nullptr);
    auto queue = std::make_shared<NSOperationQueue>(dispatch_queue_create("bench", DISPATCH_QUEUE_CONCURRENT));
    return NSURLSession::sessionWithConfiguration(configuration, nullptr, queue);
}

// Runs `total` requests with `inFlight` of them outstanding at any time;
// false when one failed.
bool runSessionRequests(const std::shared_ptr<NSURLSession>& session, const NSURLRequest& request, int inFlight,
                        int total) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        int started = 0, finished = 0;
        bool failed = false;
    };
    auto shared = std::make_shared<Shared>();
    std::function<void()> startOne;
    startOne = [&, shared] {
        auto task = session->dataTaskWithRequest(
            request, [&, shared](const std::optional<NSData>& data, const auto&, const NSErrorPtr& error) {
                bool again = false;
                {
                    std::lock_guard lock(shared->mutex);
                    if (error || !data || data->empty()) shared->failed = true;
                    ++shared->finished;
                    if (shared->started < total && !shared->failed) {
                        ++shared->started;
                        again = true;
                    }
                }
                if (again) startOne();
                shared->cv.notify_one();
            });
        task->resume();
    };
    {
        std::lock_guard lock(shared->mutex);
        shared->started = std::min(inFlight, total);
    }
    for (int i = 0; i < std::min(inFlight, total); ++i) startOne();
    std::unique_lock lock(shared->mutex);
    shared->cv.wait(lock, [&] { return shared->finished == shared->started || shared->failed; });
    shared->cv.wait(lock, [&] { return shared->finished == shared->started; });
    return !shared->failed;
}

void SessionCase(benchmark::State& state, const std::string& scenario, int inFlight, bool newConnection,
                 bool cache) {
    auto session = benchSession(cache);
    NSMutableURLRequest request(NSURL::URLWithString(Bench::shared().url()));
    if (newConnection) request.setValue("close", "Connection");
    const int batch = 64;
    int64_t done = 0;
    Clock clock;
    for (auto _ : state) {
        if (!runSessionRequests(session, request, inFlight, batch)) {
            state.SkipWithError("request failed");
            break;
        }
        done += batch;
    }
    const double seconds = clock.seconds();
    session->finishTasksAndInvalidate();
    report(state, scenario, done, seconds, false);
    RunLoop::main().runUntilIdle(5);
}

void SessionNewConnection(benchmark::State& state) { SessionCase(state, "NewConnection", 1, true, true); }
void SessionNewConnectionNoCache(benchmark::State& state) { SessionCase(state, "NewConnection", 1, true, false); }
void SessionKeptAlive(benchmark::State& state) { SessionCase(state, "KeptAlive", 1, false, true); }
void SessionKeptAliveNoCache(benchmark::State& state) { SessionCase(state, "KeptAlive", 1, false, false); }
void SessionInFlight(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SessionCase(state, "InFlight/" + std::to_string(n), n, false, true);
}
void SessionInFlightNoCache(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SessionCase(state, "InFlight/" + std::to_string(n), n, false, false);
}

// The app's base request, answered on the main run loop.
void Pipeline(benchmark::State& state) {
    Bench::shared();
    int64_t done = 0;
    Clock clock;
    for (auto _ : state) {
        bool finished = false, ok = false;
        auto request = std::make_shared<GoodsRequest>();
        request->startWithSuccess(
            [&](const auto&, const auto&, const std::any& data) {
                auto goods = QVDataObject<Goods>(data);
                ok = goods && goods->items.size() == 20;
                finished = true;
            },
            [&](const auto&, const NSErrorPtr&) { finished = true; });
        RunLoop::main().runUntil([&] { return finished; }, 10);
        if (!ok) {
            state.SkipWithError("request failed");
            break;
        }
        ++done;
    }
    const double seconds = clock.seconds();
    RunLoop::main().runUntilIdle(5);
    report(state, "KeptAlive", done, seconds, false);
}

}  // namespace

OBJC_REGISTER(GoodsRequest);

#define KV_NET_BENCH(...) BENCHMARK_CAPTURE(__VA_ARGS__)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime()

KV_NET_BENCH(CurlSequential, NewConnection, true)->Name("CurlNewConnection");
BENCHMARK(SessionNewConnection)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(SessionNewConnectionNoCache)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
KV_NET_BENCH(CurlSequential, KeptAlive, false)->Name("CurlKeptAlive");
BENCHMARK(SessionKeptAlive)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(SessionKeptAliveNoCache)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(Pipeline)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(CurlInFlight)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(SessionInFlight)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(SessionInFlightNoCache)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
