/*
 * Answers scheme tasks from two sources: a fixed HTML string for the reuse page, and a URL session
 * for post-scheme requests rebuilt into http(s) POSTs. postSchemeRequest packs body, scheme and
 * cookie into headers and canonicalRequestForRequest unpacks them; pendingPostOfRequest copies the
 * same values out, so that a starting task can put them back when its headers arrive without them.
 * A network task stays in dataTasks_ under its scheme task from the start until its answer reaches
 * the main queue or the engine stops it.
 */
#include "JQWebViewKit/JQWKCustomProtocol.h"

#include <algorithm>
#include <cctype>

#include "Dispatch/Dispatch.h"
#include "JQWebViewKit/JQBaseWebView.h"
#include "Net/NSURLError.h"
#include "Net/NSURLResponse.h"
#include "Net/NSURLSession.h"
#include "WebKit/WKURLSchemeTask.h"

namespace {
std::string asciiLower(std::string text) {
    // tolower is undefined for negative values, which bytes above 127 are where char is signed,
    // hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The URL text with the first occurrence of `from` replaced by `to`.
std::string replaceFirst(const std::string& text, const std::string& from, const std::string& to) {
    // find places an empty text at position 0, which would put `to` in front of the address, so an
    // empty `from` counts as not found.
    const size_t at = from.empty() ? std::string::npos : text.find(from);
    if (at == std::string::npos) return text;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

bool isReusePage(const NSURLRequest& request) {
    // The constant has a capital letter in its host, so both sides are lowered and an address
    // normalised to lower case still matches.
    return request.URL() && asciiLower(request.URL()->absoluteString()) == asciiLower(kJQReuseWebViewURL);
}
}  // namespace

const std::string& JQWKCustomProtocol::reusePageHTML() {
    static const std::string html =
        "<!DOCTYPE html><html><head><meta name=\"viewport\" "
        "content=\"initial-scale=1.0,width=device-width,user-scalable=no\"><title>RUZidIvi-Reuse</title></head>"
        "<body></body></html>";
    return html;
}

bool JQWKCustomProtocol::canInitWithRequest(const NSURLRequest& request) {
    if (!request.URL()) return false;
    return request.URL()->scheme() == "post" || isReusePage(request);
}

std::optional<NSURLRequest> JQWKCustomProtocol::canonicalRequestForRequest(const NSURLRequest& request) {
    // The reuse page leaves here unchanged and is recognised later by the caller.
    if (!request.URL() || request.URL()->scheme() != "post") return request;
    // Only the app's own rewriting makes these, and only from web
    // addresses; a page linking to "post:" directly names no scheme to go
    // back to and loads nothing.
    const std::string oldScheme = asciiLower(request.valueForHTTPHeaderField("oldScheme").value_or(""));
    // A missing header reads as an empty scheme and is refused here too, while "HTTPS" passes
    // because it was lowered first.
    if (oldScheme != "http" && oldScheme != "https") return std::nullopt;
    auto url = NSURL::URLWithString(replaceFirst(request.URL()->absoluteString(), "post", oldScheme));
    if (!url) return std::nullopt;
    // Built from the bare address, so the carrier headers bodyParam and oldScheme don't travel to
    // the server.
    NSMutableURLRequest post{url};
    post.setHTTPMethod("POST");
    const std::string body = request.valueForHTTPHeaderField("bodyParam").value_or("");
    post.setHTTPBody(NSData(body.begin(), body.end()));
    if (auto cookie = request.valueForHTTPHeaderField("Cookie")) post.setValue(*cookie, "Cookie");
    return NSURLRequest(post);
}

NSURLRequest JQWKCustomProtocol::postSchemeRequest(const NSURLRequest& request) {
    const std::string scheme = request.URL() ? request.URL()->scheme() : std::string();
    const std::string text = request.URL() ? request.URL()->absoluteString() : std::string();
    NSMutableURLRequest rewritten{NSURL::URLWithString(replaceFirst(text, scheme, "post"))};
    // A request without a body still gets an empty bodyParam, which is turned back into an empty
    // body.
    const NSData body = request.HTTPBody().value_or(NSData());
    rewritten.setValue(std::string(body.begin(), body.end()), "bodyParam");
    rewritten.setValue(scheme, "oldScheme");
    if (const auto cookie = request.valueForHTTPHeaderField("Cookie")) rewritten.setValue(*cookie, "Cookie");
    return NSURLRequest(rewritten);
}

std::optional<JQWKPendingPost> JQWKCustomProtocol::pendingPostOfRequest(const NSURLRequest& request) {
    if (!request.URL() || request.URL()->scheme() != "post") return std::nullopt;
    auto scheme = request.valueForHTTPHeaderField("oldScheme");
    // oldScheme is the mark of a rewritten request; a missing bodyParam is tolerated and read as
    // an empty body.
    if (!scheme) return std::nullopt;
    return JQWKPendingPost{request.URL()->absoluteString(), request.valueForHTTPHeaderField("bodyParam").value_or(""),
                           *scheme, request.valueForHTTPHeaderField("Cookie")};
}

std::shared_ptr<NSURLSession> JQWKCustomProtocol::session() const {
    // Looked up for each task, so a session set later serves only the tasks started after it.
    return session_ ? session_ : NSURLSession::sharedSession();
}

void JQWKCustomProtocol::webViewStartURLSchemeTask(WKWebView* webView, const std::shared_ptr<WKURLSchemeTask>& task) {
    NSURLRequest request = task->request();
    auto* loading = dynamic_cast<JQBaseWebView*>(webView);
    // Only a request that lost its oldScheme takes the view's pending entry; one that still has
    // its headers leaves the entry alone. In another kind of web view the cast gives null and
    // nothing is restored.
    if (loading && request.URL() && request.URL()->scheme() == "post" &&
        !request.valueForHTTPHeaderField("oldScheme")) {
        if (auto pending = loading->jq_takePendingPost(request.URL()->absoluteString())) {
            NSMutableURLRequest restored{request};
            restored.setValue(pending->body, "bodyParam");
            restored.setValue(pending->scheme, "oldScheme");
            if (pending->cookie) restored.setValue(*pending->cookie, "Cookie");
            request = NSURLRequest(restored);
        }
    }
    const auto canonical = canonicalRequestForRequest(request);
    if (!canonical) {
        // The task has to be ended with an error, or the page would go on waiting for an answer.
        task->didFailWithError(NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorUnsupportedURL, {}));
        return;
    }
    if (isReusePage(*canonical)) {
        const std::string& html = reusePageHTML();
        // WebKit expects the response before the data and the finish last. The length is in bytes,
        // which is what size() counts.
        task->didReceiveResponse(std::make_shared<NSURLResponse>(canonical->URL(), "text/html",
                                                                 static_cast<int64_t>(html.size()), "UTF-8"));
        task->didReceiveData(NSData(html.begin(), html.end()));
        task->didFinish();
        return;
    }
    std::weak_ptr<WKURLSchemeTask> weakTask = task;
    // The raw pointer serves only as a map key and is never dereferenced; the task itself is
    // reached through the weak reference.
    const WKURLSchemeTask* key = task.get();
    auto dataTask = session()->dataTaskWithRequest(
        *canonical, [weakTask, key, weakSelf = weak_from_this()](const std::optional<NSData>& data,
                                                                const std::shared_ptr<NSURLResponse>& response,
                                                                const NSErrorPtr& error) {
            // The web view takes answers on the main thread only.
            dispatch_async(dispatch_get_main_queue(), [weakTask, key, weakSelf, data, response, error] {
                // The entry goes before the checks below, so it is also dropped when the task is
                // gone or no longer active.
                if (auto self = weakSelf.lock()) self->dataTasks_.erase(key);
                auto task = weakTask.lock();
                // WebKit raises an exception when a stopped task is given an answer, so an
                // inactive one is left alone.
                if (!task || !task->kvIsActive()) return;
                if (error) return task->didFailWithError(error);
                task->didReceiveResponse(response);
                if (data) task->didReceiveData(*data);
                task->didFinish();
            });
        });
    // Stored before the task runs, so that a stop can find it.
    dataTasks_[key] = dataTask;
    dataTask->resume();
}

void JQWKCustomProtocol::webViewStopURLSchemeTask(WKWebView*, const std::shared_ptr<WKURLSchemeTask>& task) {
    auto it = dataTasks_.find(task.get());
    // Reuse page tasks never have an entry, and answered ones have already lost theirs.
    if (it == dataTasks_.end()) return;
    it->second->cancel();
    dataTasks_.erase(it);
}
