// A web view: loads pages over HTTP(S) or custom schemes, runs their
// scripts, keeps cookies in its data store and draws the page offscreen so
// that snapshots have real pixels.
//
// The engine runs in this process on the main thread; its events are
// delivered while the main run loop runs (RunLoop::run, runUntil,
// runUntilIdle, runFor and the test driver's advance/settle), so code that
// waits for a page runs the main loop until the delegate has been told, for
// example RunLoop::main().runUntil([&] { return finished; }, 10). Every
// delegate call and completion comes on the main thread.
//
// The engine starts with a view's first page, script or snapshot, not when
// the view is made. Without DISPLAY or WAYLAND_DISPLAY the first start
// brings up a private X server for the process (Xvfb), removed at exit.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Net/NSURLRequest.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"
#include "WebKit/WKBackForwardList.h"
#include "WebKit/WKContentWorld.h"
#include "WebKit/WKError.h"
#include "WebKit/WKFrameInfo.h"
#include "WebKit/WKNavigation.h"
#include "WebKit/WKNavigationDelegate.h"
#include "WebKit/WKSnapshotConfiguration.h"
#include "WebKit/WKUIDelegate.h"
#include "WebKit/WKWebViewConfiguration.h"

// A script's result as JSON (null when it has none, or for undefined) or the
// error that stopped it.
using WKScriptCompletionHandler = std::function<void(const nlohmann::json& result, const NSErrorPtr& error)>;

class WKWebView : public UIView {
    OBJC_CLASS(WKWebView, UIView)
public:
    // A zero frame and a new default configuration.
    WKWebView();
    explicit WKWebView(CGRect frame);
    // initWithFrame:configuration: (nullptr: a new default configuration).
    WKWebView(CGRect frame, const std::shared_ptr<WKWebViewConfiguration>& configuration);
    ~WKWebView() override;

    // The view's copy of its configuration.
    const std::shared_ptr<WKWebViewConfiguration>& configuration() const { return configuration_; }

    std::shared_ptr<WKNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    void setNavigationDelegate(const std::shared_ptr<WKNavigationDelegate>& delegate) { navigationDelegate_ = delegate; }
    std::shared_ptr<WKUIDelegate> UIDelegate() const { return uiDelegate_.lock(); }
    void setUIDelegate(const std::shared_ptr<WKUIDelegate>& delegate) { uiDelegate_ = delegate; }

    // ------------------------------------------------------------ loading
    // loadRequest sends the request's header fields. Its method and body are
    // not the engine's to take: pages are fetched with GET (the kit turns a
    // POST into its post scheme). The engine's cookie jar writes the Cookie
    // header of every request itself, so the cookies a request's Cookie
    // header names are first added to the view's store for the request's
    // host (the load starts once the store has them) and then go with the
    // store's own.
    // Each starts a navigation and answers its token (nullptr when nothing
    // is loaded: no URL, or reload without a page).
    std::shared_ptr<WKNavigation> loadRequest(const NSURLRequest& request);
    std::shared_ptr<WKNavigation> loadHTMLString(const std::string& string, const std::shared_ptr<NSURL>& baseURL);
    std::shared_ptr<WKNavigation> loadData(const NSData& data, const std::string& MIMEType,
                                           const std::string& characterEncodingName, const std::shared_ptr<NSURL>& baseURL);
    std::shared_ptr<WKNavigation> reload();
    std::shared_ptr<WKNavigation> reloadFromOrigin();
    void stopLoading();
    std::shared_ptr<WKNavigation> goBack();
    std::shared_ptr<WKNavigation> goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    std::shared_ptr<WKBackForwardList> backForwardList() const;

    // ------------------------------------------------------------ state
    // Observable (addObserverForKeyPath) as on the platform, each change
    // announced once on the main thread as the engine reports it:
    // "estimatedProgress" (double), "title" (std::string), "loading" (bool),
    // "URL" (std::shared_ptr<NSURL>), "canGoBack" and "canGoForward" (bool).
    // The page's URL (the one being loaded once a navigation starts);
    // nullptr before any load.
    std::shared_ptr<NSURL> URL() const;
    std::string title() const;
    // 0 to 1 through the current load; 1 when nothing loads.
    double estimatedProgress() const;
    bool isLoading() const;
    // Whether the page was served over HTTPS (or a secure custom scheme)
    // with a certificate the engine accepted.
    bool hasOnlySecureContent() const;

    // Replaces the whole user agent of the view's requests and of
    // navigator.userAgent; an empty text or nullopt goes back to the engine's
    // own (with the configuration's application name).
    const std::optional<std::string>& customUserAgent() const { return customUserAgent_; }
    void setCustomUserAgent(const std::optional<std::string>& userAgent);

    // The scroll view that holds the page's content view (a "WKContentView").
    std::shared_ptr<UIScrollView> scrollView() const { return scrollView_; }

    // ------------------------------------------------------------ scripts
    // Runs the script in the page's main frame and returns at once; the
    // completion (which may be empty) gets the result on the main thread
    // after the run loop has turned: JSON of the value (null for undefined),
    // or an error: WKErrorJavaScriptExceptionOccurred with the exception's
    // text, WKErrorJavaScriptResultTypeIsUnsupported for a value with no
    // JSON form, WKErrorWebViewInvalidated when the view is gone first.
    void evaluateJavaScript(const std::string& script, WKScriptCompletionHandler completionHandler);
    // The same in a content world: the script sees that world's globals, not
    // the page's. The engine runs scripts in the main frame only: a frame
    // that is not the main frame is answered WKErrorJavaScriptInvalidFrameTarget.
    void evaluateJavaScriptInFrameInContentWorldCompletionHandler(const std::string& script,
                                                                  const std::shared_ptr<WKFrameInfo>& frame,
                                                                  const std::shared_ptr<WKContentWorld>& contentWorld,
                                                                  WKScriptCompletionHandler completionHandler);

    // ------------------------------------------------------------ snapshots
    // The visible page (or the configuration's rect of it) as an image at
    // the screen's scale (scaled to the snapshot width, in points, when one
    // is given); the
    // completion runs on the main thread with the image, or nullptr and an
    // error when the view has no size or the engine could not draw.
    void takeSnapshotWithConfiguration(
        const std::shared_ptr<WKSnapshotConfiguration>& configuration,
        std::function<void(const std::shared_ptr<UIImage>& image, const NSErrorPtr& error)> completionHandler);

    // What the screen shows of the page: the engine draws offscreen, so the
    // view keeps the page as it was last painted (taken when a navigation
    // finishes and whenever kvRepaint asks) and draws that where it stands.
    // nullptr until the page has first been painted.
    const std::shared_ptr<UIImage>& kvLastPaint() const { return lastPaint_; }
    // How many paints have been kept: a caller waiting for the page to show
    // waits for this to grow.
    uint64_t kvPaintCount() const { return paintCount_; }
    // Paints the visible page again and keeps it; `done` (which may be empty)
    // runs on the main thread once it is kept, or once the engine could not
    // draw (the last paint then stays).
    void kvRepaint(std::function<void()> done = {});
    void drawRect(CGRect rect) override;

    // Keep the engine's offscreen page the size of the view.
    void setFrame(CGRect frame) override;
    void setBounds(CGRect bounds) override;

    // The member's finger on the page (what the content view's touches
    // become): a mouse button pressed or released at `point` (in the view's
    // points), with the pointer moved there first. The page gets real input
    // events: trusted, and a user gesture for what they start. Nothing
    // before the page's engine has started, nor for a view shown in place in
    // a desktop window (the engine has the real pointer there).
    void kvSendPointerButton(bool press, CGPoint point);

    // The engine side (opaque here); asking for it starts it.
    struct Engine;
    Engine& kvEngine() const { return startedEngine(); }
    bool kvHasEngine() const { return engine_ != nullptr; }
    // Whether any web view of the process has started the engine (and, on a
    // machine without a display, the private X server).
    static bool kvIsEngineStarted();

private:
    void setUp(const std::shared_ptr<WKWebViewConfiguration>& configuration);
    Engine& startedEngine() const;
    void startEngine();

    std::shared_ptr<WKWebViewConfiguration> configuration_;
    std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WKUIDelegate> uiDelegate_;
    std::optional<std::string> customUserAgent_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::unique_ptr<Engine> engine_;
    std::shared_ptr<UIImage> lastPaint_;
    uint64_t paintCount_ = 0;
};
