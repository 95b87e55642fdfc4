// Content worlds: scripts and message handlers of a world of the app's own,
// which the page's scripts can neither see nor post to, and what the engine
// can tell of where a message or a navigation comes from.
#include "WebKitTestSupport.h"

#include "WebKit/WKContentWorld.h"

using namespace kvtest;

namespace {

// Checks that scripts and handlers of a named content world stay apart from the page's, and how
// far the sender's frame is known for messages and navigations. evaluateIn runs a script in a
// chosen world and waits for its result, as the base fixture's evaluate does for the page.
// loadFramedPage supplies a main frame with one subframe, so a script limited to the main frame
// can be told from one that runs in both. Handlers and user scripts are added to the configuration
// before the view is made and loaded.
class WebViewContentWorldTest : public WebViewTest {
protected:
    ScriptResult evaluateIn(const std::shared_ptr<WKWebView>& view, const std::shared_ptr<WKContentWorld>& world,
                            const std::string& script, const std::shared_ptr<WKFrameInfo>& frame = nullptr) {
        auto result = std::make_shared<ScriptResult>();
        // A null frame, the default of this helper, stands for the main frame.
        view->evaluateJavaScriptInFrameInContentWorldCompletionHandler(
            script, frame, world, [result](const nlohmann::json& value, const NSErrorPtr& error) {
                result->done = true;
                result->value = value;
                result->error = error;
            });
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return result->done; }, 20)) << script;
        return *result;
    }
    // A page with one frame of the same host.
    bool loadFramedPage(const std::shared_ptr<WKWebView>& view) {
        navigation_->reset();
        // The HTML comes from the string; the base URL supplies the origin. It has the server's
        // host and port, so the page and the blank.html in its frame share one origin.
        view->loadHTMLString("<html><head><title>Frames</title></head><body><iframe src=\"" + page("blank.html") +
                                 "\"></iframe></body></html>",
                             NSURL::URLWithString(page("frames.html")));
        return KVTestDriver::runUntil([&] { return navigation_->ended(); }, 20);
    }
};

}  // namespace

TEST_F(WebViewContentWorldTest, AWorldKeepsItsGlobalsAndItsHandlerFromThePage) {
    auto world = WKContentWorld::worldWithName("kv-test-world");
    // The same name gives back the same object, so worlds can be compared by pointer, as the
    // message check below does.
    EXPECT_EQ(world, WKContentWorld::worldWithName("kv-test-world"));
    EXPECT_NE(world, WKContentWorld::pageWorld());
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    auto controller = configuration->userContentController();
    auto handler = std::make_shared<RecordingMessageHandler>();
    ASSERT_TRUE(controller->addScriptMessageHandler(handler, world, "relay"));
    // The name was registered in the named world, yet the page world is refused it too: a handler
    // name is unique across the controller.
    EXPECT_FALSE(controller->addScriptMessageHandler(handler, "relay")) << "a name is taken in every world";
    // The true argument limits the script to the main frame. It sets a global to look for later
    // and posts one message that says where it ran.
    controller->addUserScript(std::make_shared<WKUserScript>(
        "window.kept = 'world value';"
        "window.webkit.messageHandlers.relay.postMessage({top: window === window.top, origin: location.origin});",
        WKUserScriptInjectionTime::AtDocumentStart, true, world));
    auto view = makeWebView(configuration);
    ASSERT_TRUE(loadFramedPage(view));
    // The message may arrive after the load has finished, so it gets a wait of its own.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !handler->messages.empty(); }, 20));

    // The message: from the world's own script, in the main frame, which the
    // engine can vouch for since the world runs nowhere else.
    const auto& message = handler->messages.front();
    EXPECT_EQ(message->world(), world);
    ASSERT_TRUE(message->frameInfo());
    EXPECT_TRUE(message->frameInfo()->kvIsSenderFrameReported());
    EXPECT_TRUE(message->frameInfo()->isMainFrame());
    EXPECT_EQ(message->frameInfo()->securityOrigin()->host(), "127.0.0.1");
    // The page came from a string, so this port can only come from the base URL given to the load.
    EXPECT_EQ(message->frameInfo()->securityOrigin()->port(), server().port(KVServerHost::H5));
    EXPECT_EQ(message->body()["top"], true);
    EXPECT_EQ(handler->messages.size(), 1u) << "the frame runs no script of the world";

    // The page's scripts see neither the world's globals nor its handler, and
    // what they replace in their own world stays there.
    EXPECT_EQ(evaluate(view, "typeof window.kept").value, "undefined");
    // Each step is guarded, because the page may have no webkit object at all, and !! reduces the
    // answer to a plain true or false.
    EXPECT_EQ(evaluate(view, "!!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.relay)").value,
              false);
    // Lays two traps in the page's world: a JSON.parse that returns 'trapped', and a setter on
    // Object.prototype that would catch a value assigned to any object's probe property.
    evaluate(view, "JSON.parse = function () { return 'trapped'; }; Object.defineProperty(Object.prototype, 'probe',"
                   " {set: function (v) { window.caught = v; }, configurable: true});");
    EXPECT_EQ(evaluateIn(view, world, "window.kept").value, "world value");
    // With untouched built-ins this is 1 followed by 'secret'. With the page's versions it would
    // be "tundefined": the first letter of 'trapped', then a property that has a setter but no
    // getter.
    EXPECT_EQ(evaluateIn(view, world, "var o = {}; o.probe = 'secret'; JSON.parse('[1]')[0] + o.probe").value, "1secret");
    // The setter never ran, so the value stayed out of the page's world.
    EXPECT_EQ(evaluate(view, "typeof window.caught").value, "undefined");

    // A frame info built by hand and marked as not the main frame; evaluating in it has to give an
    // error and not run in the main frame instead.
    auto subframe = std::make_shared<WKFrameInfo>(false, NSURLRequest(), nullptr, view);
    auto refused = evaluateIn(view, world, "1", subframe);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, WKErrorJavaScriptInvalidFrameTarget);

    // Without a world the call means the page world, so the handler registered in the named world
    // stays until the world is given as well.
    controller->removeScriptMessageHandlerForName("relay");
    EXPECT_TRUE(controller->kvScriptMessageHandlerForName("relay")) << "removing needs the handler's world";
    controller->removeScriptMessageHandlerForName("relay", world);
    EXPECT_FALSE(controller->kvScriptMessageHandlerForName("relay"));
}

TEST_F(WebViewContentWorldTest, WhereTheEngineCannotTellTheFrameItSaysSo) {
    auto world = WKContentWorld::worldWithName("kv-test-every-frame");
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    auto controller = configuration->userContentController();
    auto inWorld = std::make_shared<RecordingMessageHandler>();
    auto inPage = std::make_shared<RecordingMessageHandler>();
    ASSERT_TRUE(controller->addScriptMessageHandler(inWorld, world, "everywhere"));
    ASSERT_TRUE(controller->addScriptMessageHandler(inPage, "page"));
    // The world's script runs in every frame, so its messages could be a frame's.
    controller->addUserScript(std::make_shared<WKUserScript>(
        "window.webkit.messageHandlers.everywhere.postMessage(window === window.top);",
        WKUserScriptInjectionTime::AtDocumentStart, false, world));
    // No world is given, so this one runs in the page world; false lets it run in the subframe
    // too.
    controller->addUserScript(std::make_shared<WKUserScript>("window.webkit.messageHandlers.page.postMessage(1);",
                                                             WKUserScriptInjectionTime::AtDocumentStart, false));
    auto view = makeWebView(configuration);
    ASSERT_TRUE(loadFramedPage(view));
    // Each script runs in the main frame and in the subframe, so each handler should get two
    // messages. They may come in any order and after the load has finished.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return inWorld->messages.size() >= 2 && inPage->messages.size() >= 2; }, 20));
    // This holds for the main frame's own message too, since nothing tells it apart from the
    // subframe's.
    for (const auto& m : inWorld->messages) EXPECT_FALSE(m->frameInfo()->kvIsSenderFrameReported());
    for (const auto& m : inPage->messages) {
        EXPECT_FALSE(m->frameInfo()->kvIsSenderFrameReported());
        EXPECT_TRUE(m->world()->kvIsPageWorld());
    }

    // Navigations: the engine tells a gesture, never the frame.
    navigation_->actionPolicy = [](const WKNavigationAction& action) {
        // Cancelling the kvtest links keeps the page in place while the recorder still notes the
        // action. The URL is checked first, as a request may have none.
        return action.request().URL() && action.request().URL()->scheme() == "kvtest" ? WKNavigationActionPolicy::Cancel
                                                                                      : WKNavigationActionPolicy::Allow;
    };
    // Returns the first recorded action for the URL, or null while there is none, so it also
    // serves as the condition of the wait below.
    auto actionTo = [&](const std::string& url) -> std::shared_ptr<WKNavigationAction> {
        for (const auto& a : navigation_->actions) {
            if (a->request().URL() && a->request().URL()->absoluteString() == url) return a;
        }
        return nullptr;
    };
    // The click comes from an evaluated script, and the engine counts it as a gesture, unlike the
    // timers below.
    evaluate(view, "var a = document.createElement('a'); a.href = 'kvtest://tapped'; document.body.appendChild(a); a.click();");
    // The page's own timers, in the main frame and in its frame, started on load.
    view->loadHTMLString("<html><body><script>setTimeout(function () { location.href = 'kvtest://timer'; }, 0);</script>"
                         "<iframe srcdoc=\"<script>setTimeout(function () { location.href = 'kvtest://frame'; }, 0);</script>\">"
                         "</iframe></body></html>",
                         NSURL::URLWithString(page("timers.html")));
    // The second page was loaded without resetting the recorder, so the tapped action from the
    // first page is still in the list.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return actionTo("kvtest://tapped") && actionTo("kvtest://timer") && actionTo("kvtest://frame"); }, 20));
    EXPECT_TRUE(actionTo("kvtest://tapped")->kvIsUserInitiated());
    EXPECT_FALSE(actionTo("kvtest://timer")->kvIsUserInitiated());
    EXPECT_FALSE(actionTo("kvtest://frame")->kvIsUserInitiated());
    // A target frame is supplied for each of the three, but it is marked as unreported, even for
    // the navigation that began in the subframe.
    for (const char* url : {"kvtest://tapped", "kvtest://timer", "kvtest://frame"}) {
        ASSERT_TRUE(actionTo(url)->targetFrame()) << url;
        EXPECT_FALSE(actionTo(url)->targetFrame()->kvIsSenderFrameReported()) << url;
    }
}
