/*
 * Presents a WebKitGTK web view as a UIView with the platform's WKWebView interface. The engine is
 * made on first need, in an offscreen window, and its signals are turned into calls on the
 * navigation and UI delegates and into property change notices. Load calls create a WKNavigation
 * that waits in the engine until the load-started signal takes it up. Script and snapshot replies
 * are entered in a pending list, so that each is answered once, either by the engine or by the
 * view's destructor. Finished loads are snapshotted, and drawRect paints the latest picture.
 */
#include "WebKit/WKWebView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Dispatch/Dispatch.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/NSHTTPCookie.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITouch.h"
#include "WebKit/KVWebEngine.h"
#include "WebKit/WKNavigationAction.h"
#include "WebKit/WKNavigationResponse.h"

using kv::webkit::Callback;
using kv::webkit::securityOriginOf;

// The view inside the scroll view that the page is drawn in. A finger on
// it is the member's own input to the page: the engine gets it as a mouse
// press and release at that point, so the page sees real (trusted) events
// and a real user gesture, as a tap on a phone's page is.
class WKContentView : public UIView {
    OBJC_CLASS(WKContentView, UIView)
public:
    WKContentView() = default;
    void touchesBegan(const UITouchSet& touches, UIEvent*) override { forward(touches, true); }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override { forward(touches, false); }
    // A cancelled touch is sent as a release too; otherwise the page would go on seeing the button
    // held down.
    void touchesCancelled(const UITouchSet& touches, UIEvent*) override { forward(touches, false); }

private:
    // Only the first touch counts, as the engine is given a single pointer. The walk up the
    // superviews finds the web view this content belongs to, and the point is converted to that
    // view's coordinates. Outside a web view the touch is dropped.
    void forward(const UITouchSet& touches, bool press) {
        if (touches.empty() || !touches.front()) return;
        for (auto view = superview(); view; view = view->superview()) {
            if (auto* web = dynamic_cast<WKWebView*>(view.get())) {
                web->kvSendPointerButton(press, touches.front()->locationInView(web));
                return;
            }
        }
    }
};

OBJC_REGISTER(WKWebView);
OBJC_REGISTER(WKContentView);

namespace {

NSErrorPtr webKitError(long code, const std::string& description) {
    return NSError::errorWithDomain(WKErrorDomain, code, {{NSLocalizedDescriptionKey, description}});
}

// Signal handlers hold the result for their whole run, because a delegate may release the last
// other reference to the view. The view must be owned by a shared_ptr: shared_from_this throws for
// one that is not, and also once its destructor has begun.
std::shared_ptr<WKWebView> strongOf(WKWebView* view) {
    return view ? std::static_pointer_cast<WKWebView>(view->shared_from_this()) : nullptr;
}

// Carries over the address, the method and the headers. The body is not copied, so a delegate that
// looks at a form submission sees none.
NSMutableURLRequest requestOf(WebKitURIRequest* request) {
    NSMutableURLRequest result(NSURL::URLWithString(webkit_uri_request_get_uri(request)));
    if (const char* method = webkit_uri_request_get_http_method(request)) result.setHTTPMethod(method);
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                static_cast<NSMutableURLRequest*>(data)->setValue(std::string(value), name);
            },
            &result);
    }
    return result;
}

WKNavigationType navigationTypeOf(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return WKNavigationType::LinkActivated;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return WKNavigationType::FormSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return WKNavigationType::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return WKNavigationType::Reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return WKNavigationType::FormResubmitted;
        default: return WKNavigationType::Other;
    }
}

// "a=1; b = 2" as its pairs, names and values trimmed; pieces without a
// name are dropped.
std::vector<std::pair<std::string, std::string>> cookiePairsOf(const std::string& header) {
    auto trim = [](std::string text) {
        const auto first = text.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    // "a=1; b = 2" has 10 characters. The first piece ends at 3 and gives a and 1; the next starts
    // at 4, runs to the end and gives b and 2; start is then 11 and the loop ends. An empty header
    // makes one pass with an empty piece, which is dropped.
    while (start <= header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos) end = header.size();
        const std::string piece = header.substr(start, end - start);
        const size_t equals = piece.find('=');
        const std::string name = trim(piece.substr(0, equals));
        // Only the first equals sign splits, so "t=x=y" gives the value "x=y". A piece without
        // one, such as "flag", becomes a name with an empty value, while "=5" has no name and is
        // left out.
        if (!name.empty()) pairs.emplace_back(name, equals == std::string::npos ? std::string() : trim(piece.substr(equals + 1)));
        start = end + 1;
    }
    return pairs;
}

std::shared_ptr<WKFrameInfo> mainFrameOf(WKWebView* view, bool reported) {
    auto url = view->URL();
    return std::make_shared<WKFrameInfo>(true, NSURLRequest(url), securityOriginOf(url), strongOf(view), reported);
}

// A policy decision answered exactly once: by the delegate's handler, or
// with "use" when the handler is dropped uncalled.
class PendingDecision {
public:
    // The decision is referenced because the delegate may answer long after the signal that
    // brought it has returned.
    explicit PendingDecision(WebKitPolicyDecision* decision)
        : decision_(WEBKIT_POLICY_DECISION(g_object_ref(decision))) {}
    ~PendingDecision() { answer(true); }
    // The first answer wins. It gives up the reference and clears the pointer, so a second call,
    // or the destructor after an answer, does nothing.
    void answer(bool allow) {
        if (!decision_) return;
        if (allow) {
            webkit_policy_decision_use(decision_);
        } else {
            webkit_policy_decision_ignore(decision_);
        }
        g_object_unref(decision_);
        decision_ = nullptr;
    }

private:
    WebKitPolicyDecision* decision_;
};

std::shared_ptr<WKUIDelegate> defaultUIDelegate() {
    // Made on first use and never freed, so it is still there for views that outlive static
    // destruction. All views without a UI delegate of their own share it.
    static auto* delegate = new std::shared_ptr<WKUIDelegate>(std::make_shared<WKUIDelegate>());
    return *delegate;
}

// ------------------------------------------------------------ signal handlers

using Engine = WKWebView::Engine;

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    WKWebView* view = engine->owner;
    auto keep = strongOf(view);
    auto delegate = view->navigationDelegate();
    switch (event) {
        case WEBKIT_LOAD_STARTED: {
            if (engine->tlsRetry && engine->current) {
                // The same navigation again, now that its server is trusted.
                engine->tlsRetry = false;
                return;
            }
            // A load begun through this class finds its navigation in requested, which is the
            // object the caller was given, so the delegate can compare the two. A load the page
            // began itself, such as a followed link, gets a new one. Clearing requested keeps the
            // next page-made load from reusing it.
            engine->current = engine->requested ? engine->requested : std::make_shared<WKNavigation>();
            engine->requested = nullptr;
            engine->failed = false;
            engine->tlsRefused = false;
            engine->title.clear();
            if (delegate) delegate->webViewDidStartProvisionalNavigation(view, engine->current);
            break;
        }
        case WEBKIT_LOAD_REDIRECTED:
            if (delegate) delegate->webViewDidReceiveServerRedirectForProvisionalNavigation(view, engine->current);
            break;
        case WEBKIT_LOAD_COMMITTED:
            // Kept apart from URL(), which can already show the address of a load that is still
            // provisional. Messages from main-frame-only worlds are attributed to this committed
            // address.
            engine->committedURL = view->URL();
            if (delegate) delegate->webViewDidCommitNavigation(view, engine->current);
            break;
        case WEBKIT_LOAD_FINISHED: {
            // The engine sends this event after a failed load as well. The failed flag set by
            // onLoadFailed ends it here, so the delegate hears of a failure or a finish, not both.
            // The local navigation keeps the object for the title query, which answers later.
            auto navigation = std::move(engine->current);
            engine->current = nullptr;
            if (engine->failed || engine->tlsRetry) return;
            // This only asks for a picture. It arrives asynchronously, so the delegate may hear of
            // the finish before the new page is drawn in the view.
            view->kvRepaint();
            const gchar* title = webkit_web_view_get_title(engine->view);
            if (title && *title) {
                if (delegate) delegate->webViewDidFinishNavigation(view, navigation);
                return;
            }
            // The engine may tell the page's title after the load's end; the
            // delegate reads it at didFinish, so it is asked for first.
            using Finish = std::function<void(JSCValue*)>;
            std::weak_ptr<WKWebView> weak = keep;
            // The view is held weakly, so a query that is still open does not prolong its life. If
            // the view goes first, the finish is not reported.
            Finish finish = [weak, navigation](JSCValue* value) {
                auto self = weak.lock();
                if (!self) return;
                if (value && jsc_value_is_string(value)) {
                    char* text = jsc_value_to_string(value);
                    self->kvEngine().title = text;
                    g_free(text);
                    // The fallback title lives in the engine struct, where the engine's own title
                    // signal knows nothing of it, so observers have to be told from here.
                    self->kvEngine().announceChanges();
                }
                // The finish is reported whether or not a title came back, so a page without one,
                // or a failed query, cannot hold it up.
                if (auto d = self->navigationDelegate()) d->webViewDidFinishNavigation(self.get(), navigation);
            };
            webkit_web_view_evaluate_javascript(
                engine->view, "document.title", -1, nullptr, nullptr, engine->cancellable,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    Finish f = Callback<Finish>::take(data);
                    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                    f(value);
                    if (value) g_object_unref(value);
                },
                Callback<Finish>::make(std::move(finish)));
            break;
        }
    }
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    WKWebView* view = engine->owner;
    auto keep = strongOf(view);
    if (engine->tlsRetry) return TRUE;
    engine->failed = true;
    // The delegate gets a navigation object even when the failure comes while none is current.
    auto navigation = engine->current ? engine->current : std::make_shared<WKNavigation>();
    auto nsError = kv::webkit::errorFromGError(error, uri ? uri : "");
    // onTLSErrors raised this flag just before the engine reported the failure. The general error
    // is replaced by the certificate error, keeping its user info apart from the description, and
    // the flag is lowered so that the next failure is not relabelled.
    if (engine->tlsRefused) {
        engine->tlsRefused = false;
        UserInfo info = nsError->userInfo;
        info[NSLocalizedDescriptionKey] = std::string("The certificate for this server is invalid.");
        nsError = NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorServerCertificateUntrusted, std::move(info));
    }
    if (auto delegate = view->navigationDelegate()) {
        // Before the commit the old page is still the view's document and the failure is
        // provisional. After it the new document has begun to arrive, and the other delegate
        // method is used.
        if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) {
            delegate->webViewDidFailProvisionalNavigation(view, navigation, nsError);
        } else {
            delegate->webViewDidFailNavigation(view, navigation, nsError);
        }
    }
    return TRUE;  // no engine error page: the app shows its own
}

gboolean onTLSErrors(WebKitWebView* webView, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    auto url = NSURL::URLWithString(uri ? uri : "");
    const std::string host = url ? url->host() : "";
    if (!kv::webkit::isTrustedCertificate(host, certificate)) {
        engine->tlsRefused = true;
        return FALSE;  // load-failed follows
    }
    WebKitWebContext* context = webkit_web_view_get_context(webView);
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
    engine->tlsRetry = true;
    webkit_web_view_load_uri(webView, uri);
    return TRUE;
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    WKWebView* view = engine->owner;
    auto keep = strongOf(view);
    auto delegate = view->navigationDelegate();
    // FALSE leaves the decision to the engine's default handling. TRUE, further down, means that
    // it will be answered through the pending object, perhaps after this function has returned.
    if (!delegate) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // The delegate is asked only about the main frame's own document. Responses for subframes
        // and for the page's resources take the default handling.
        if (!webkit_response_policy_decision_is_main_frame_main_resource(responseDecision)) return FALSE;
        WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
        auto url = NSURL::URLWithString(webkit_uri_response_get_uri(response));
        HTTPHeaderFields fields;
        std::shared_ptr<NSURLResponse> nsResponse;
        if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
            soup_message_headers_foreach(
                headers,
                [](const char* name, const char* value, gpointer out) {
                    auto& f = *static_cast<HTTPHeaderFields*>(out);
                    auto existing = f.find(name);
                    // A header that occurs several times is joined into one field: values "a" and
                    // "b" become "a, b". Plain assignment would keep just the last.
                    if (existing != f.end()) {
                        existing->second += ", " + std::string(value);
                    } else {
                        f[name] = value;
                    }
                },
                &fields);
            nsResponse = NSHTTPURLResponse::create(url, webkit_uri_response_get_status_code(response), "HTTP/1.1", fields);
        } else {
            // A response without headers becomes a plain NSURLResponse with type and length but no
            // status code.
            const char* mime = webkit_uri_response_get_mime_type(response);
            nsResponse = std::make_shared<NSURLResponse>(
                url, mime ? mime : "", static_cast<int64_t>(webkit_uri_response_get_content_length(response)), "");
        }
        auto navigationResponse = std::make_shared<WKNavigationResponse>(
            nsResponse, true, webkit_response_policy_decision_is_mime_type_supported(responseDecision));
        // Shared between this scope and the handler's copies. When the last of them goes without
        // having answered, the destructor lets the load continue, so a forgetful delegate does not
        // leave it hanging.
        auto pending = std::make_shared<PendingDecision>(decision);
        delegate->webViewDecidePolicyForNavigationResponse(view, navigationResponse,
                                                           [pending](WKNavigationResponsePolicy policy) {
                                                               pending->answer(policy == WKNavigationResponsePolicy::Allow);
                                                           });
        return TRUE;
    }
    auto* navigationDecision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigationDecision);
    auto request = requestOf(webkit_navigation_action_get_request(action));
    // Stays null when the navigation asks for a new window, which is how the delegate can tell it
    // from a navigation inside this view.
    std::shared_ptr<WKFrameInfo> target;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // The engine asks the same question for a subframe's navigation as for
        // the main frame's and does not say which it is (its frame name is
        // that of a window a link targets, not of the navigating frame).
        target = std::make_shared<WKFrameInfo>(true, request, securityOriginOf(request.URL()), keep, false);
    }
    auto navigationAction = std::make_shared<WKNavigationAction>(
        request, navigationTypeOf(webkit_navigation_action_get_navigation_type(action)), target,
        webkit_navigation_action_is_user_gesture(action));
    auto pending = std::make_shared<PendingDecision>(decision);
    delegate->webViewDecidePolicyForNavigationAction(view, navigationAction, [pending](WKNavigationActionPolicy policy) {
        pending->answer(policy == WKNavigationActionPolicy::Allow);
    });
    return TRUE;
}

// Answered at most once, and the dialog closed, whenever the delegate
// calls back; a completion dropped uncalled answers negatively.
struct PendingDialog {
    WebKitScriptDialog* dialog;
    // The reference keeps the script dialog, and with it the waiting page, until close() answers.
    // close() clears the pointer, so the calls after the first have no effect.
    explicit PendingDialog(WebKitScriptDialog* d) : dialog(webkit_script_dialog_ref(d)) {}
    ~PendingDialog() { close(); }
    void close() {
        if (!dialog) return;
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
        dialog = nullptr;
    }
};

void runScriptDialog(WKWebView* view, const std::shared_ptr<PendingDialog>& pending) {
    auto delegate = view->UIDelegate();
    // Without a UI delegate the shared default one is asked, so the page's script gets its answer
    // by the same path.
    if (!delegate) delegate = defaultUIDelegate();
    WebKitScriptDialog* dialog = pending->dialog;
    const std::string message = webkit_script_dialog_get_message(dialog) ? webkit_script_dialog_get_message(dialog) : "";
    auto frame = mainFrameOf(view, false);
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            delegate->webViewRunJavaScriptAlertPanelWithMessage(view, message, frame, [pending] { pending->close(); });
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            delegate->webViewRunJavaScriptConfirmPanelWithMessage(view, message, frame, [pending](bool result) {
                // The handler may be called again after the dialog was closed; the pointer is null
                // by then and must not reach the engine.
                if (!pending->dialog) return;
                webkit_script_dialog_confirm_set_confirmed(pending->dialog, result);
                pending->close();
            });
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT: {
            const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
            delegate->webViewRunJavaScriptTextInputPanelWithPrompt(
                view, message, defaultText ? defaultText : "", frame, [pending](const std::optional<std::string>& result) {
                    if (!pending->dialog) return;
                    // A prompt without text answers null in the page.
                    if (result) webkit_script_dialog_prompt_set_text(pending->dialog, result->c_str());
                    pending->close();
                });
            break;
        }
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            // Leaving the page is confirmed without asking the delegate, so a page cannot hold up
            // a navigation with this dialog.
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            pending->close();
            break;
    }
}

gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    // The engine must see the dialog kept before it is answered: the
    // delegate is asked once the signal is over.
    auto pending = std::make_shared<PendingDialog>(dialog);
    // If the view is gone when the queued block runs, nobody is asked. Dropping the block releases
    // the pending dialog, whose destructor closes it and lets the script go on.
    std::weak_ptr<WKWebView> weak = strongOf(engine->owner);
    dispatch_async(dispatch_get_main_queue(), [weak, pending] {
        if (auto view = weak.lock()) runScriptDialog(view.get(), pending);
    });
    return TRUE;
}

// Answered exactly once: by the delegate, or as the default handling when
// its handler is dropped uncalled.
class PendingAuthentication {
public:
    explicit PendingAuthentication(WebKitAuthenticationRequest* request)
        : request_(WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request))) {}
    ~PendingAuthentication() { answer(NSURLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr); }
    // Each path gives the engine one reply and then drops the reference. The null pointer left
    // behind turns later calls, and the destructor, into no-ops.
    void answer(NSURLSessionAuthChallengeDisposition disposition, const NSURLCredential* credential) {
        if (!request_) return;
        switch (disposition) {
            case NSURLSessionAuthChallengeDisposition::UseCredential:
                if (credential) {
                    // The engine takes what it needs from the credential during the authenticate
                    // call, so it is freed right after. Any persistence other than None is kept
                    // for the session only, including one the platform would store permanently.
                    WebKitCredential* c = webkit_credential_new(
                        credential->user.c_str(), credential->password.c_str(),
                        credential->persistence == NSURLCredentialPersistence::None ? WEBKIT_CREDENTIAL_PERSISTENCE_NONE
                                                                                    : WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
                    webkit_authentication_request_authenticate(request_, c);
                    webkit_credential_free(c);
                    break;
                }
                // Choosing to use a credential without supplying one continues without it, just as
                // the default handling does.
                webkit_authentication_request_authenticate(request_, nullptr);
                break;
            case NSURLSessionAuthChallengeDisposition::CancelAuthenticationChallenge:
                webkit_authentication_request_cancel(request_);
                break;
            default:
                // Without a credential the server's refusal is the page.
                webkit_authentication_request_authenticate(request_, nullptr);
                break;
        }
        g_object_unref(request_);
        request_ = nullptr;
    }

private:
    WebKitAuthenticationRequest* request_;
};

const char* authenticationMethodOf(WebKitAuthenticationScheme scheme) {
    switch (scheme) {
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC: return NSURLAuthenticationMethodHTTPBasic;
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST: return NSURLAuthenticationMethodHTTPDigest;
        case WEBKIT_AUTHENTICATION_SCHEME_NTLM: return NSURLAuthenticationMethodNTLM;
        case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE: return NSURLAuthenticationMethodNegotiate;
        case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
        case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED:
            return NSURLAuthenticationMethodClientCertificate;
        case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED: return NSURLAuthenticationMethodServerTrust;
        default: return NSURLAuthenticationMethodDefault;
    }
}

gboolean onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    WKWebView* view = engine->owner;
    auto keep = strongOf(view);
    NSURLProtectionSpace space;
    space.host = webkit_authentication_request_get_host(request) ? webkit_authentication_request_get_host(request) : "";
    space.port = static_cast<int>(webkit_authentication_request_get_port(request));
    space.realm = webkit_authentication_request_get_realm(request) ? webkit_authentication_request_get_realm(request) : "";
    space.authenticationMethod = authenticationMethodOf(webkit_authentication_request_get_scheme(request));
    space.isProxy = webkit_authentication_request_is_for_proxy(request);
    // The origin is a reference of our own and must be given back. Without one the space's
    // protocol keeps its initial value.
    if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
        if (const char* protocol = webkit_security_origin_get_protocol(origin)) space.protocol = protocol;
        webkit_security_origin_unref(origin);
    }
    // The engine says only whether this is a retry, so the failure count is 0 the first time and 1
    // for every later attempt, the third included.
    auto challenge = std::make_shared<NSURLAuthenticationChallenge>(std::move(space),
                                                                    webkit_authentication_request_is_retry(request) ? 1 : 0);
    auto pending = std::make_shared<PendingAuthentication>(request);
    auto delegate = view->navigationDelegate();
    if (!delegate) return TRUE;  // the default handling, as the pending answer goes
    delegate->webViewDidReceiveAuthenticationChallenge(
        view, challenge, [pending](NSURLSessionAuthChallengeDisposition disposition, const NSURLCredential* credential) {
            pending->answer(disposition, credential);
        });
    return TRUE;
}

void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    auto keep = strongOf(engine->owner);
    engine->current = nullptr;
    if (auto delegate = engine->owner->navigationDelegate()) delegate->webViewWebContentProcessDidTerminate(engine->owner);
}

GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    WKWebView* view = engine->owner;
    auto keep = strongOf(view);
    auto delegate = view->UIDelegate();
    if (!delegate) return nullptr;
    auto request = requestOf(webkit_navigation_action_get_request(action));
    // The null target frame marks this as a request for a new window, as in onDecidePolicy.
    auto navigationAction = std::make_shared<WKNavigationAction>(
        request, navigationTypeOf(webkit_navigation_action_get_navigation_type(action)), nullptr);
    // The new window's page is loaded in the delegate's view; the engine's
    // own window is not made.
    if (auto created = delegate->webViewCreateWebViewWithConfiguration(view, view->configuration()->copy(), navigationAction)) {
        // The request is loaded here, so the delegate only has to make and return the view. If it
        // returns none, nothing is opened.
        if (request.URL()) created->loadRequest(request);
    }
    return nullptr;
}

void onClose(WebKitWebView*, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    auto keep = strongOf(engine->owner);
    if (auto delegate = engine->owner->UIDelegate()) delegate->webViewDidClose(engine->owner);
}

// The engine tells property changes one at a time; each is announced to
// the view's observers under the platform's key with old and new values.
void onPropertyChanged(GObject*, GParamSpec*, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    auto keep = strongOf(engine->owner);
    engine->announceChanges();
}

// Whether the view can go back or forward has no notify signal among those connected, so changes
// of the history list prompt the comparison instead.
void onHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    auto keep = strongOf(engine->owner);
    engine->announceChanges();
}

void applyUserAgent(WebKitSettings* settings, const std::optional<std::string>& custom, const std::string& applicationName) {
    // An empty custom agent counts as none. The engine's standard agent is then used, with the
    // application name added when there is one.
    if (custom && !custom->empty()) {
        webkit_settings_set_user_agent(settings, custom->c_str());
    } else {
        webkit_settings_set_user_agent_with_application_details(
            settings, applicationName.empty() ? nullptr : applicationName.c_str(), nullptr);
    }
}

}  // namespace

// ------------------------------------------------------------ life

WKWebView::WKWebView() : WKWebView(CGRectZero, nullptr) {}

WKWebView::WKWebView(CGRect frame) : WKWebView(frame, nullptr) {}

WKWebView::WKWebView(CGRect frame, const std::shared_ptr<WKWebViewConfiguration>& configuration) : UIView(frame) {
    setUp(configuration);
}

void WKWebView::setUp(const std::shared_ptr<WKWebViewConfiguration>& configuration) {
    // The view works with its own copy, so replacing a property on the caller's object later does
    // not change this view. A null configuration gives the defaults.
    configuration_ = configuration ? configuration->copy() : std::make_shared<WKWebViewConfiguration>();
    const CGRect b = bounds();
    scrollView_ = std::make_shared<UIScrollView>();
    scrollView_->setFrame(CGRectMake(0, 0, b.size.width, b.size.height));
    // The content view fills the scroll view and is what receives the touches. setBounds keeps
    // both at the size of the web view.
    auto content = std::make_shared<WKContentView>();
    content->setFrame(CGRectMake(0, 0, b.size.width, b.size.height));
    scrollView_->addSubview(content);
    addSubview(scrollView_);
}

bool WKWebView::kvIsEngineStarted() { return kv::webkit::isStarted(); }

// The engine (and with the first one the display and the engine's
// processes) starts with the first page, script or snapshot: views made
// ahead of need, as the pool makes them at launch, cost nothing until used.
WKWebView::Engine& WKWebView::startedEngine() const {
    // Callers on const paths may be the first to need the engine, so it is made behind the const
    // interface. After this call engine_ is set and stays set until the destructor.
    if (!engine_) const_cast<WKWebView*>(this)->startEngine();
    return *engine_;
}

// Builds the engine in order of dependence: schemes, settings and the content manager are ready
// before the web view is created from them, and signals are connected last, when the view has its
// window and size. Whatever is acquired here is released in the destructor.
void WKWebView::startEngine() {
    kv::webkit::ensureStarted();
    engine_ = std::make_unique<Engine>();
    Engine& e = *engine_;
    e.owner = this;
    e.controller = configuration_->userContentController();
    e.dataStore = configuration_->websiteDataStore();
    for (const auto& [scheme, handler] : configuration_->kvURLSchemeHandlers()) e.dataStore->kvEngine().registerScheme(scheme);

    e.cancellable = g_cancellable_new();
    e.settings = webkit_settings_new();
    const auto& preferences = *configuration_->preferences();
    webkit_settings_set_enable_javascript(e.settings, preferences.javaScriptEnabled());
    webkit_settings_set_javascript_can_open_windows_automatically(e.settings,
                                                                  preferences.javaScriptCanOpenWindowsAutomatically());
    webkit_settings_set_minimum_font_size(e.settings, static_cast<guint32>(preferences.minimumFontSize()));
    // One flag covers all media kinds: if the configuration asks for a gesture for any of them,
    // the engine asks for it for all.
    webkit_settings_set_media_playback_requires_user_gesture(
        e.settings, configuration_->mediaTypesRequiringUserActionForPlayback() != WKAudiovisualMediaTypeNone);
    webkit_settings_set_enable_developer_extras(e.settings, FALSE);
    applyUserAgent(e.settings, customUserAgent_, configuration_->applicationNameForUserAgent());

    e.manager = webkit_user_content_manager_new();
    g_object_set_data(G_OBJECT(e.manager), "kv-web-view", this);
    // Attached before the web view exists, so the scripts and handlers are in place for its first
    // page.
    e.controller->kvEngine().attach(e.manager);

    // The page is painted at the screen's scale, as a phone paints it; the
    // engine's view takes the display's scale when it is made.
    kv::webkit::useWindowScale(static_cast<int>(std::lround(UIScreen::mainScreen()->scale())));
    e.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", e.dataStore->kvEngine().context,
                                          "user-content-manager", e.manager, "settings", e.settings, nullptr));
    // A new widget carries a floating reference. Sinking it gives the engine a reference of its
    // own, so the view survives being moved from one container to another.
    g_object_ref_sink(e.view);
    g_object_set_data(G_OBJECT(e.view), "kv-web-view", this);

    e.window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(e.window), GTK_WIDGET(e.view));
    const CGRect b = bounds();
    // Sizes are rounded and kept at 1 or more, so a view made with a zero frame still gets a 1 by
    // 1 widget; a width of 375.5 becomes 376.
    const int w = std::max(1, static_cast<int>(std::lround(b.size.width)));
    const int h = std::max(1, static_cast<int>(std::lround(b.size.height)));
    gtk_widget_set_size_request(GTK_WIDGET(e.view), w, h);
    gtk_window_resize(GTK_WINDOW(e.window), w, h);
    gtk_widget_show_all(e.window);

    auto connect = [&](const char* signal, GCallback callback) {
        // The ids are collected for the destructor, which must disconnect them because the
        // callbacks receive the address of this engine. That address is stable, since the engine
        // lives on the heap behind engine_.
        e.handlers.push_back(g_signal_connect(e.view, signal, callback, &e));
    };
    connect("load-changed", G_CALLBACK(onLoadChanged));
    connect("load-failed", G_CALLBACK(onLoadFailed));
    connect("load-failed-with-tls-errors", G_CALLBACK(onTLSErrors));
    connect("decide-policy", G_CALLBACK(onDecidePolicy));
    connect("script-dialog", G_CALLBACK(onScriptDialog));
    connect("web-process-terminated", G_CALLBACK(onProcessTerminated));
    connect("create", G_CALLBACK(onCreate));
    connect("close", G_CALLBACK(onClose));
    connect("authenticate", G_CALLBACK(onAuthenticate));
    for (const char* property : {"notify::estimated-load-progress", "notify::title", "notify::is-loading", "notify::uri"}) {
        connect(property, G_CALLBACK(onPropertyChanged));
    }
    // The signal belongs to the history list and not to the web view, so its id is kept apart from
    // the others and disconnected from that object.
    e.historyHandler = g_signal_connect(webkit_web_view_get_back_forward_list(e.view), "changed",
                                        G_CALLBACK(onHistoryChanged), &e);
    // Starting from the engine's present value keeps the first comparison from announcing a
    // progress change that did not happen.
    e.observed.progress = webkit_web_view_get_estimated_load_progress(e.view);
}

// Tears down in the reverse direction: tasks and open replies are ended first, then the signals
// are cut, and only then are the widgets and references released. Cutting the signals before
// stopping the load keeps that stop from calling into a view that is being destroyed.
WKWebView::~WKWebView() {
    if (!engine_) return;
    Engine& e = *engine_;
    e.stopTasks();
    for (const auto& answer : e.pending) {
        if (answer->done) continue;
        // Marked before the cancel below, so that the engine's own callback finds the reply done
        // and stays silent. The completion handler gets its "invalidated" error from the queue,
        // after this destructor, and not in the middle of it.
        answer->done = true;
        dispatch_async(dispatch_get_main_queue(), std::move(answer->invalidate));
    }
    e.pending.clear();
    g_cancellable_cancel(e.cancellable);
    g_object_unref(e.cancellable);
    for (gulong id : e.handlers) g_signal_handler_disconnect(e.view, id);
    g_signal_handler_disconnect(webkit_web_view_get_back_forward_list(e.view), e.historyHandler);
    // Others may still hold references to these objects. With the back pointer cleared, a late
    // message finds no view and is dropped.
    g_object_set_data(G_OBJECT(e.view), "kv-web-view", nullptr);
    g_object_set_data(G_OBJECT(e.manager), "kv-web-view", nullptr);
    e.controller->kvEngine().detach(e.manager);
    webkit_web_view_stop_loading(e.view);
    // A view shown in place leaves the desktop window's container with it.
    if (e.placedIn) gtk_container_remove(GTK_CONTAINER(e.placedIn), GTK_WIDGET(e.view));
    e.placedIn = nullptr;
    // The window is destroyed first and takes the widget out of its container if it is still
    // there. The engine's own references keep the objects valid until the lines below.
    gtk_widget_destroy(e.window);
    g_object_unref(e.view);
    g_object_unref(e.manager);
    g_object_unref(e.settings);
}

// Enters a reply that the engine owes a caller, together with what to call if the view goes away
// first. The caller's callback must check done and then call settle, so that only one of the two
// answers reaches the completion handler.
std::shared_ptr<WKWebView::Engine::Pending> WKWebView::Engine::expect(std::function<void()> invalidate) {
    auto answer = std::make_shared<Pending>();
    answer->invalidate = std::move(invalidate);
    pending.push_back(answer);
    return answer;
}

void WKWebView::Engine::settle(const std::shared_ptr<Pending>& answer) {
    answer->done = true;
    // Dropping the invalidate function also releases what it captured, the caller's completion
    // handler among it.
    answer->invalidate = nullptr;
    pending.erase(std::remove(pending.begin(), pending.end(), answer), pending.end());
}

std::shared_ptr<WKNavigation> WKWebView::Engine::beginNavigation() {
    // The count rises with every new navigation, so a load still waiting for its cookies can tell
    // that it was replaced. If two calls come before the engine starts a load, the second
    // navigation takes the place of the first in requested.
    supersedeNavigation();
    requested = std::make_shared<WKNavigation>();
    return requested;
}

void WKWebView::Engine::supersedeNavigation() { ++loads; }

// Compares the view's properties with the values last announced and reports the ones that differ.
// It can be called on any engine signal and as often as needed: a call without a change tells
// observers nothing.
void WKWebView::Engine::announceChanges() {
    WKWebView& view = *owner;
    auto announce = [&view](const char* key, auto& last, auto now) {
        if (last == now) return;
        // The stored value is replaced before observers are told, so an observer that causes
        // another comparison does not get the same change twice.
        auto old = std::exchange(last, now);
        view.didChangeValueForKey(key, old, now);
    };
    // The address is remembered as text and compared as text. The copy preserves the previous one,
    // from which the old URL is rebuilt after the stored value is overwritten; on the first load
    // that old value is null.
    const Observed before = observed;
    const auto url = view.URL();
    if (before.url != (url ? url->absoluteString() : std::string())) {
        observed.url = url ? url->absoluteString() : std::string();
        auto oldURL = before.url.empty() ? nullptr : NSURL::URLWithString(before.url);
        view.didChangeValueForKey("URL", oldURL, url);
    }
    announce("title", observed.title, view.title());
    announce("loading", observed.loading, view.isLoading());
    announce("estimatedProgress", observed.progress, view.estimatedProgress());
    announce("canGoBack", observed.canGoBack, view.canGoBack());
    announce("canGoForward", observed.canGoForward, view.canGoForward());
}

void WKWebView::Engine::stopTasks() {
    // The list is moved out first, because handlers called in the loop may start or end tasks and
    // would otherwise change it while it is being walked.
    auto stopping = std::move(tasks);
    tasks.clear();
    for (const auto& task : stopping) {
        if (!task->kvIsActive()) continue;
        auto handler = owner->configuration()->urlSchemeHandlerForURLScheme(
            task->request().URL() ? task->request().URL()->scheme() : "");
        task->kvEngine().webView.reset();
        // The task is failed as cancelled before its handler is told to stop, so whatever the
        // handler still sends finds the task ended and is ignored. Tasks that had already ended
        // are skipped above and cause no stop call.
        task->didFailWithError(KVURLError(NSURLErrorCancelled, task->request().URL()));
        if (handler) handler->webViewStopURLSchemeTask(owner, task);
    }
}

void WKWebView::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    // Goes through setBounds so that the scroll view, its content and the engine's widget are
    // fitted in one place, whichever of the two setters was called.
    setBounds(bounds());
}

void WKWebView::setBounds(CGRect newBounds) {
    UIView::setBounds(newBounds);
    if (scrollView_) {
        scrollView_->setFrame(CGRectMake(0, 0, newBounds.size.width, newBounds.size.height));
        for (const auto& sub : scrollView_->subviews()) {
            sub->setFrame(CGRectMake(0, 0, newBounds.size.width, newBounds.size.height));
        }
    }
    if (engine_) engine_->fitWidget();
}

void WKWebView::Engine::fitWidget() {
    const CGRect b = owner->bounds();
    // In place in a desktop window the widget covers the points times the window's scale: 320 by
    // 480 at 1.5 becomes 480 by 720. Offscreen it is one pixel a point.
    const double scale = placedIn ? placedScale : 1.0;
    const int w = std::max(1, static_cast<int>(std::lround(b.size.width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(b.size.height * scale)));
    int oldW = 0, oldH = 0;
    gtk_widget_get_size_request(GTK_WIDGET(view), &oldW, &oldH);
    // The request is repeated only when the size differs, which spares the page a needless layout.
    // The offscreen window follows only while it holds the widget.
    if (oldW != w || oldH != h) gtk_widget_set_size_request(GTK_WIDGET(view), w, h);
    if (!placedIn) gtk_window_resize(GTK_WINDOW(window), w, h);
}

// Moves the widget into a desktop window's container, or updates its position and scale if it is
// already there, so it can be called for every layout of that window.
void WKWebView::Engine::place(GtkWidget* container, int x, int y, double scale) {
    GtkWidget* widget = GTK_WIDGET(view);
    if (placedIn != container) {
        // Removing the widget from its parent drops the parent's reference; this one holds it
        // until the new container has taken its own.
        g_object_ref(widget);
        if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
        // Both fields are set before fitWidget, which reads them to choose the size. Called
        // earlier, it would fit the widget for the offscreen window.
        placedIn = container;
        placedScale = scale;
        fitWidget();
        gtk_layout_put(GTK_LAYOUT(container), widget, x, y);
        g_object_unref(widget);
        gtk_widget_show(widget);
        // A press in the page gives it the keyboard, as a tap on a phone
        // gives a page's field the keys (the engine does not ask for it).
        if (!focusHandler)
            focusHandler = g_signal_connect(widget, "event",
                                            G_CALLBACK(+[](GtkWidget* w, GdkEvent* e, gpointer) -> gboolean {
                                                if (e->type == GDK_BUTTON_PRESS && !gtk_widget_has_focus(w))
                                                    gtk_widget_grab_focus(w);
                                                // FALSE passes the press on, so the page still gets
                                                // it after the focus has moved.
                                                return FALSE;
                                            }),
                                            nullptr);
    } else {
        int oldX = 0, oldY = 0;
        gtk_container_child_get(GTK_CONTAINER(container), widget, "x", &oldX, "y", &oldY, nullptr);
        // Moved only when the position changed, so a layout pass that alters nothing does not
        // queue another one.
        if (oldX != x || oldY != y) gtk_layout_move(GTK_LAYOUT(container), widget, x, y);
        placedScale = scale;
        fitWidget();
    }
    // The page lays out in points: its CSS pixels stay the view's points
    // whatever the window's scale.
    if (webkit_web_view_get_zoom_level(view) != scale) webkit_web_view_set_zoom_level(view, scale);
}

void WKWebView::Engine::unplace() {
    if (!placedIn) return;
    GtkWidget* widget = GTK_WIDGET(view);
    // The focus handler is only wanted while the view is in a desktop window. Setting the id to 0
    // lets the next place() connect it again.
    if (focusHandler) g_signal_handler_disconnect(widget, focusHandler);
    focusHandler = 0;
    g_object_ref(widget);
    gtk_container_remove(GTK_CONTAINER(placedIn), widget);
    // Cleared before fitWidget runs, which then uses a scale of 1 and resizes the offscreen window
    // as well.
    placedIn = nullptr;
    placedScale = 0;
    gtk_container_add(GTK_CONTAINER(window), widget);
    g_object_unref(widget);
    if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
    fitWidget();
    gtk_widget_show(widget);
    // What the screen draws in its place is the page as it is now.
    owner->kvRepaint();
}

// ------------------------------------------------------------ input

void WKWebView::kvSendPointerButton(bool press, CGPoint point) {
    // A view shown in place in a desktop window gets the pointer itself.
    if (!engine_ || engine_->placedIn) return;
    GtkWidget* widget = GTK_WIDGET(engine_->view);
    GdkWindow* window = gtk_widget_get_window(widget);
    // There is no window to send events to until the widget has been realized; the input is
    // dropped until then.
    if (!window) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // GDK stamps events in milliseconds while the monotonic clock counts microseconds. The cast
    // keeps the low 32 bits, so the stamp wraps around after about 49 days.
    const guint32 time = static_cast<guint32>(g_get_monotonic_time() / 1000);
    auto send = [&](GdkEventType type) {
        GdkEvent* event = gdk_event_new(type);
        if (type == GDK_MOTION_NOTIFY) {
            // Freeing the event releases its window, so the event has to be given a reference of
            // its own.
            event->motion.window = GDK_WINDOW(g_object_ref(window));
            event->motion.time = time;
            event->motion.x = event->motion.x_root = point.x;
            event->motion.y = event->motion.y_root = point.y;
            // An event's state describes the buttons before it. The move that precedes a press has
            // none held, and the move that precedes a release has button 1 held, so a finger that
            // travelled looks like a drag.
            event->motion.state = press ? 0 : GDK_BUTTON1_MASK;
        } else {
            event->button.window = GDK_WINDOW(g_object_ref(window));
            event->button.time = time;
            event->button.x = event->button.x_root = point.x;
            event->button.y = event->button.y_root = point.y;
            event->button.button = 1;
            event->button.state = type == GDK_BUTTON_PRESS ? 0 : GDK_BUTTON1_MASK;
        }
        // GTK 3 expects pointer events to name their device.
        if (pointer) gdk_event_set_device(event, pointer);
        gtk_widget_event(widget, event);
        gdk_event_free(event);
    };
    // The pointer moves there first, as a finger lands where it touches.
    send(GDK_MOTION_NOTIFY);
    send(press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
}

// ------------------------------------------------------------ loading

std::shared_ptr<WKNavigation> WKWebView::loadRequest(const NSURLRequest& request) {
    // Checked before the engine is started, so a request without a URL costs nothing and yields no
    // navigation.
    if (!request.URL()) return nullptr;
    startedEngine();
    WebKitURIRequest* r = webkit_uri_request_new(request.URL()->absoluteString().c_str());
    std::vector<std::pair<std::string, std::string>> cookiePairs;
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(r)) {
        for (const auto& [name, value] : request.allHTTPHeaderFields()) {
            // Cookies are held back from the request and handled separately below. The other
            // fields replace any header of the same name that the engine's request already has.
            if (KVEqualsIgnoringCase(name, "Cookie")) {
                cookiePairs = cookiePairsOf(value);
                continue;
            }
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
        }
    }
    auto navigation = engine_->beginNavigation();
    // The number of this load, compared again when the cookies have been written, to see whether a
    // later load or a stop has come in between.
    const uint64_t load = engine_->loads;
    const std::string host = request.URL()->host();
    // Without cookies, or without a host to store them for, the load starts at once. Otherwise the
    // navigation is returned now and the load follows once the store has answered.
    if (cookiePairs.empty() || host.empty()) {
        webkit_web_view_load_request(engine_->view, r);
        g_object_unref(r);
        return navigation;
    }
    // The engine's cookie jar writes the Cookie header of every request
    // itself, over any the request carries; the request's cookies go into
    // the view's store for its host first, so that they are sent with the
    // store's own.
    auto left = std::make_shared<size_t>(cookiePairs.size());
    std::weak_ptr<WKWebView> weak = std::static_pointer_cast<WKWebView>(shared_from_this());
    // Takes over the reference held in r. The request is then freed with the last callback that
    // holds it, even when the load is never started.
    auto shared = std::shared_ptr<WebKitURIRequest>(r, [](WebKitURIRequest* p) { g_object_unref(p); });
    auto cookieStore = engine_->dataStore->httpCookieStore();
    // Cookies a request to an https address carries stay https-only in the
    // store, so that a later plain-http load to the host does not send them.
    const bool secure = KVEqualsIgnoringCase(request.URL()->scheme(), "https");
    for (const auto& [name, value] : cookiePairs) {
        UserInfo properties = {{NSHTTPCookieName, name}, {NSHTTPCookieValue, value},
                              {NSHTTPCookieDomain, host}, {NSHTTPCookiePath, std::string("/")}};
        if (secure) properties[NSHTTPCookieSecure] = std::string("TRUE");
        auto cookie = NSHTTPCookie::cookieWithProperties(properties);
        // Called once for each cookie, and only the last call loads: with two cookies the count
        // goes from 2 to 1 and returns, then to 0 and goes on. The order in which the store
        // finishes does not matter.
        auto written = [weak, left, shared, load] {
            if (--*left != 0) return;
            auto self = weak.lock();
            // A later navigation call replaces this one, as the engine would.
            if (!self || self->kvEngine().loads != load) return;
            webkit_web_view_load_request(self->kvEngine().view, shared.get());
        };
        // A pair that makes no valid cookie must still be counted, or the count would not reach 0
        // and the page would not load. Its turn comes through the queue, so the callback does not
        // run inside this loop.
        if (cookie) {
            cookieStore->setCookie(*cookie, written);
        } else {
            dispatch_async(dispatch_get_main_queue(), written);
        }
    }
    return navigation;
}

std::shared_ptr<WKNavigation> WKWebView::loadHTMLString(const std::string& string, const std::shared_ptr<NSURL>& baseURL) {
    startedEngine();
    auto navigation = engine_->beginNavigation();
    // Without a base the document's address is about:blank, against which relative links in the
    // text have nothing to resolve to.
    webkit_web_view_load_html(engine_->view, string.c_str(),
                              baseURL ? baseURL->absoluteString().c_str() : "about:blank");
    return navigation;
}

std::shared_ptr<WKNavigation> WKWebView::loadData(const NSData& data, const std::string& MIMEType,
                                                  const std::string& characterEncodingName,
                                                  const std::shared_ptr<NSURL>& baseURL) {
    startedEngine();
    auto navigation = engine_->beginNavigation();
    // g_bytes_new copies the data, so the caller's buffer need not outlive this call. An empty
    // type or encoding is passed as null, which leaves the choice to the engine.
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    webkit_web_view_load_bytes(engine_->view, bytes, MIMEType.empty() ? nullptr : MIMEType.c_str(),
                               characterEncodingName.empty() ? nullptr : characterEncodingName.c_str(),
                               baseURL ? baseURL->absoluteString().c_str() : nullptr);
    g_bytes_unref(bytes);
    return navigation;
}

std::shared_ptr<WKNavigation> WKWebView::reload() {
    // With no page there is nothing to reload: the engine is not started and no navigation is
    // made, so the caller gets null.
    if (!engine_ || !webkit_web_view_get_uri(engine_->view)) return nullptr;
    auto navigation = engine_->beginNavigation();
    webkit_web_view_reload(engine_->view);
    return navigation;
}

std::shared_ptr<WKNavigation> WKWebView::reloadFromOrigin() {
    if (!engine_ || !webkit_web_view_get_uri(engine_->view)) return nullptr;
    auto navigation = engine_->beginNavigation();
    webkit_web_view_reload_bypass_cache(engine_->view);
    return navigation;
}

void WKWebView::stopLoading() {
    if (!engine_) return;
    // Raises the load count without making a navigation, so a load that is waiting for its cookies
    // does not start after the stop.
    engine_->supersedeNavigation();
    webkit_web_view_stop_loading(engine_->view);
    engine_->stopTasks();
}

std::shared_ptr<WKNavigation> WKWebView::goBack() {
    // canGoBack is false without an engine, so the lines below can use engine_ unchecked.
    if (!canGoBack()) return nullptr;
    auto navigation = engine_->beginNavigation();
    webkit_web_view_go_back(engine_->view);
    return navigation;
}

std::shared_ptr<WKNavigation> WKWebView::goForward() {
    if (!canGoForward()) return nullptr;
    auto navigation = engine_->beginNavigation();
    webkit_web_view_go_forward(engine_->view);
    return navigation;
}

bool WKWebView::canGoBack() const { return engine_ && webkit_web_view_can_go_back(engine_->view); }

bool WKWebView::canGoForward() const { return engine_ && webkit_web_view_can_go_forward(engine_->view); }

std::shared_ptr<WKBackForwardList> WKWebView::backForwardList() const {
    return std::make_shared<WKBackForwardList>(
        std::static_pointer_cast<WKWebView>(const_cast<WKWebView*>(this)->shared_from_this()));
}

// ------------------------------------------------------------ state

std::shared_ptr<NSURL> WKWebView::URL() const {
    // Asking for state does not start the engine. Before the first load there is no address, and
    // an empty one is reported as null too.
    if (!engine_) return nullptr;
    const gchar* uri = webkit_web_view_get_uri(engine_->view);
    return uri && *uri ? NSURL::URLWithString(uri) : nullptr;
}

std::string WKWebView::title() const {
    if (!engine_) return {};
    const gchar* t = webkit_web_view_get_title(engine_->view);
    // The engine's own title is preferred. The other is the one read from the document at the end
    // of a load whose title had not arrived, and it is cleared when the next load starts.
    return t && *t ? std::string(t) : engine_->title;
}

double WKWebView::estimatedProgress() const {
    return engine_ ? webkit_web_view_get_estimated_load_progress(engine_->view) : 0.0;
}

bool WKWebView::isLoading() const { return engine_ && webkit_web_view_is_loading(engine_->view); }

bool WKWebView::hasOnlySecureContent() const {
    if (!engine_) return false;
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors{};
    return webkit_web_view_get_tls_info(engine_->view, &certificate, &errors) && certificate;
}

void WKWebView::setCustomUserAgent(const std::optional<std::string>& userAgent) {
    // Remembered even when there is no engine yet; startEngine applies it when it makes the
    // settings.
    customUserAgent_ = userAgent;
    if (engine_) applyUserAgent(engine_->settings, customUserAgent_, configuration_->applicationNameForUserAgent());
}

// ------------------------------------------------------------ scripts

void WKWebView::evaluateJavaScript(const std::string& script, WKScriptCompletionHandler completionHandler) {
    evaluateJavaScriptInFrameInContentWorldCompletionHandler(script, nullptr, WKContentWorld::pageWorld(),
                                                             std::move(completionHandler));
}

void WKWebView::evaluateJavaScriptInFrameInContentWorldCompletionHandler(const std::string& script,
                                                                         const std::shared_ptr<WKFrameInfo>& frame,
                                                                         const std::shared_ptr<WKContentWorld>& contentWorld,
                                                                         WKScriptCompletionHandler completionHandler) {
    // Only the main frame can be addressed, and a null frame stands for it. The refusal goes
    // through the queue, so the completion handler does not run inside this call.
    if (frame && !frame->isMainFrame()) {
        dispatch_async(dispatch_get_main_queue(), [completionHandler] {
            if (completionHandler)
                completionHandler(nullptr, webKitError(WKErrorJavaScriptInvalidFrameTarget, "The frame is not the main frame"));
        });
        return;
    }
    const char* worldName = contentWorld && !contentWorld->kvIsPageWorld() ? contentWorld->name().c_str() : nullptr;
    startedEngine();
    using Done = std::function<void(JSCValue*, GError*)>;
    // Shared by the two closures that may answer, the engine's reply and the invalidation. The
    // pending entry decides which of them does.
    auto completion = std::make_shared<WKScriptCompletionHandler>(std::move(completionHandler));
    auto answer = engine_->expect([completion] {
        if (*completion) (*completion)(nullptr, webKitError(WKErrorWebViewInvalidated, "The web view was invalidated"));
    });
    std::weak_ptr<WKWebView> weak = std::static_pointer_cast<WKWebView>(shared_from_this());
    Done done = [weak, answer, completion](JSCValue* value, GError* error) {
        auto self = weak.lock();
        // True after the view's destructor has taken over the answer: the cancelled call still
        // comes back here and must not reply a second time.
        if (answer->done || !self) return;
        // Settled before the completion handler runs, because the handler may release the view or
        // start another script, and either must find this reply closed.
        self->kvEngine().settle(answer);
        const auto& reply = *completion;
        if (!reply) return;
        if (error) {
            // A result the engine cannot hand over is told apart from a script that failed; any
            // other error counts as an exception in the script.
            const long code = error->domain == WEBKIT_JAVASCRIPT_ERROR && error->code == WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT
                                  ? WKErrorJavaScriptResultTypeIsUnsupported
                                  : WKErrorJavaScriptExceptionOccurred;
            return reply(nullptr, webKitError(code, error->message ? error->message : "A JavaScript exception occurred"));
        }
        // No value here means that the script ran but its result has no JSON form. That is an
        // error for the caller, not a null result.
        auto json = kv::webkit::jsonFromValue(value);
        if (!json) return reply(nullptr, webKitError(WKErrorJavaScriptResultTypeIsUnsupported,
                                                     "JavaScript execution returned a result of an unsupported type"));
        reply(*json, nullptr);
    };
    webkit_web_view_evaluate_javascript(
        engine_->view, script.c_str(), static_cast<gssize>(script.size()), worldName, nullptr, engine_->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes back the function that make() packed for this one callback. Value and error
            // belong to this callback and are freed after it returns, so the function must not
            // keep them.
            Done d = Callback<Done>::take(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            d(value, error);
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
        },
        Callback<Done>::make(std::move(done)));
}

// ------------------------------------------------------------ snapshots

void WKWebView::takeSnapshotWithConfiguration(
    const std::shared_ptr<WKSnapshotConfiguration>& configuration,
    std::function<void(const std::shared_ptr<UIImage>& image, const NSErrorPtr& error)> completionHandler) {
    using Completion = std::function<void(const std::shared_ptr<UIImage>&, const NSErrorPtr&)>;
    auto config = configuration ? configuration : std::make_shared<WKSnapshotConfiguration>();
    const CGRect b = bounds();
    // A view smaller than one point has nothing to draw. The error comes through the queue, as a
    // real answer would, and the engine is not started for it.
    if (b.size.width < 1 || b.size.height < 1) {
        dispatch_async(dispatch_get_main_queue(), [completionHandler] {
            if (completionHandler) completionHandler(nullptr, webKitError(WKErrorUnknown, "The web view has no size"));
        });
        return;
    }
    startedEngine();
    using Done = std::function<void(cairo_surface_t*)>;
    auto reply = std::make_shared<Completion>(std::move(completionHandler));
    auto answer = engine_->expect([reply] {
        if (*reply) (*reply)(nullptr, webKitError(WKErrorWebViewInvalidated, "The web view was invalidated"));
    });
    std::weak_ptr<WKWebView> weak = std::static_pointer_cast<WKWebView>(shared_from_this());
    Done done = [config, reply, answer, weak](cairo_surface_t* surface) {
        auto self = weak.lock();
        if (answer->done || !self) return;
        self->kvEngine().settle(answer);
        const auto& completion = *reply;
        if (!completion) return;
        // The pixels are copied because the engine's surface is destroyed as soon as this function
        // returns.
        CGImageRef image = surface ? CGImage::createWithSurfaceCopy(surface) : nullptr;
        // The engine draws at its window's scale: pixels a point, read off
        // the picture against the view's width (rect and width are points).
        const double width = std::max<CGFloat>(1, self->bounds().size.width);
        // A picture 1170 pixels wide of a view 390 points wide gives a scale of 3. Rounding
        // absorbs the pixel or so by which the widths may be off, and the scale does not go below
        // 1.
        const double scale = image ? std::max(1.0, std::round(static_cast<double>(CGImageGetWidth(image)) / width)) : 1;
        if (image && !CGRectIsNull(config->rect())) {
            // The rect is in points and the picture in pixels: at scale 3, a rect at 10, 20 of 100
            // by 50 is cut out at 30, 60 with 300 by 150.
            const CGRect r = config->rect();
            image = CGImageCreateWithImageInRect(
                image, CGRectMake(r.origin.x * scale, r.origin.y * scale, r.size.width * scale, r.size.height * scale));
        }
        if (image && config->snapshotWidth() && *config->snapshotWidth() >= 1) {
            // The width asked for is in points as well. At scale 3 a width of 195 means 585
            // pixels; from a picture of 1170 by 2532 the factor is 0.5 and the result is 585 by
            // 1266. The height follows the width, so the proportions are kept.
            const double pixels = *config->snapshotWidth() * scale;
            const double factor = pixels / static_cast<double>(CGImageGetWidth(image));
            image = KVImageCreateScaled(image, static_cast<size_t>(std::lround(pixels)),
                                        std::max<size_t>(1, static_cast<size_t>(std::lround(CGImageGetHeight(image) * factor))));
        }
        // A missing surface ends here, and so does a cut or a scaling that gave no image.
        if (!image) return completion(nullptr, webKitError(WKErrorUnknown, "The page could not be drawn"));
        completion(UIImage::imageWithCGImage(image, scale), nullptr);
    };
    // Only the visible part of the page is drawn, which is what makes the picture's width
    // comparable with the view's.
    webkit_web_view_get_snapshot(
        engine_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, engine_->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            Done d = Callback<Done>::take(data);
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            d(surface);
            if (surface) cairo_surface_destroy(surface);
        },
        Callback<Done>::make(std::move(done)));
}

// Takes a snapshot of the whole view and keeps it as the picture drawRect shows. Calling it starts
// the engine if need be, provided the view has a size.
void WKWebView::kvRepaint(std::function<void()> done) {
    std::weak_ptr<WKWebView> weak = std::static_pointer_cast<WKWebView>(shared_from_this());
    takeSnapshotWithConfiguration(nullptr, [weak, done = std::move(done)](const std::shared_ptr<UIImage>& image,
                                                                          const NSErrorPtr&) {
        // On failure the previous picture stays, so the view does not go blank. The paint count
        // rises only with a new picture.
        if (auto self = weak.lock(); self && image) {
            self->lastPaint_ = image;
            ++self->paintCount_;
            self->setNeedsDisplay();
        }
        // Called after success and failure alike, and also when the view went away first, so a
        // caller that waits for the repaint is not left waiting.
        if (done) done();
    });
}

// Draws nothing until the first repaint has delivered a picture. After a resize the old picture is
// stretched to the new bounds until the next one arrives.
void WKWebView::drawRect(CGRect) {
    // The paint is of the visible page at the screen's scale: it fills the
    // view's bounds as the page filled them.
    if (lastPaint_) lastPaint_->drawInRect(bounds());
}
