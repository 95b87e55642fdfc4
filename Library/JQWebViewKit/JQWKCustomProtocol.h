// Carries POST requests into a web view and serves the blank page a
// handed-back web view shows.
//
// A web view cannot load a POST request with its body kept, so the request
// goes in rewritten to the "post" scheme with its body and scheme in the
// headers "bodyParam" and "oldScheme" (and its "Cookie" header kept); this
// class turns such a request back into the real POST and loads it with the
// shared URL session. "kwebkit://reuse-webView" is answered with a fixed
// empty page without any network access, never cached.
//
// The engine hands a custom-scheme handler only its own headers, so the
// kit's web view keeps what a rewritten request carries (JQWKPendingPost)
// from its jq_loadRequest until that load starts, and the protocol takes it
// from the view that loads. Nothing is kept anywhere else: a POST rewritten
// and never loaded, or loaded by another view, is never sent when a page
// links to the same post-scheme address, and a view's own entry goes once
// used, when the view loads something else, and with the view.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLSession.h"
#include "Net/NSURLSessionDataTask.h"
#include "WebKit/WKURLSchemeHandler.h"

inline const std::string kJQReuseWebViewURL = "kwebkit://reuse-webView";

// What a rewritten POST request carries for its post-scheme address.
struct JQWKPendingPost {
    std::string url;  // the post-scheme address
    std::string body, scheme;
    std::optional<std::string> cookie;
};

// A network answer reaches the protocol on the main queue through a weak
// reference: a protocol let go with a request in flight is not touched.
class JQWKCustomProtocol : public WKURLSchemeHandler, public std::enable_shared_from_this<JQWKCustomProtocol> {
public:
    // True for the "post" scheme and the reuse page.
    static bool canInitWithRequest(const NSURLRequest& request);
    // The rebuilt POST request for a post-scheme request (method POST, body
    // from "bodyParam", the original scheme back, only the "Cookie" header
    // kept); nullopt when the request names no http(s) scheme to go back
    // to. Any other request unchanged.
    static std::optional<NSURLRequest> canonicalRequestForRequest(const NSURLRequest& request);
    // The post-scheme form of a POST request: the scheme becomes "post", the
    // body goes to "bodyParam", the scheme to "oldScheme", the "Cookie"
    // header is carried over.
    static NSURLRequest postSchemeRequest(const NSURLRequest& request);
    // What a post-scheme request made by postSchemeRequest carries; nullopt
    // for any other request (a page's link to "post:" among them).
    static std::optional<JQWKPendingPost> pendingPostOfRequest(const NSURLRequest& request);
    // The reuse page's HTML.
    static const std::string& reusePageHTML();

    // The session that loads rebuilt POST requests: the shared session
    // unless the owner gives one (with the server trust its hosts need).
    std::shared_ptr<NSURLSession> session() const;
    void setSession(std::shared_ptr<NSURLSession> session) { session_ = std::move(session); }

    void webViewStartURLSchemeTask(WKWebView* webView, const std::shared_ptr<WKURLSchemeTask>& task) override;
    void webViewStopURLSchemeTask(WKWebView* webView, const std::shared_ptr<WKURLSchemeTask>& task) override;

private:
    std::shared_ptr<NSURLSession> session_;
    // The network task serving each running scheme task.
    std::map<const WKURLSchemeTask*, std::shared_ptr<NSURLSessionDataTask>> dataTasks_;
};
