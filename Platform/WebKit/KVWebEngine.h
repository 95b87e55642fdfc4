// Internal to the WebKit library: the in-process WebKitGTK engine behind the
// WK classes. Everything here runs on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "WebKit/WKHTTPCookieStore.h"
#include "WebKit/WKURLSchemeTask.h"
#include "WebKit/WKUserContentController.h"
#include "WebKit/WKWebView.h"
#include "WebKit/WKSecurityOrigin.h"
#include "WebKit/WKWebsiteDataStore.h"

namespace kv::webkit {

// Gives the process a display (a private X server when it has none),
// initialises GTK and makes the main run loop deliver the engine's events.
// Idempotent; aborts with a message when no display can be had.
void ensureStarted();
bool isStarted();

// Makes the engine's views made from now on draw at `scale` device pixels a
// point (the screen's scale), so pages are painted as sharp as the phone
// paints them. A view takes the display's scale when it is made (a later
// change does not reach its page); on a display that is not X11 the
// display's own scale stays.
void useWindowScale(int scale);
// A desktop window showing web views in place draws its own pixels: while it
// holds the display's scale, the display stays at `scale` (the window's
// pixels are its own) and useWindowScale changes nothing; views made then
// paint at that scale. release gives useWindowScale back its say.
void holdWindowScale(int scale);
void releaseWindowScale();

// The JSON form of a script value; nullopt for a value that has none
// (a function, a symbol). undefined is null.
std::optional<nlohmann::json> jsonFromValue(JSCValue* value);

// An engine error as the platform reports it: network failures in
// NSURLErrorDomain with the platform's codes, policy interruptions in
// "WebKitErrorDomain", the failing URL under NSURLErrorFailingURLStringErrorKey.
NSErrorPtr errorFromGError(const GError* error, const std::string& failingURL);

// The trust of kvSetTrustedCertificates: whether `certificate` (the server's,
// with its issuers) is trusted for `host`; applies it to a context.
bool isTrustedCertificate(const std::string& host, GTlsCertificate* certificate);
void applyTrust(WebKitWebContext* context);

WKWebView* webViewFor(WebKitWebView* view);

// The origin of a document at `url` (an opaque one for none).
std::shared_ptr<WKSecurityOrigin> securityOriginOf(const std::shared_ptr<NSURL>& url);

// Contexts made by data stores: they get the trust now and when it changes.
void registerContext(WebKitWebContext* context);
void unregisterContext(WebKitWebContext* context);

// A heap-held callback for the engine's asynchronous calls.
template <class F>
struct Callback {
    F function;
    static gpointer make(F f) { return new Callback{std::move(f)}; }
    static F take(gpointer data) {
        auto* c = static_cast<Callback*>(data);
        F f = std::move(c->function);
        delete c;
        return f;
    }
};

}  // namespace kv::webkit

struct WKWebsiteDataStore::Engine {
    WebKitWebContext* context = nullptr;
    std::set<std::string> schemes;  // registered with the context
    ~Engine();
    void registerScheme(const std::string& scheme);
};

struct WKUserContentController::Engine {
    WKUserContentController* owner = nullptr;
    // The engine's managers of the views made with this controller, one a
    // view: a message then names the view that posted it.
    std::set<WebKitUserContentManager*> managers;
    void attach(WebKitUserContentManager* manager);
    void detach(WebKitUserContentManager* manager);
    void syncScripts(WebKitUserContentManager* manager) const;
    void registerHandler(WebKitUserContentManager* manager, const std::string& name) const;
    void unregisterHandler(WebKitUserContentManager* manager, const std::string& name) const;
};

struct WKURLSchemeTask::Engine {
    WebKitURISchemeRequest* request = nullptr;  // referenced until the task ends
    std::weak_ptr<WKWebView> webView;
    std::shared_ptr<NSURLResponse> response;
    std::string body;
    bool ended = false;
    ~Engine();
    void end();
};

struct WKWebView::Engine {
    WKWebView* owner = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* manager = nullptr;
    WebKitSettings* settings = nullptr;
    std::shared_ptr<WKUserContentController> controller;
    std::shared_ptr<WKWebsiteDataStore> dataStore;

    // The navigation the engine is on (from load start to finish or failure)
    // and the one a load call made before the engine started it.
    std::shared_ptr<WKNavigation> current;
    std::shared_ptr<WKNavigation> requested;
    // Navigation calls made, so a load still waiting on its cookies knows
    // another call (a load, reload, back, forward or stop) replaced it.
    uint64_t loads = 0;
    // Every navigation call starts here: it supersedes a waiting load and
    // answers the new navigation's token (kept as `requested` until the
    // engine starts it).
    std::shared_ptr<WKNavigation> beginNavigation();
    // What stopLoading needs of it: a waiting load is dropped.
    void supersedeNavigation();
    // The main frame's document as last committed: what a message from a
    // main-frame-only script world is attributed to (the URL the view shows
    // moves on as soon as a navigation starts, before its document exists).
    std::shared_ptr<NSURL> committedURL;
    bool failed = false;
    bool tlsRetry = false;
    bool tlsRefused = false;  // the failure that follows is the refused certificate
    std::string title;
    std::vector<std::shared_ptr<WKURLSchemeTask>> tasks;
    std::vector<gulong> handlers;
    gulong historyHandler = 0;  // on the engine's back-forward list
    // What observers were last told, so that each change is announced once
    // with its old value.
    struct Observed {
        double progress = 0;
        std::string title;
        bool loading = false;
        std::string url;
        bool canGoBack = false;
        bool canGoForward = false;
    } observed;
    // Announces the observable properties that differ from `observed`.
    void announceChanges();
    // Cancelled when the view goes: script and snapshot answers still
    // pending then end with the view.
    GCancellable* cancellable = nullptr;
    // Answers the engine owes (scripts, snapshots): the engine drops them
    // when its view goes, so the view answers them itself then.
    struct Pending {
        bool done = false;
        std::function<void()> invalidate;
    };
    std::vector<std::shared_ptr<Pending>> pending;
    std::shared_ptr<Pending> expect(std::function<void()> invalidate);
    void settle(const std::shared_ptr<Pending>& answer);

    void stopTasks();

    // In place: the engine's widget shown by a desktop window inside
    // `container` (a GtkLayout clipping it) at `x`, `y` of the container's
    // pixels, `scale` pixels a point. The page keeps its layout in points
    // (it is zoomed by the scale). Moving it again only moves or resizes it.
    void place(GtkWidget* container, int x, int y, double scale);
    // Back in its offscreen window at one pixel a point; the view's last
    // paint is taken again, since the page may have changed in place.
    void unplace();
    bool isPlaced() const { return placedIn != nullptr; }
    GtkWidget* placedIn = nullptr;
    double placedScale = 0;
    gulong focusHandler = 0;  // a press in the page takes the keyboard
    // Sizes the engine's widget for the view's bounds (in place: times the
    // scale).
    void fitWidget();
};
