// One measured process for WebLaunchBench: "floor" returns at once; "make"
// makes a web view as the app's pool does at launch and lets the main loop
// settle; "load" also loads a blank page into it and waits for the page.
#include <cstring>
#include <memory>

#include "Dispatch/Dispatch.h"
#include "WebKit/WKWebView.h"

namespace {
class Finish : public WKNavigationDelegate {
public:
    bool done = false;
    void webViewDidFinishNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) override { done = true; }
};
}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "floor";
    if (std::strcmp(mode, "floor") == 0) return 0;
    RunLoop::main().adoptCurrentThreadAsMain();
    auto view = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 667));
    RunLoop::main().runUntilIdle();
    if (std::strcmp(mode, "load") == 0) {
        auto finish = std::make_shared<Finish>();
        view->setNavigationDelegate(finish);
        view->loadHTMLString("<html><body></body></html>", nullptr);
        if (!RunLoop::main().runUntil([&] { return finish->done; }, 30)) return 1;
    }
    return 0;
}
