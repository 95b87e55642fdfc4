// The statistics engine, each figure beside a reference and the ratio:
//   BM_RecordPersisted   events recorded per second until every one is in the
//                        queue file (completed on the statistics queue,
//                        journaled, written and synced), beside appending the
//                        same number of finished records to a file with one
//                        sync (the journal's bare I/O)
//   BM_RecordPersisted8Threads  the same with eight threads recording at once
//                        (a share of the events each), until every event of
//                        every thread is in the queue file, beside the same
//                        reference; it checks that the file holds every event
//   BM_UploadRoundTrip   one batch of 100 events handed to the delegate, posted
//                        to the local tracking host over loopback HTTP and
//                        accepted (ms), beside a bare POST of the same body
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/KVJSONReading.h"
#include "Foundation/NSPathUtilities.h"
#include "LocalServer/KVBrandTrackServer.h"
#include "LocalServer/KVLocalServer.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLSession.h"
#include "Net/NSURLSessionDataTask.h"
#include "OVStatistics/Event/OVSConnectionManager.h"
#include "OVStatistics/Event/OVSEventJournal.h"
#include "OVStatistics/Event/OVSEventPersistency.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"

namespace {

// Divides evenly among the eight threads below, 2,500 events each; a remainder would leave the
// queue file short of the count checked there.
constexpr int kEventsPerRound = 20000;

// The folder is made on the first call and shared by the whole run. mkdtemp writes the final name
// over the X's, which is why pattern is a mutable string.
std::string tempFolder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/ovs-bench-XXXXXX";
        return std::string(::mkdtemp(pattern.data()));
    }();
    return folder;
}

// Sends one JSON body and blocks until the callback has fulfilled the promise, so it must not run
// on the thread that delivers that callback.
bool post(const std::string& url, const std::string& body) {
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
    request.setHTTPMethod("POST");
    request.setValue(std::string("application/json"), "Content-Type");
    request.setHTTPBody(NSData(body.begin(), body.end()));
    // Shared because the callback may still be inside set_value when get() wakes the caller; its
    // own reference keeps the promise alive until it is done.
    auto done = std::make_shared<std::promise<bool>>();
    auto answer = done->get_future();
    NSURLSession::sharedSession()
        ->dataTaskWithRequest(request,
                              [done](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response,
                                     const NSErrorPtr& error) {
                                  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
                                  const nlohmann::json parsed = data ? KVJSONParse(*data) : nlohmann::json();
                                  // Success needs both levels: HTTP 200 and a body whose code is
                                  // 2000. is_object comes before value(), which throws on other
                                  // JSON types; a reply without data becomes null and counts as
                                  // failed.
                                  done->set_value(!error && http && http->statusCode() == 200 && parsed.is_object() &&
                                                  parsed.value("code", 0) == 2000);
                              })
        ->resume();
    return answer.get();
}

// Stands between the engine and the network. While url is empty a batch gets no answer, so the
// recording benchmarks run without HTTP traffic; with a url it is posted and the outcome goes back
// through complete.
class BenchDelegate : public OVStatisticsDelegate {
public:
    std::string url;  // empty: every batch is held (never answered)
    OVSPageSchemePtr page = OVSPageScheme::create("zuderezado://bench");
    OVSPageSchemePtr ovsTopvcScheme() override { return page; }
    void ovsUploadData(const nlohmann::json& envelope, OVSUploadCompletion complete) override {
        if (url.empty()) return;
        const std::string body = envelope.dump();
        // post blocks, so it gets its own thread and the caller returns at once. The thread holds
        // a raw this and reads url itself: the delegate has to outlive it, and url may change only
        // while no post is running.
        std::thread([this, body, complete] { complete(post(url, body)); }).detach();
    }
    void ovsUploadRealtimeData(const nlohmann::json& envelope, const std::string&, OVSUploadCompletion complete) override {
        ovsUploadData(envelope, std::move(complete));
    }
};

// Sets the engine up once, in the static's initializer; later calls hand back the same delegate.
// That static reference also keeps the delegate alive for its detached upload threads. The upload
// maximum of 100 equals the batch BM_UploadRoundTrip records per pass.
std::shared_ptr<BenchDelegate> setUpEngine() {
    static const std::shared_ptr<BenchDelegate> delegate = [] {
        KVAppContainer::setRoot(tempFolder());
        OVSConfig::sharedInstance().setUpdateSessionPeriod(-1);
        OVSConfig::sharedInstance().setEventUploadMax(100);
        auto made = std::make_shared<BenchDelegate>();
        OVStatistics::sharedInstance()->setDelegate(made);
        OVStatistics::sharedInstance()->refreshPage();
        return made;
    }();
    return delegate;
}

// With manual time, only the span from the first recordEvent to the end of flush counts. flush has
// to be inside it, because the events are completed and written on another queue after recordEvent
// is called.
void BM_RecordPersisted(benchmark::State& state) {
    setUpEngine();
    auto engine = OVStatistics::sharedInstance();
    const nlohmann::json parameters = {{"itemid", "A1000"}, {"sequen", 3}};
    for (auto _ : state) {
        const std::string path = tempFolder() + "/OVStatistics.dat";
        ::unlink(path.c_str());
        // The old file is deleted before the reopen, so the pass starts without the events of the
        // one before; both steps come before the clock starts.
        OVSEventPersistency::reopenSharedInstance(path);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kEventsPerRound; ++i) engine->recordEvent("click_bench_item", parameters);
        if (!engine->flush(60)) state.SkipWithError("flush timed out");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerRound);
}
BENCHMARK(BM_RecordPersisted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The journal's bare I/O for count finished records: one buffer, one write,
// one sync.
std::chrono::steady_clock::duration appendFinishedRecords(int count) {
    OVSEventModel event;
    event.event_id = OVSEventModel::makeEventId();
    event.event_name = "click_bench_item";
    event.parameters = {{"itemid", "A1000"}, {"sequen", 3}};
    // Encoded once, before the clock starts, so the reference pays for copying, writing and
    // syncing but not for building events.
    const std::string record = OVSEventJournal::encodeRecord({{"t", "E"}, {"e", event.archive()}});
    const std::string path = tempFolder() + "/reference.dat";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    const auto start = std::chrono::steady_clock::now();
    std::string buffer;
    for (int i = 0; i < count; ++i) buffer += record;
    const bool written = ::write(fd, buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size());
    ::fdatasync(fd);
    const auto spent = std::chrono::steady_clock::now() - start;
    ::close(fd);
    // A short or failed write comes back as duration::max(), which BM_RecordPersistedReference
    // checks for and reports as an error.
    return written ? spent : std::chrono::steady_clock::duration::max();
}

void BM_RecordPersisted8Threads(benchmark::State& state) {
    constexpr int kThreads = 8;
    setUpEngine();
    auto engine = OVStatistics::sharedInstance();
    const nlohmann::json parameters = {{"itemid", "A1000"}, {"sequen", 3}};
    std::chrono::steady_clock::duration recorded{}, reference{};
    for (auto _ : state) {
        const std::string path = tempFolder() + "/OVStatistics.dat";
        ::unlink(path.c_str());
        OVSEventPersistency::reopenSharedInstance(path);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kEventsPerRound / kThreads; ++i) engine->recordEvent("click_bench_item", parameters);
            });
        }
        // Joined first, so flush is called after the last recordEvent has returned and covers all
        // eight shares.
        for (auto& thread : threads) thread.join();
        if (!engine->flush(60)) state.SkipWithError("flush timed out");
        // Taken before the read-back and the reference run, which therefore stay out of the manual
        // time and of recorded.
        const auto spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        recorded += spent;
        // None lost: the file, read back, holds every event.
        const size_t kept = OVSEventPersistency::reopenSharedInstance(path).queueCount();
        if (kept != static_cast<size_t>(kEventsPerRound)) state.SkipWithError("events missing from the queue file");
        reference += appendFinishedRecords(kEventsPerRound);
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerRound);
    const double events = static_cast<double>(state.iterations()) * kEventsPerRound;
    state.counters["events_per_s"] = events / std::chrono::duration<double>(recorded).count();
    state.counters["reference_events_per_s"] = events / std::chrono::duration<double>(reference).count();
    // Both sums cover the same number of events, so dividing the durations compares the cost per
    // event: 3 would mean the engine takes three times as long as the bare append.
    state.counters["ratio"] = std::chrono::duration<double>(recorded).count() / std::chrono::duration<double>(reference).count();
}
BENCHMARK(BM_RecordPersisted8Threads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RecordPersistedReference(benchmark::State& state) {
    for (auto _ : state) {
        const auto spent = appendFinishedRecords(kEventsPerRound);
        if (spent == std::chrono::steady_clock::duration::max()) state.SkipWithError("write failed");
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerRound);
}
BENCHMARK(BM_RecordPersistedReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Allocated once and never deleted, so the server stays up until the process ends and both upload
// benchmarks talk to the same one.
KVLocalServer& server() {
    static KVLocalServer* const made = [] {
        auto* s = new KVLocalServer();
        s->start();
        KVBrandTrack::install(*s);
        return s;
    }();
    return *made;
}

void BM_UploadRoundTrip(benchmark::State& state) {
    auto delegate = setUpEngine();
    delegate->url = server().baseURL(KVServerHost::Tracking, false) + KVBrandTrack::kUploadPath;
    auto engine = OVStatistics::sharedInstance();
    OVSEventPersistency::reopenSharedInstance(tempFolder() + "/upload.dat");
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 100; ++i) engine->recordEvent("click_bench_upload", {{"i", i}});
        // Waits, untimed, for the 100 events to reach the queue, so that sendEvents has the batch
        // to work on.
        engine->flush(10);
        state.ResumeTiming();
        OVSConnectionManager::sharedInstance().sendEvents();
        // The round trip counts as finished once nothing is pending in the queue. The 50 µs sleep
        // between checks sets the resolution: the end can be noticed about one sleep late.
        auto& queue = OVSEventPersistency::sharedInstance();
        while (queue.pendingCount() > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Puts the delegate back to holding batches, now that no post is in flight.
    delegate->url.clear();
}
BENCHMARK(BM_UploadRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(30);

// Posts straight from the benchmark thread with no engine, queue or upload thread in between,
// which leaves the HTTP exchange and the server's work.
void BM_UploadRoundTripReference(benchmark::State& state) {
    const std::string url = server().baseURL(KVServerHost::Tracking, false) + KVBrandTrack::kUploadPath;
    nlohmann::json envelope = {{"uuid", "bench"}, {"events", nlohmann::json::array()}};
    for (int i = 0; i < 100; ++i) {
        OVSEventModel event;
        event.event_id = OVSEventModel::makeEventId();
        event.event_name = "click_bench_upload";
        event.parameters = {{"i", i}};
        envelope["events"].push_back(event.dictionaryRepresentation());
    }
    for (auto _ : state) {
        // New ids per pass, so that no event is sent again under an old id; this cost, like that
        // of the dump, falls within the timed loop.
        for (auto& event : envelope["events"]) event["event_id"] = OVSEventModel::makeEventId();
        if (!post(url, envelope.dump())) state.SkipWithError("post failed");
    }
}
BENCHMARK(BM_UploadRoundTripReference)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
