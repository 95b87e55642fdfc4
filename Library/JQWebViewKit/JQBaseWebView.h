// The web view of every web page of the app: the page-bridge scripts at
// document start, inline media, the native-method message handler, and the
// hooks that let the pool hand it out again (JQWKWebViewReuseProtocol).
//
// Idle (no holder, recycleDate set) or in use (a holder, no recycleDate).
// Handing back stops the page, takes the delegates off and shows the blank
// reuse page "kwebkit://reuse-webView", which is never a step of the
// history a user can go back to.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQWebViewKit/JQWKCustomProtocol.h"
#include "Net/NSHTTPCookie.h"
#include "WebKit/WKWebView.h"

class JQWKWebViewReuseProtocol {
public:
    virtual ~JQWKWebViewReuseProtocol() = default;
    virtual void webViewWillReuse() = 0;
    virtual void webViewEndReuse() = 0;
};

class JQBaseWebView : public WKWebView, public JQWKWebViewReuseProtocol {
    OBJC_CLASS(JQBaseWebView, WKWebView)
public:
    // A zero frame and defaultConfiguration().
    static std::shared_ptr<JQBaseWebView> webView();
    // A new configuration: the page-bridge library's script and
    // "OVJsbridge.js" from the kit's bundle (at document start, all frames;
    // missing files are skipped), inline media playing without a user
    // action, the native-method handler under "WKNativeMethodMessage", and
    // the kit's custom schemes ("post", "kwebkit" and any registered).
    static std::shared_ptr<WKWebViewConfiguration> defaultConfiguration();
    // The kit's resource folder "JQWebViewKit.bundle" in the main bundle;
    // "" when there is none.
    static std::string resourceBundlePath();

    JQBaseWebView(CGRect frame, const std::shared_ptr<WKWebViewConfiguration>& configuration);
    ~JQBaseWebView() override;

    std::shared_ptr<NSObject> holderObject() const { return holderObject_.lock(); }
    void setHolderObject(const std::shared_ptr<NSObject>& holder) { holderObject_ = holder; }
    std::optional<double> recycleDate() const { return recycleDate_; }

    // The platform's answers, except that the reuse page never counts.
    bool canGoBack() const;
    bool canGoForward() const;

    void jq_loadRequestURLString(const std::string& urlString);
    void jq_loadRequestURL(const std::shared_ptr<NSURL>& url);
    // The request gets a "Cookie" header "name = value;" for each pair (the
    // last ";" dropped), empty when there are none.
    void jq_loadRequestURL(const std::shared_ptr<NSURL>& url, const std::map<std::string, std::string>& cookies);
    // A post-scheme request (JQWKCustomProtocol::postSchemeRequest) leaves
    // what it carries with this view until its load starts; any other load
    // forgets it.
    void jq_loadRequest(const NSURLRequest& request);
    // What this view's last post-scheme load carries, taken (once) by the
    // load of that address; nullopt for any other address.
    std::optional<JQWKPendingPost> jq_takePendingPost(const std::string& url);
    void jq_loadHTMLTemplate(const std::string& html);
    // Sets the user agent: type 0 replaces it, any other appends the text
    // to the engine's own.
    void jq_syncCustomUserAgentWithType(int type, const std::string& customUserAgent);

    // Routes the custom schemes of every kit web view to the handler (the
    // URL loading system's protocol class); nothing for a missing handler.
    // http and https stay with the engine: it serves them itself.
    static void jq_registerProtocolWithHTTP(bool http, const std::vector<std::string>& customSchemes,
                                            const std::shared_ptr<WKURLSchemeHandler>& protocol);
    static void jq_unregisterProtocolWithHTTP(bool http, const std::vector<std::string>& customSchemes,
                                              const std::shared_ptr<WKURLSchemeHandler>& protocol);
    // The handler registered for a scheme, or nullptr.
    static std::shared_ptr<WKURLSchemeHandler> registeredProtocolForScheme(const std::string& scheme);

    void webViewWillReuse() override;
    void webViewEndReuse() override;

private:
    std::weak_ptr<NSObject> holderObject_;
    std::optional<double> recycleDate_;
    std::optional<JQWKPendingPost> pendingPost_;
};

// Writes cookies into a web view's own cookie store; the completion runs
// once, when the store has confirmed the last one (at once for none).
void writeCookie(WKWebView& webView, const std::vector<NSHTTPCookie>& cookies, std::function<void()> completion);
