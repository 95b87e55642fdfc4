// Where web views keep cookies and other site data. On this platform every
// store lives in memory for the life of the process (nothing is written to
// disk): the default store is shared by every configuration that does not
// name another; nonPersistentDataStore() makes a separate one.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Foundation/NSData.h"
#include "Runtime/NSObject.h"
#include "WebKit/WKHTTPCookieStore.h"

class WKWebsiteDataStore : public NSObject {
    OBJC_CLASS(WKWebsiteDataStore, NSObject)
public:
    static std::shared_ptr<WKWebsiteDataStore> defaultDataStore();
    static std::shared_ptr<WKWebsiteDataStore> nonPersistentDataStore();
    ~WKWebsiteDataStore() override;

    bool isPersistent() const { return false; }
    std::shared_ptr<WKHTTPCookieStore> httpCookieStore();

    // The kinds of site data a store keeps: "WKWebsiteDataTypeCookies",
    // "WKWebsiteDataTypeDiskCache", "WKWebsiteDataTypeMemoryCache",
    // "WKWebsiteDataTypeLocalStorage", "WKWebsiteDataTypeSessionStorage",
    // "WKWebsiteDataTypeIndexedDBDatabases", "WKWebsiteDataTypeWebSQLDatabases",
    // "WKWebsiteDataTypeOfflineWebApplicationCache",
    // "WKWebsiteDataTypeServiceWorkerRegistrations" and
    // "WKWebsiteDataTypeFetchCache".
    static std::set<std::string> allWebsiteDataTypes();
    // Removes the data of those kinds written since `modifiedSince` (seconds
    // since 1970; 0 or less: all of it) from every site. The completion
    // comes on the main queue once the engine is done; a store whose engine
    // never started holds nothing and completes without starting it.
    // Unknown kinds are ignored.
    void removeDataOfTypes(const std::set<std::string>& types, double modifiedSince, std::function<void()> completion);

    // Server certificates this platform trusts for pages of the given hosts
    // in every store, beside the system's roots: the app's pinned
    // certificates (DER) for its own hosts. A server of such a host is
    // accepted when it presents one of them or a chain that one of them
    // signed; any other certificate error fails the load as before. Hosts are
    // names or addresses without port; an empty list clears the trust.
    // Lists are kept per `owner` and add up: the app's list for its own hosts
    // and the payment framework's for its host stand side by side, each
    // certificate trusted only for the hosts of its own list; a call
    // replaces (or clears) only its owner's list.
    static void kvSetTrustedCertificates(const std::vector<std::string>& hosts, const std::vector<NSData>& certificates,
                                         const std::string& owner = "");

    // The engine side (opaque here).
    struct Engine;
    Engine& kvEngine();
    WKWebsiteDataStore();

private:
    std::unique_ptr<Engine> engine_;
    std::shared_ptr<WKHTTPCookieStore> cookieStore_;
};
