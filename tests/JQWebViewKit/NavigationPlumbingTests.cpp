// The navigation dispatcher on a web view and the interceptor registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JQWebViewKit/JQBaseWebView.h"
#include "JQWebViewKit/JQWKNavigationDispatcher.h"
#include "JQWebViewKit/JQWebViewInterceptor.h"
#include "UIKit/KVTestDriver.h"

namespace {

// Checks who is told what, without loading a page: the dispatcher's and the registry's methods are
// called directly, with null navigation arguments. Small delegates write to a log or to counters
// that belong to the test, which must outlive them. The dispatcher takes the view's delegate slot
// and passes a finished navigation to its main delegate, or to the further ones when there is no
// main. The registry asks its members in the order they were added. Both hold members weakly, so
// the tests keep them alive through their own pointers.
struct Recorder : WKNavigationDelegate {
    explicit Recorder(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    void webViewDidFinishNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) override {
        log->push_back(name);
    }
    std::string name;
    std::vector<std::string>* log;
};

TEST(NavigationDispatcherTest, TheMainDelegateHearsFirstOtherwiseEveryFurtherOne) {
    KVTestDriver::prepareEnvironment();
    auto webView = JQBaseWebView::webView();
    std::vector<std::string> log;
    auto before = std::make_shared<Recorder>("before", &log);
    webView->setNavigationDelegate(before);

    auto dispatcher = JQWKNavigationDispatcher::install(*webView);
    EXPECT_EQ(webView->navigationDelegate(), dispatcher);
    EXPECT_EQ(JQWKNavigationDispatcher::install(*webView), dispatcher) << "one per view";
    auto a = std::make_shared<Recorder>("a", &log), b = std::make_shared<Recorder>("b", &log);
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    dispatcher->webViewDidFinishNavigation(webView.get(), nullptr);
    // The delegate set before the install hears nothing while the dispatcher is in place, so
    // "before" is missing from the log.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    log.clear();
    auto main = std::make_shared<Recorder>("main", &log);
    dispatcher->setMainDelegate(main);
    dispatcher->webViewDidFinishNavigation(webView.get(), nullptr);
    // Although a and b are still registered, a live main delegate hears alone.
    EXPECT_EQ(log, (std::vector<std::string>{"main"}));

    log.clear();
    // The test held the sole owning pointers, so main and b expire here. With main gone the call
    // falls back to the further delegates, of which a is left.
    main.reset();
    b.reset();  // held weakly
    dispatcher->webViewDidFinishNavigation(webView.get(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));

    JQWKNavigationDispatcher::remove(*webView);
    // Removal puts back the delegate that the install displaced.
    EXPECT_EQ(webView->navigationDelegate(), before);
    EXPECT_FALSE(JQWKNavigationDispatcher::installed(*webView));
}

struct Interceptor : JQWebViewInterceptorDelegate {
    Interceptor(bool wants, int* asked, int* handled) : wants(wants), asked(asked), handled(handled) {}
    bool shouldIntercept() override {
        ++*asked;
        return wants;
    }
    // Only counts; the decision handler is left uncalled, which is enough for the do-nothing
    // handlers passed in this test.
    void webViewNetworkInterceptorWithWebView(WKWebView*, const std::shared_ptr<WKNavigationAction>&,
                                              std::function<void(WKNavigationActionPolicy)>) override {
        ++*handled;
    }
    bool wants;
    int* asked;
    int* handled;
};

TEST(WebViewInterceptorTest, AskingStopsAtTheFirstYesAndHandlingGoesToEveryMember) {
    JQWebViewInterceptor registry;
    EXPECT_FALSE(registry.shouldIntercept());
    // With no members this must simply return.
    registry.handleInterceptorDataWithWebView(nullptr, nullptr, [](WKNavigationActionPolicy) {});

    int asked = 0, handled = 0;
    auto no = std::make_shared<Interceptor>(false, &asked, &handled);
    auto yes = std::make_shared<Interceptor>(true, &asked, &handled);
    auto later = std::make_shared<Interceptor>(true, &asked, &handled);
    for (const auto& member : {no, yes, later}) registry.addDelegate(member);
    EXPECT_TRUE(registry.shouldIntercept());
    // The member "no" is asked and declines, "yes" is asked and accepts, so "later" is not
    // reached: two questions.
    EXPECT_EQ(asked, 2);
    registry.handleInterceptorDataWithWebView(nullptr, nullptr, [](WKNavigationActionPolicy) {});
    // Handling ignores the answers, so even the member that declined is called.
    EXPECT_EQ(handled, 3);

    yes.reset();
    later.reset();  // members are weak
    // This member is still alive, so it leaves by explicit removal, while the other two leave by
    // expiring.
    registry.removeDelegate(no);
    EXPECT_TRUE(registry.delegates().empty());
    EXPECT_FALSE(registry.shouldIntercept());
}

}  // namespace
