// Bridge round trips in a real page: the page calls a handler through the
// app's page scripts, the handler answers, the reply reaches the page's
// callback, which makes the next call. Beside it, the reference: the same
// ping-pong over a bare script message handler and evaluateJavaScript, which
// is what the bridge adds its message format, dispatch and reply library to.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "Dispatch/Dispatch.h"
#include "Dispatch/RunLoop.h"
#include "NRPC/JQNativeBridgeJS.h"
#include "NRPC/JQNativeModule.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKUserContentController.h"
#include "WebKit/WKUserScript.h"
#include "WebKit/WKWebView.h"
#include "WebKit/WKWebViewConfiguration.h"

namespace {

// Two measurements share one page and differ only in the path a message takes. Each round starts a
// chain of kRounds calls by evaluating script, then runs the main run loop until a native counter,
// gEchoes or the raw handler's messages, has grown by that much. Page builds the view, injects the
// bridge scripts and registers both handlers before it loads kPage, whose two functions drive the
// chains. The counters run on across rounds and are never reset.
long gEchoes = 0;

class BenchEchoModule : public JQNativeModule {
    OBJC_CLASS(BenchEchoModule, JQNativeModule)
public:
    // Counts the call before answering, so a round's target is reached inside the handler call
    // that sends the last reply.
    void benchEcho(const nlohmann::json&, const JQNativeBridgeHandlerResponse& callback) {
        ++gEchoes;
        if (callback) callback({{"qv_code", 200}}, nullptr);
    }
};

// The reference: every message is answered by running the page's next step.
class RawPingPong : public WKScriptMessageHandler {
public:
    long messages = 0;
    // Weak because this handler is registered with the view's own content controller and should
    // not own the view.
    std::weak_ptr<WKWebView> view;
    void userContentControllerDidReceiveScriptMessage(WKUserContentController*,
                                                      const std::shared_ptr<WKScriptMessage>&) override {
        ++messages;
        if (auto v = view.lock()) v->evaluateJavaScript("rawNext();", nullptr);
    }
};

// A file that cannot be opened yields an empty string, not an error.
std::string readScript(const std::string& name) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/Library/JQWebViewKit/JQWebViewKit.bundle/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both functions send exactly n messages: with n = 50, left goes out as 49 down to 0, and the
// reply to the last one finds nothing left and stops. The title is what Page's constructor waits
// for.
const char* const kPage = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"><title>bench</title>
<script>
window.benchRun = function (n) {
  var left = n;
  function next() { if (left-- > 0) { OVJsbridge.call('benchEcho', {left: left}, next); } }
  next();
};
window.rawRun = function (n) {
  var left = n;
  window.rawNext = function () { if (left-- > 0) { window.webkit.messageHandlers.kvRaw.postMessage({left: left}); } };
  rawNext();
};
</script></head><body style="background:#2a6f97">bench</body></html>)HTML";

struct Page {
    std::shared_ptr<WKWebView> view;
    std::shared_ptr<JQNativeBridgeJS> bridge;
    std::shared_ptr<RawPingPong> raw = std::make_shared<RawPingPong>();

    Page() {
        RunLoop::main().adoptCurrentThreadAsMain();
        // The accepted host is the one in the base URL given to loadHTMLString below; change them
        // together.
        JQNativeBridgeJS::setTrustedOriginPolicy(
            [](const std::string&, const std::string& host, long) { return host == "bench.brand.test"; });
        auto configuration = std::make_shared<WKWebViewConfiguration>();
        // Added before the load, since document-start scripts apply to pages loaded afterwards;
        // false puts them in subframes too.
        for (const char* name : {"JQMessageBridge.js", "OVJsbridge.js"}) {
            configuration->userContentController()->addUserScript(
                std::make_shared<WKUserScript>(readScript(name), WKUserScriptInjectionTime::AtDocumentStart, false));
        }
        view = std::make_shared<WKWebView>(CGRectMake(0, 0, 320, 480), configuration);
        bridge = JQNativeBridgeJS::bridgeForContext(JQNativeBridgeContext::contextWithBridgeType(2, "", nullptr, view, nullptr));
        bridge->setJsBridge(JQJSMessageBridge::bridgeForWebView(view));
        view->configuration()->userContentController()->addScriptMessageHandler(bridge, JQJSMessageBridge::contentWorld(),
                                                                                kJQScriptHandlerName);
        raw->view = view;
        view->configuration()->userContentController()->addScriptMessageHandler(raw, "kvRaw");
        view->loadHTMLString(kPage, NSURL::URLWithString("https://bench.brand.test/bench.html"));
        // The title is checked as well because a view that has not begun loading also reports that
        // it is not loading.
        RunLoop::main().runUntil([this] { return !view->isLoading() && view->title() == "bench"; }, 60);
    }
    // Built on first use and deliberately not deleted, so no web view is torn down during static
    // destruction.
    static Page& shared() {
        static Page* page = new Page;
        return *page;
    }
};

constexpr long kRounds = 50;

void BM_BridgeRoundTrip(benchmark::State& state) {
    Page& page = Page::shared();
    for (auto _ : state) {
        // Relative to the current count, because the counter carries over: a round starting at 100
        // waits for 150.
        const long target = gEchoes + kRounds;
        page.view->evaluateJavaScript("benchRun(" + std::to_string(kRounds) + ");", nullptr);
        if (!RunLoop::main().runUntil([target] { return gEchoes >= target; }, 60)) {
            state.SkipWithError("the page's calls were not answered");
            break;
        }
    }
    // One iteration is 50 trips, so the items rate reads as round trips per second.
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.SetLabel("page -> native handler -> page callback");
}

void BM_RawMessageRoundTrip(benchmark::State& state) {
    Page& page = Page::shared();
    for (auto _ : state) {
        const long target = page.raw->messages + kRounds;
        page.view->evaluateJavaScript("rawRun(" + std::to_string(kRounds) + ");", nullptr);
        if (!RunLoop::main().runUntil([&page, target] { return page.raw->messages >= target; }, 60)) {
            state.SkipWithError("the page's messages did not arrive");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.SetLabel("reference: script message -> evaluateJavaScript");
}

}  // namespace

OBJC_REGISTER(BenchEchoModule, [](objc::Class* cls) { JQ_NATIVE_HANDLER(cls, BenchEchoModule, benchEcho); });

// Wall time, since the main thread spends part of a trip waiting, which CPU time would leave out.
BENCHMARK(BM_BridgeRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawMessageRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
