// What the URL-loading layer and the base-request pipeline cost on top of the
// HTTP exchange itself, each figure beside bare libcurl doing the same work.
//
// Every case fetches the same JSON envelope (about 1 KB) from the local
// server over HTTPS on loopback, trusting only the server's test certificate
// (pinned in the sessions, the CA file for bare curl). Scenarios:
//   NewConnection  one request after the other, each on a new TCP and TLS
//                  connection ("Connection: close"); TLS sessions resumed
//   KeptAlive      one request after the other on a kept-alive connection
//   InFlight4/16   4 or 16 requests in flight at all times, kept-alive
//                  connections (at most 6 per host, for curl as for the engine)
// Each scenario alternates slices of 64 requests through bare libcurl (one
// reused easy handle, or a multi handle for InFlight) and through a URL
// session, so that both meet the same load on the machine; it reports
// curl_req_per_s, req_per_s (the session), x_curl (session over curl; 1.0
// is as fast as bare curl) and x_curl_median (the median slice's ratio). The
// bare-curl reference is tuned as a client would be: kept-alive handles,
// CURLOPT_NOSIGNAL. In a session slice each request after the first
// N starts from the completion handler of one before it (on the delegate
// queue), as an app chains calls, and the benchmark thread waits for the
// slice. "NoCache" variants run the session without a URL
// cache; the others keep the default configuration, whose disk cache stores
// every 2xx GET (the first answer written, unchanged ones after it not). Pipeline is the app's base request (headers, request id,
// pinning, JSON parsing, envelope and data-model mapping, callback on the
// main run loop), one request after the other, beside bare curl that also
// parses each body with the same JSON library, and beside libsoup 3: the
// HTTP client a Linux program with a GLib main loop would use, with the same
// asynchronous delivery as the app (soup_session_send_and_read_async, each
// answer handed to a callback on the main loop, the next request started
// from it), one kept-alive connection, only the pinned certificate trusted
// and the same JSON parse. Its slices come between curl's and the
// pipeline's, and it reports soup_req_per_s, x_soup (pipeline over soup) and
// x_soup_median. libsoup is linked by this benchmark only.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <any>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
#include "BenchGoods.h"

namespace {

constexpr const char* kPath = kvbench::kGoodsPath;
constexpr long kMaxConnectionsPerHost = 6;  // the engine's limit, given to the curl multi reference too

using kvbench::Goods;

using kvbench::GoodsRequest;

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

        const nlohmann::json data = kvbench::goodsData();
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
constexpr int kBatch = 64;  // requests per slice

struct Clock {
    std::chrono::steady_clock::time_point begin = std::chrono::steady_clock::now();
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); }
};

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
    // A tuned client: no signal handlers set and restored around every
    // transfer (the engine sets the same).
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    return curl;
}

// Bare libcurl: `inFlight` transfers on one multi handle (a single one is
// the same as curl_easy_perform on a reused handle), each finished one
// started again until the slice is done. Handles and connections live from
// slice to slice. Requests beyond the host's connections wait in the client,
// as a tuned client keeps them: curl's own queue for them can leave one
// waiting after the last transfer ends until its time-out, which made the
// reference stall in some slices. With every waiting request started as soon
// as a connection frees, that is the same as keeping one transfer per
// connection in flight.
class BareCurl {
public:
    BareCurl(int inFlight, bool newConnection)
        : bodies_(static_cast<size_t>(std::min<long>(inFlight, kMaxConnectionsPerHost))) {
        if (newConnection) headers_ = curl_slist_append(nullptr, "Connection: close");
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
        for (auto& body : bodies_) handles_.push_back(bareHandle(&body, headers_));
    }
    ~BareCurl() {
        for (CURL* h : handles_) curl_easy_cleanup(h);
        curl_multi_cleanup(multi_);
        curl_slist_free_all(headers_);
    }
    // Runs `total` requests; false when one failed. With `parse`, each
    // body is also parsed with the JSON library the pipeline reads answers
    // with, and must be an object.
    bool run(int total, bool parse = false) {
        if (handles_.size() == 1) {
            for (int i = 0; i < total; ++i) {
                bodies_[0].clear();
                if (curl_easy_perform(handles_[0]) != CURLE_OK || bodies_[0].empty()) return false;
                if (parse && !nlohmann::json::parse(bodies_[0], nullptr, false).is_object()) return false;
            }
            return true;
        }
        int started = 0, finished = 0;
        bool ok = true;
        for (CURL* h : handles_) {
            if (started == total) break;
            curl_multi_add_handle(multi_, h);
            ++started;
        }
        while (finished < started) {
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* h = msg->easy_handle;
                if (msg->data.result != CURLE_OK && ok) {
                    ok = false;
                    std::fprintf(stderr, "curl request failed: %s\n", curl_easy_strerror(msg->data.result));
                }
                curl_multi_remove_handle(multi_, h);
                ++finished;
                if (started < total && ok) {
                    bodies_[static_cast<size_t>(std::find(handles_.begin(), handles_.end(), h) - handles_.begin())]
                        .clear();
                    curl_multi_add_handle(multi_, h);
                    ++started;
                }
            }
            if (finished < started) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        return ok;
    }

private:
    std::vector<std::string> bodies_;
    std::vector<CURL*> handles_;
    curl_slist* headers_ = nullptr;
    CURLM* multi_ = nullptr;
};

// Both sides' times, slice by slice, and the counters they come to:
// curl_req_per_s and req_per_s over all slices, x_curl their ratio (the
// figure over the reference; 1.0 is as fast), x_curl_median the median of
// the slices' ratios, which a burst of load on the machine moves least.
class Figures {
public:
    void add(double curlSeconds, double figureSeconds) {
        curl_ += curlSeconds;
        figure_ += figureSeconds;
        if (figureSeconds > 0) ratios_.push_back(curlSeconds / figureSeconds);
    }
    // A second reference's slice beside the same figure slice (counted by
    // add): soup_req_per_s, x_soup and x_soup_median.
    void addSoup(double soupSeconds, double figureSeconds) {
        soup_ += soupSeconds;
        soupFigure_ += figureSeconds;
        if (figureSeconds > 0) soupRatios_.push_back(soupSeconds / figureSeconds);
    }
    void report(benchmark::State& state) {
        const auto slices = static_cast<int64_t>(ratios_.size());
        const double requests = static_cast<double>(slices * kBatch);
        state.SetItemsProcessed(slices * kBatch * 2);
        state.counters["curl_req_per_s"] = curl_ > 0 ? requests / curl_ : 0;
        state.counters["req_per_s"] = figure_ > 0 ? requests / figure_ : 0;
        state.counters["x_curl"] = figure_ > 0 ? curl_ / figure_ : 0;
        state.counters["x_curl_median"] = ratios_.empty() ? 0 : medianOf(ratios_);
        if (!soupRatios_.empty()) {
            const double soupRequests = static_cast<double>(soupRatios_.size() * kBatch);
            state.counters["soup_req_per_s"] = soup_ > 0 ? soupRequests / soup_ : 0;
            state.counters["x_soup"] = soupFigure_ > 0 ? soup_ / soupFigure_ : 0;
            state.counters["x_soup_median"] = medianOf(soupRatios_);
        }
    }

private:
    static double medianOf(std::vector<double> values) {
        auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    }

    double curl_ = 0, figure_ = 0;
    std::vector<double> ratios_;
    double soup_ = 0, soupFigure_ = 0;
    std::vector<double> soupRatios_;
};

// libsoup 3 on a GLib main loop of its own (the benchmark thread's default
// context while it runs), one session for the whole case, so the one
// connection it opens stays alive from slice to slice. Trust is the pinned
// certificate alone: it is the session's only anchor, and a peer that
// raises any TLS error is accepted only when it is that very certificate.
class BareSoup {
public:
    BareSoup() {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        session_ = soup_session_new();
        GError* error = nullptr;
        pinned_ = g_tls_certificate_new_from_file(KVTestServerCertificatePEM, &error);
        if (!pinned_) fail(error);
        GTlsDatabase* database = g_tls_file_database_new(KVTestServerCertificatePEM, &error);
        if (!database) fail(error);
        soup_session_set_tls_database(session_, database);
        g_object_unref(database);
        g_main_context_pop_thread_default(context_);
        url_ = Bench::shared().url();
    }
    ~BareSoup() {
        g_main_context_push_thread_default(context_);
        soup_session_abort(session_);
        g_object_unref(session_);
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_object_unref(pinned_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    BareSoup(const BareSoup&) = delete;
    BareSoup& operator=(const BareSoup&) = delete;

    // Runs `total` requests one after the other, each parsed as an object;
    // false when one failed.
    bool run(int total) {
        left_ = total;
        ok_ = true;
        g_main_context_push_thread_default(context_);
        startOne();
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
        return ok_;
    }

private:
    [[noreturn]] static void fail(GError* error) {
        throw std::runtime_error(std::string("libsoup reference: ") + (error ? error->message : "no reason"));
    }

    static gboolean acceptPinned(SoupMessage*, GTlsCertificate* peer, GTlsCertificateFlags, gpointer user) {
        return g_tls_certificate_is_same(peer, static_cast<BareSoup*>(user)->pinned_);
    }

    void startOne() {
        SoupMessage* message = soup_message_new(SOUP_METHOD_GET, url_.c_str());
        g_signal_connect(message, "accept-certificate", G_CALLBACK(acceptPinned), this);
        soup_session_send_and_read_async(session_, message, G_PRIORITY_DEFAULT, nullptr, answered, this);
    }

    static void answered(GObject* source, GAsyncResult* result, gpointer user) {
        auto* self = static_cast<BareSoup*>(user);
        SoupMessage* message = soup_session_get_async_result_message(SOUP_SESSION(source), result);
        GError* error = nullptr;
        GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
        bool ok = body && soup_message_get_status(message) == SOUP_STATUS_OK;
        if (ok) {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
            ok = size > 0 && nlohmann::json::parse(data, data + size, nullptr, false).is_object();
        } else if (self->ok_) {
            std::fprintf(stderr, "soup request failed: %s\n",
                         error ? error->message : soup_message_get_reason_phrase(message));
        }
        if (body) g_bytes_unref(body);
        if (error) g_error_free(error);
        g_object_unref(message);
        self->ok_ = self->ok_ && ok;
        if (--self->left_ > 0 && self->ok_) {
            self->startOne();
        } else {
            g_main_loop_quit(self->loop_);
        }
    }

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    SoupSession* session_ = nullptr;
    GTlsCertificate* pinned_ = nullptr;
    std::string url_;
    int left_ = 0;
    bool ok_ = true;
};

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
        std::string why;  // the first failure
    };
    auto shared = std::make_shared<Shared>();
    std::function<void()> startOne;
    startOne = [&, shared] {
        auto task = session->dataTaskWithRequest(
            request, [&, shared](const std::optional<NSData>& data, const auto&, const NSErrorPtr& error) {
                bool again = false;
                {
                    std::lock_guard lock(shared->mutex);
                    if ((error || !data || data->empty()) && !shared->failed) {
                        shared->failed = true;
                        shared->why = error ? error->localizedDescription() : "empty body";
                    }
                    ++shared->finished;
                    if (shared->started < total && !shared->failed) {
                        ++shared->started;
                        again = true;
                    }
                }
                if (again) {
                    startOne();
                } else {
                    shared->cv.notify_one();
                }
            });
        task->resume();
    };
    const int first = std::min(inFlight, total);
    {
        std::lock_guard lock(shared->mutex);
        shared->started = first;
    }
    for (int i = 0; i < first; ++i) startOne();
    std::unique_lock lock(shared->mutex);
    shared->cv.wait(lock, [&] { return shared->finished == shared->started; });
    if (shared->failed) std::fprintf(stderr, "session request failed: %s\n", shared->why.c_str());
    return !shared->failed;
}

// One scenario: slices of bare curl and of the URL session alternate, so
// that both see the same load on the machine, and each side's rate is its
// requests over the time of its own slices.
void Scenario(benchmark::State& state, int inFlight, bool newConnection, bool cache) {
    BareCurl curl(inFlight, newConnection);
    auto session = benchSession(cache);
    NSMutableURLRequest request(NSURL::URLWithString(Bench::shared().url()));
    if (newConnection) request.setValue("close", "Connection");
    Figures figures;
    for (auto _ : state) {
        Clock c;
        bool ok = curl.run(kBatch);
        const double curlSeconds = c.seconds();
        Clock s;
        ok = ok && runSessionRequests(session, request, inFlight, kBatch);
        const double sessionSeconds = s.seconds();
        if (!ok) {
            state.SkipWithError("request failed");
            break;
        }
        figures.add(curlSeconds, sessionSeconds);
    }
    session->finishTasksAndInvalidate();
    RunLoop::main().runUntilIdle(5);
    figures.report(state);
}

// The app's base request, answered on the main run loop, one after the
// other, against bare curl on a kept-alive connection that also parses each
// body with the same JSON library, and against libsoup doing the same on a
// GLib main loop.
void Pipeline(benchmark::State& state) {
    BareCurl curl(1, false);
    BareSoup soup;
    Figures figures;
    for (auto _ : state) {
        Clock c;
        bool ok = curl.run(kBatch, true);
        const double curlSeconds = c.seconds();
        Clock g;
        ok = ok && soup.run(kBatch);
        const double soupSeconds = g.seconds();
        Clock p;
        for (int i = 0; i < kBatch && ok; ++i) {
            bool finished = false;
            ok = false;
            auto request = std::make_shared<GoodsRequest>();
            request->startWithSuccess(
                [&](const auto&, const auto&, const std::any& data) {
                    auto goods = QVDataObject<Goods>(data);
                    ok = goods && goods->items.size() == 20;
                    finished = true;
                },
                [&](const auto&, const NSErrorPtr&) { finished = true; });
            RunLoop::main().runUntil([&] { return finished; }, 10);
        }
        const double pipelineSeconds = p.seconds();
        if (!ok) {
            state.SkipWithError("request failed");
            break;
        }
        figures.add(curlSeconds, pipelineSeconds);
        figures.addSoup(soupSeconds, pipelineSeconds);
    }
    RunLoop::main().runUntilIdle(5);
    figures.report(state);
}

}  // namespace

OBJC_REGISTER(kvbench::GoodsRequest);

#define KV_NET_SCENARIO(name, inFlight, newConnection, cache)                             \
    BENCHMARK_CAPTURE(Scenario, name, inFlight, newConnection, cache)                     \
        ->Name(#name)                                                                     \
        ->Unit(benchmark::kMillisecond)                                                   \
        ->MinTime(3.0)                                                                    \
        ->UseRealTime()

KV_NET_SCENARIO(NewConnection, 1, true, true);
KV_NET_SCENARIO(NewConnectionNoCache, 1, true, false);
KV_NET_SCENARIO(KeptAlive, 1, false, true);
KV_NET_SCENARIO(KeptAliveNoCache, 1, false, false);
KV_NET_SCENARIO(InFlight4, 4, false, true);
KV_NET_SCENARIO(InFlight4NoCache, 4, false, false);
KV_NET_SCENARIO(InFlight16, 16, false, true);
KV_NET_SCENARIO(InFlight16NoCache, 16, false, false);
BENCHMARK(Pipeline)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
