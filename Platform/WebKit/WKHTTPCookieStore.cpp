/*
 * Carries out cookie store calls on WebKitGTK's cookie manager, translating between NSHTTPCookie
 * and libsoup's SoupCookie. Each call first locks the weak data store; if that is gone, the
 * completion is posted to the main queue. Otherwise a closure is boxed by Callback::make, passed
 * through the C interface as user data, and taken out again in the callback that ends the
 * operation. The closures hold the data store strongly, so it lives until the engine has answered.
 * Engine errors are not collected, so a completion says that the operation ended, not that it
 * succeeded.
 */
#include <cmath>

#include "Dispatch/Dispatch.h"

#include "WebKit/KVWebEngine.h"
#include "WebKit/WKHTTPCookieStore.h"

OBJC_REGISTER(WKHTTPCookieStore);

using kv::webkit::Callback;

namespace {

SoupCookie* soupCookieOf(const NSHTTPCookie& cookie) {
    // The caller owns the result and must release it with soup_cookie_free(). A maximum age of -1
    // makes a session cookie, which it stays unless an expiry date is set below.
    SoupCookie* c = soup_cookie_new(cookie.name().c_str(), cookie.value().c_str(), cookie.domain().c_str(),
                                    cookie.path().c_str(), -1);
    soup_cookie_set_secure(c, cookie.isSecure());
    soup_cookie_set_http_only(c, cookie.isHTTPOnly());
    if (auto expires = cookie.expiresDate()) {
        // Rounds down to whole seconds, so the cookie does not outlive its date: 10.7 becomes 10,
        // and -0.5 becomes -1 where a plain cast would give 0.
        GDateTime* date = g_date_time_new_from_unix_utc(static_cast<gint64>(std::floor(*expires)));
        soup_cookie_set_expires(c, date);
        // The cookie holds its own reference to the date, so this one is released.
        g_date_time_unref(date);
    }
    return c;
}

// Through a Set-Cookie line, the one way to carry every attribute (HttpOnly
// too) into the platform's cookie.
std::optional<NSHTTPCookie> cookieOf(SoupCookie* c) {
    std::string domain = soup_cookie_get_domain(c) ? soup_cookie_get_domain(c) : "";
    // A leading dot marks a cookie shared with subdomains: ".example.com" gives the host
    // "example.com" and a Domain attribute. Plain "example.com" gets no Domain attribute and so
    // stays bound to that host.
    const bool domainCookie = !domain.empty() && domain[0] == '.';
    const std::string host = domainCookie ? domain.substr(1) : domain;
    if (host.empty()) return std::nullopt;
    std::string line = std::string(soup_cookie_get_name(c)) + "=" + soup_cookie_get_value(c);
    if (domainCookie) line += "; Domain=" + host;
    line += "; Path=" + std::string(soup_cookie_get_path(c) ? soup_cookie_get_path(c) : "/");
    if (GDateTime* expires = soup_cookie_get_expires(c)) {
        gchar* text = g_date_time_format(expires, "%a, %d %b %Y %H:%M:%S GMT");
        line += std::string("; Expires=") + text;
        g_free(text);
    }
    if (soup_cookie_get_secure(c)) line += "; Secure";
    if (soup_cookie_get_http_only(c)) line += "; HttpOnly";
    auto url = NSURL::URLWithString("https://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + "/");
    if (!url) return std::nullopt;
    return NSHTTPCookie::cookieWithSetCookieHeader(line, *url);
}

WebKitCookieManager* managerOf(const std::shared_ptr<WKWebsiteDataStore>& store) {
    return webkit_web_context_get_cookie_manager(store->kvEngine().context);
}

using Done = std::function<void()>;

// Used when the data store could not be locked, so store is null in the calls from setCookie() and
// deleteCookie().
void finish(const std::shared_ptr<WKWebsiteDataStore>& store, Done completion) {
    // Without a store the completion still comes, later, as promised.
    dispatch_async(dispatch_get_main_queue(), [store, completion = std::move(completion)] {
        if (completion) completion();
    });
}

}  // namespace

void WKHTTPCookieStore::getAllCookies(std::function<void(const std::vector<NSHTTPCookie>&)> completionHandler) {
    auto store = dataStore_.lock();
    using Getter = std::function<void(GList*)>;
    // Serves both paths below: a null list, as passed when the data store is gone, runs no loop
    // and yields an empty vector.
    Getter getter = [store, completionHandler = std::move(completionHandler)](GList* list) {
        std::vector<NSHTTPCookie> cookies;
        for (GList* l = list; l; l = l->next) {
            // A cookie without a host, or one that does not parse back, is left out of the answer
            // and the rest still arrive.
            if (auto c = cookieOf(static_cast<SoupCookie*>(l->data))) cookies.push_back(*c);
        }
        if (completionHandler) completionHandler(cookies);
    };
    if (!store) {
        dispatch_async(dispatch_get_main_queue(), [getter] { getter(nullptr); });
        return;
    }
    webkit_cookie_manager_get_all_cookies(
        managerOf(store), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            Getter g = Callback<Getter>::take(data);
            GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            g(list);
            // The list and its cookies belong to this callback. They are freed after g has copied
            // what it needs into NSHTTPCookie values.
            g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        },
        Callback<Getter>::make(std::move(getter)));
}

void WKHTTPCookieStore::setCookie(const NSHTTPCookie& cookie, std::function<void()> completionHandler) {
    auto store = dataStore_.lock();
    if (!store) return finish(store, std::move(completionHandler));
    SoupCookie* c = soupCookieOf(cookie);
    Done done = [store, completionHandler = std::move(completionHandler)] {
        if (completionHandler) completionHandler();
    };
    webkit_cookie_manager_add_cookie(
        managerOf(store), c, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            Done d = Callback<Done>::take(data);
            webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            d();
        },
        Callback<Done>::make(std::move(done)));
    // add_cookie does not take ownership, so the cookie made above is freed here without waiting
    // for the callback.
    soup_cookie_free(c);
}

void WKHTTPCookieStore::deleteCookie(const NSHTTPCookie& cookie, std::function<void()> completionHandler) {
    auto store = dataStore_.lock();
    if (!store) return finish(store, std::move(completionHandler));
    // The engine deletes only a cookie equal in value too; the platform
    // deletes the cookie of that name, domain and path whatever its value,
    // so the stored ones are looked up first.
    struct Deletion {
        // Keeps the data store alive through both rounds, the lookup and the deletions.
        std::shared_ptr<WKWebsiteDataStore> store;
        std::function<void()> completion;
        // Deletions still running, plus one while the loop in the getter is starting them.
        int outstanding = 0;
    };
    auto deletion = std::make_shared<Deletion>(Deletion{store, std::move(completionHandler)});
    using Getter = std::function<void(GList*)>;
    Getter getter = [deletion, name = cookie.name(), domain = cookie.domain(), path = cookie.path()](GList* list) {
        using Done = std::function<void()>;
        auto finishOne = [deletion] {
            if (--deletion->outstanding == 0 && deletion->completion) deletion->completion();
        };
        // With two matches the count goes 1, 2, 3; the finishOne() after the loop makes it 2, and
        // the two callbacks bring it to 0, where the completion runs once. With no match it goes
        // from 1 straight to 0, so the completion still comes.
        ++deletion->outstanding;  // held until every deletion is under way
        for (GList* l = list; l; l = l->next) {
            auto* c = static_cast<SoupCookie*>(l->data);
            // The domain is compared as text, leading dot included, so ".example.com" and
            // "example.com" are different cookies. A missing domain or path counts as "".
            if (name != soup_cookie_get_name(c) || domain != (soup_cookie_get_domain(c) ? soup_cookie_get_domain(c) : "") ||
                path != (soup_cookie_get_path(c) ? soup_cookie_get_path(c) : "")) {
                continue;
            }
            ++deletion->outstanding;
            // Passes the stored cookie and not the caller's, because its value is the one the
            // engine will match.
            webkit_cookie_manager_delete_cookie(
                managerOf(deletion->store), c, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    Done d = Callback<Done>::take(data);
                    webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                    d();
                },
                Callback<Done>::make(finishOne));
        }
        finishOne();
    };
    webkit_cookie_manager_get_all_cookies(
        managerOf(store), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            Getter g = Callback<Getter>::take(data);
            GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            g(list);
            // Must follow g(list), which hands cookies of this list to the delete calls.
            g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        },
        Callback<Getter>::make(std::move(getter)));
}
