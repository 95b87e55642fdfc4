// What the web view costs with its engine in this process, against the
// local server over HTTPS on loopback (its test certificate trusted):
//   PageLoad        loading a small page again until didFinish (ms a load)
//   MessageRoundTrip  page → native message → evaluateJavaScript reply →
//                   page, the page starting the next trip from the reply
//                   (round trips per second)
//   CreateWebView   making and releasing a web view with its offscreen
//                   window; CreateAndShowBlank also waits for its first
//                   (blank, local) page
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "Dispatch/Dispatch.h"
#include "LocalServer/KVBrandPagesServer.h"
#include "LocalServer/KVLocalServer.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKWebView.h"
#include "certs/KVTestCertificates.h"

namespace {

// Times page loads, script message trips and web view creation on the main thread, with a run loop
// wait wherever the engine must answer. The server is started once, on first use, and serves the
// pages that PageLoad and MessageRoundTrip open; the creation measures call it only for its setup.
// Delegates and the echo handler keep running counts, and a measure takes a count, then waits for
// it to rise. First loads and the first trip happen before the timed loops, so start-up is not
// measured there.
KVLocalServer& server() {
    static KVLocalServer* s = [] {
        // Comes first, before anything here uses the main loop or makes a web view.
        RunLoop::main().adoptCurrentThreadAsMain();
        auto* created = new KVLocalServer();
        // A throw leaves the static unset, so a later call would run this setup again.
        if (!created->start()) throw std::runtime_error("local server did not start");
        KVBrandPages::install(*created);
        std::ifstream in(KVTestServerCertificateDER, std::ios::binary);
        // The certificate is read whole, in binary, and set for the loopback host before any page
        // is requested.
        WKWebsiteDataStore::kvSetTrustedCertificates({"127.0.0.1"}, {NSData(std::istreambuf_iterator<char>(in), {})});
        return created;
    }();
    return *s;
}

// Counts instead of a flag, so one delegate can serve repeated loads. Both kinds of failure go
// into failed, which lets a wait end at once instead of running to its time limit.
class Finishes : public WKNavigationDelegate {
public:
    int finished = 0, failed = 0;
    void webViewDidFinishNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) override { ++finished; }
    void webViewDidFailProvisionalNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&, const NSErrorPtr&) override {
        ++failed;
    }
    void webViewDidFailNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&, const NSErrorPtr&) override { ++failed; }
};

// Runs the main loop so that callbacks can arrive; false means 30 seconds passed without the
// predicate holding.
bool waitFor(const std::function<bool()>& predicate) { return RunLoop::main().runUntil(predicate, 30); }

void PageLoad(benchmark::State& state) {
    const std::string url = KVBrandPages::pageURL(server(), "title.html");
    auto view = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 667));
    auto delegate = std::make_shared<Finishes>();
    view->setNavigationDelegate(delegate);
    view->loadRequest(NSURLRequest(NSURL::URLWithString(url)));  // the engine's processes start here
    if (!waitFor([&] { return delegate->finished + delegate->failed > 0; }) || delegate->failed) {
        state.SkipWithError("the page did not load");
        return;
    }
    for (auto _ : state) {
        // After the first load finished is 1, so the first timed round waits for 2. failed is
        // known to be 0 here and is never reset: one failure ends the measure.
        const int before = delegate->finished;
        view->loadRequest(NSURLRequest(NSURL::URLWithString(url)));
        if (!waitFor([&] { return delegate->finished > before || delegate->failed; }) || delegate->failed) {
            state.SkipWithError("a load failed");
            break;
        }
    }
}
BENCHMARK(PageLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

class Echo : public WKScriptMessageHandler {
public:
    std::weak_ptr<WKWebView> view;
    long trips = 0;
    void userContentControllerDidReceiveScriptMessage(WKUserContentController*,
                                                      const std::shared_ptr<WKScriptMessage>& message) override {
        // Other message types are dropped, so they neither count as trips nor get a reply.
        if (message->body().value("type", "") != "echo") return;
        ++trips;
        // dump() writes the value back as a script literal: 5 becomes kvReply(5), and the page
        // goes on with kvEcho(6).
        if (auto v = view.lock()) v->evaluateJavaScript("kvReply(" + message->body()["value"].dump() + ")", nullptr);
    }
};

// The page keeps the chain going by itself once started; an iteration sends nothing and only waits
// for trips to rise.
void MessageRoundTrip(benchmark::State& state) {
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    auto echo = std::make_shared<Echo>();
    configuration->userContentController()->addScriptMessageHandler(echo, "kvPage");
    // The reply starts the next trip from the page.
    configuration->userContentController()->addUserScript(std::make_shared<WKUserScript>(
        "window.kvReply = function (n) { if (window.kvRunning) kvEcho(n + 1); };",
        WKUserScriptInjectionTime::AtDocumentStart, true));
    auto view = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 667), configuration);
    // Set afterwards because the handler must be in the configuration before the view is made from
    // it.
    echo->view = view;
    auto delegate = std::make_shared<Finishes>();
    view->setNavigationDelegate(delegate);
    view->loadRequest(NSURLRequest(NSURL::URLWithString(KVBrandPages::pageURL(server(), "message.html"))));
    if (!waitFor([&] { return delegate->finished + delegate->failed > 0; }) || delegate->failed) {
        state.SkipWithError("the page did not load");
        return;
    }
    // kvRunning is set before the first echo, because kvReply checks it and would otherwise end
    // the chain after one trip.
    view->evaluateJavaScript("window.kvRunning = true; kvEcho(0);", nullptr);
    waitFor([&] { return echo->trips > 0; });
    for (auto _ : state) {
        const long before = echo->trips;
        if (!waitFor([&] { return echo->trips > before; })) {
            state.SkipWithError("the page stopped answering");
            break;
        }
    }
    // Clearing the flag makes the next reply the last; the short run after it lets a trip under
    // way finish while the view and handler still exist.
    view->evaluateJavaScript("window.kvRunning = false;", nullptr);
    RunLoop::main().runFor(0.1);
    // kIsRate divides by the elapsed time, which is wall time under UseRealTime.
    state.counters["round_trips_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(MessageRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3);

void CreateWebView(benchmark::State& state) {
    server();
    for (auto _ : state) {
        auto view = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 667));
        // The view is released at the end of each pass, so its teardown is part of the measured
        // time.
        benchmark::DoNotOptimize(view.get());
    }
    // Work left behind by the released views is run here, outside the timing, not in the next
    // measure.
    RunLoop::main().runUntilIdle();
}
BENCHMARK(CreateWebView)->Unit(benchmark::kMillisecond)->UseRealTime();

void CreateAndShowBlank(benchmark::State& state) {
    server();
    for (auto _ : state) {
        auto view = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 667));
        // A new delegate each round starts at zero, so a count above zero belongs to this round's
        // page.
        auto delegate = std::make_shared<Finishes>();
        view->setNavigationDelegate(delegate);
        view->loadHTMLString("<html><body></body></html>", nullptr);
        if (!waitFor([&] { return delegate->finished + delegate->failed > 0; })) {
            state.SkipWithError("the blank page did not load");
            break;
        }
    }
    RunLoop::main().runUntilIdle();
}
BENCHMARK(CreateAndShowBlank)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
