/*
 * Gives each data store its own WebKitGTK context, made on first need, and clears website data
 * through it. It also bridges custom URL schemes: the context calls back for a request, the owning
 * view's configuration supplies the handler, and a task carries the handler's answer back to the
 * engine. A task takes a response, then data, then a finish, and buffers the body until that
 * finish; a failure may come at any point before the end. Both the view's task list and the
 * handler can hold a task, so ending it releases the engine's request and takes it off the list.
 */
#include <algorithm>
#include <map>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"

#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLError.h"
#include "WebKit/KVWebEngine.h"
#include "WebKit/WKWebsiteDataStore.h"

OBJC_REGISTER(WKWebsiteDataStore);
OBJC_REGISTER(WKURLSchemeTask);

using kv::webkit::webViewFor;

WKWebsiteDataStore::WKWebsiteDataStore() : engine_(std::make_unique<Engine>()) {}

// The engine's context is made when a view or the cookie store first needs
// it: a store made with a configuration starts nothing.
WKWebsiteDataStore::Engine& WKWebsiteDataStore::kvEngine() {
    if (engine_->context) return *engine_;
    kv::webkit::ensureStarted();
    // The context is ephemeral for the default store as well, so neither kind of store keeps its
    // data on disk.
    engine_->context = webkit_web_context_new_ephemeral();
    // Pages are always asked of their server again: what a test server
    // answers now is what the view shows.
    webkit_web_context_set_cache_model(engine_->context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // A page whose certificate has errors fails to load instead of being shown.
    webkit_website_data_manager_set_tls_errors_policy(webkit_web_context_get_website_data_manager(engine_->context),
                                                      WEBKIT_TLS_ERRORS_POLICY_FAIL);
    kv::webkit::registerContext(engine_->context);
    return *engine_;
}

WKWebsiteDataStore::~WKWebsiteDataStore() = default;

WKWebsiteDataStore::Engine::~Engine() {
    if (!context) return;
    // Unregistering comes before the unref, while the pointer still names a live context.
    kv::webkit::unregisterContext(context);
    g_object_unref(context);
}

std::shared_ptr<WKWebsiteDataStore> WKWebsiteDataStore::defaultDataStore() {
    // The pointer is allocated and never deleted, so the default store is not torn down during
    // static destruction at exit.
    static auto* store = new std::shared_ptr<WKWebsiteDataStore>(std::make_shared<WKWebsiteDataStore>());
    return *store;
}

std::shared_ptr<WKWebsiteDataStore> WKWebsiteDataStore::nonPersistentDataStore() {
    return std::make_shared<WKWebsiteDataStore>();
}

namespace {

// Both the list of supported types and the removal mask come from this table, so a type added here
// is at once listed and removable.
const std::map<std::string, WebKitWebsiteDataTypes>& websiteDataTypes() {
    static const std::map<std::string, WebKitWebsiteDataTypes> types{
        {"WKWebsiteDataTypeCookies", WEBKIT_WEBSITE_DATA_COOKIES},
        {"WKWebsiteDataTypeDiskCache", WEBKIT_WEBSITE_DATA_DISK_CACHE},
        {"WKWebsiteDataTypeMemoryCache", WEBKIT_WEBSITE_DATA_MEMORY_CACHE},
        {"WKWebsiteDataTypeLocalStorage", WEBKIT_WEBSITE_DATA_LOCAL_STORAGE},
        {"WKWebsiteDataTypeSessionStorage", WEBKIT_WEBSITE_DATA_SESSION_STORAGE},
        {"WKWebsiteDataTypeIndexedDBDatabases", WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES},
        {"WKWebsiteDataTypeWebSQLDatabases", WEBKIT_WEBSITE_DATA_WEBSQL_DATABASES},
        {"WKWebsiteDataTypeOfflineWebApplicationCache", WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE},
        {"WKWebsiteDataTypeServiceWorkerRegistrations", WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS},
        {"WKWebsiteDataTypeFetchCache", WEBKIT_WEBSITE_DATA_DOM_CACHE},
    };
    return types;
}

}  // namespace

std::set<std::string> WKWebsiteDataStore::allWebsiteDataTypes() {
    std::set<std::string> all;
    for (const auto& [name, type] : websiteDataTypes()) all.insert(name);
    return all;
}

void WKWebsiteDataStore::removeDataOfTypes(const std::set<std::string>& types, double modifiedSince,
                                           std::function<void()> completion) {
    using Done = std::function<void()>;
    // The completion holds the store, which keeps the context alive until the asynchronous clear
    // has ended. This needs a store owned by a shared_ptr, as both factory functions make it.
    auto self = std::static_pointer_cast<WKWebsiteDataStore>(shared_from_this());
    Done done = [self, completion = std::move(completion)] {
        if (completion) completion();
    };
    unsigned mask = 0;
    for (const auto& name : types) {
        auto it = websiteDataTypes().find(name);
        // Names missing from the table are skipped; if none is known the mask stays 0 and nothing
        // is cleared.
        if (it != websiteDataTypes().end()) mask |= it->second;
    }
    // Without a context no page has stored anything here. The completion is still queued, not
    // called directly, so callers see the same asynchronous order in both cases.
    if (!engine_->context || mask == 0) {
        dispatch_async(dispatch_get_main_queue(), std::move(done));
        return;
    }
    // The engine measures back from now: the span since `modifiedSince`, in
    // microseconds; 0 is everything.
    GTimeSpan span = 0;
    if (modifiedSince > 0) {
        const double seconds = KVClock::wallNow() - modifiedSince;
        // With now at 1010 and modifiedSince at 1000 the span is 10 s, or 10000000 microseconds. A
        // time at or after now gives 1, because 0 would clear everything.
        span = seconds > 0 ? static_cast<GTimeSpan>(seconds * G_TIME_SPAN_SECOND) : 1;
    }
    webkit_website_data_manager_clear(
        webkit_web_context_get_website_data_manager(engine_->context), static_cast<WebKitWebsiteDataTypes>(mask), span,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            Done d = kv::webkit::Callback<Done>::take(data);
            webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
            d();
        },
        kv::webkit::Callback<Done>::make(std::move(done)));
}

std::shared_ptr<WKHTTPCookieStore> WKWebsiteDataStore::httpCookieStore() {
    // Made here and not in the constructor, since shared_from_this() works only once a shared_ptr
    // owns the store.
    if (!cookieStore_) {
        cookieStore_ = std::make_shared<WKHTTPCookieStore>(std::static_pointer_cast<WKWebsiteDataStore>(shared_from_this()));
    }
    return cookieStore_;
}


// ------------------------------------------------------------ custom schemes

namespace {

NSURLRequest requestOf(WebKitURISchemeRequest* request) {
    NSMutableURLRequest result(NSURL::URLWithString(webkit_uri_scheme_request_get_uri(request)));
    if (const char* method = webkit_uri_scheme_request_get_http_method(request)) result.setHTTPMethod(method);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                static_cast<NSMutableURLRequest*>(data)->setValue(std::string(value), name);
            },
            &result);
    }
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
        NSData bytes;
        uint8_t buffer[16384];
        gssize n;
        // Reads block until the stream ends. A body of 40000 bytes takes at least three: 16384,
        // 16384 and 7232.
        while ((n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        // The getter hands over a reference to the stream, so it is released here.
        g_object_unref(body);
        if (!bytes.empty()) result.setHTTPBody(std::move(bytes));
    }
    return result;
}

void startSchemeTask(WebKitURISchemeRequest* request, gpointer) {
    WKWebView* owner = webViewFor(webkit_uri_scheme_request_get_web_view(request));
    const std::string scheme = webkit_uri_scheme_request_get_scheme(request);
    // The handler is looked up per request through the view that asked, so views sharing one
    // context can answer the same scheme with different handlers.
    auto handler = owner ? owner->configuration()->urlSchemeHandlerForURLScheme(scheme) : nullptr;
    if (!handler) {
        GError* error = g_error_new(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL,
                                    "unsupported URL scheme %s", scheme.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto engine = std::make_shared<WKURLSchemeTask::Engine>();
    // The extra reference lets the handler answer after this callback has returned; end() or the
    // destructor gives it back.
    engine->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    engine->webView = std::static_pointer_cast<WKWebView>(owner->shared_from_this());
    auto task = std::make_shared<WKURLSchemeTask>(requestOf(request), engine);
    // The task is listed before the handler runs, because a handler that answers at once makes
    // end() remove it; listed afterwards, a finished task would stay.
    owner->kvEngine().tasks.push_back(task);
    handler->webViewStartURLSchemeTask(owner, task);
}

}  // namespace

void WKWebsiteDataStore::Engine::registerScheme(const std::string& scheme) {
    // Views sharing the store may ask for the same scheme again; only the first call registers it.
    // The context must already exist.
    if (!schemes.insert(scheme).second) return;
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), startSchemeTask, nullptr, nullptr);
}

WKURLSchemeTask::WKURLSchemeTask(NSURLRequest request, std::shared_ptr<Engine> engine)
    : request_(std::move(request)), engine_(std::move(engine)) {}

WKURLSchemeTask::~WKURLSchemeTask() = default;

WKURLSchemeTask::Engine::~Engine() {
    // A null request means end() has run and the engine already has its answer, so it is not
    // answered twice.
    if (!request) return;
    // A task dropped unanswered still ends the page's load.
    GError* error = g_error_new(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "the load was not answered");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_object_unref(request);
}

void WKURLSchemeTask::Engine::end() {
    ended = true;
    if (request) {
        g_object_unref(request);
        // Cleared so that the destructor does not finish the request a second time.
        request = nullptr;
    }
    if (auto view = webView.lock()) {
        auto& tasks = view->kvEngine().tasks;
        // Tasks are matched by the address of their engine. The erase may destroy the task, which
        // is why callers hold the engine in a local and touch no member of the task afterwards.
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                                   [this](const std::shared_ptr<WKURLSchemeTask>& t) { return &t->kvEngine() == this; }),
                    tasks.end());
    }
}

bool WKURLSchemeTask::kvIsActive() const { return !engine_->ended; }

void WKURLSchemeTask::didReceiveResponse(const std::shared_ptr<NSURLResponse>& response) {
    // The first response counts; later ones are ignored.
    if (engine_->ended || engine_->response) return;
    engine_->response = response;
}

void WKURLSchemeTask::didReceiveData(const NSData& data) {
    // Data that comes before a response or after the end is dropped.
    if (engine_->ended || !engine_->response) return;
    engine_->body.append(reinterpret_cast<const char*>(data.data()), data.size());
}

void WKURLSchemeTask::didFinish() {
    if (engine_->ended || !engine_->response) return;
    auto keep = engine_;  // end() may drop the view's hold on this task
    // g_bytes_new copies the body, and the stream and response take their own references, so each
    // local one can be released as soon as it is passed on.
    GBytes* bytes = g_bytes_new(keep->body.data(), keep->body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(keep->body.size()));
    g_object_unref(stream);
    // "text/html" with encoding "utf-8" becomes "text/html; charset=utf-8"; an empty type becomes
    // "application/octet-stream".
    std::string contentType = keep->response->MIMEType().empty() ? "application/octet-stream" : keep->response->MIMEType();
    if (!keep->response->textEncodingName().empty()) contentType += "; charset=" + keep->response->textEncodingName();
    webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
    if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(keep->response)) {
        webkit_uri_scheme_response_set_status(response, static_cast<guint>(http->statusCode()), nullptr);
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        // Appending keeps repeated names, such as several Set-Cookie lines, as separate headers.
        for (const auto& [name, value] : http->headerLines()) soup_message_headers_append(headers, name.c_str(), value.c_str());
        webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    }
    // The request must be answered before end(), which releases it.
    webkit_uri_scheme_request_finish_with_response(keep->request, response);
    g_object_unref(response);
    keep->end();
}

void WKURLSchemeTask::didFailWithError(const NSErrorPtr& error) {
    // No response is needed in order to fail. Data already buffered is discarded, since only
    // didFinish passes the body to the engine.
    if (engine_->ended) return;
    auto keep = engine_;
    const std::string message = error ? error->localizedDescription() : "the load failed";
    GError* gerror = g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, message.c_str());
    webkit_uri_scheme_request_finish_error(keep->request, gerror);
    g_error_free(gerror);
    keep->end();
}
