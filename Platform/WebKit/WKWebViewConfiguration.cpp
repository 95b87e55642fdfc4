/*
 * Holds the settings a web view is made with and keeps its object members non-null, so readers
 * need no check. A copy shares the objects but takes its own plain values, which then change
 * independently. The scheme handler map is one of the shared objects, and it is searched when a
 * page asks for a custom scheme.
 */
#include "WebKit/WKWebViewConfiguration.h"

#include <algorithm>
#include <array>

OBJC_REGISTER(WKWebViewConfiguration);

WKWebViewConfiguration::WKWebViewConfiguration()
    : userContentController_(std::make_shared<WKUserContentController>()),
      websiteDataStore_(WKWebsiteDataStore::defaultDataStore()),
      preferences_(std::make_shared<WKPreferences>()),
      schemeHandlers_(std::make_shared<std::map<std::string, std::shared_ptr<WKURLSchemeHandler>>>()) {}

// A new field must be added here too, or copies fall back to its default. Setting another
// controller on one configuration later leaves the other alone, while a handler set on either
// shows in both, because the map itself is shared.
std::shared_ptr<WKWebViewConfiguration> WKWebViewConfiguration::copy() const {
    auto copy = std::make_shared<WKWebViewConfiguration>();
    copy->userContentController_ = userContentController_;
    copy->websiteDataStore_ = websiteDataStore_;
    copy->preferences_ = preferences_;
    copy->applicationName_ = applicationName_;
    copy->allowsInlineMediaPlayback_ = allowsInlineMediaPlayback_;
    copy->mediaTypesRequiringUserAction_ = mediaTypesRequiringUserAction_;
    copy->schemeHandlers_ = schemeHandlers_;
    return copy;
}

void WKWebViewConfiguration::setUserContentController(std::shared_ptr<WKUserContentController> controller) {
    userContentController_ = controller ? std::move(controller) : std::make_shared<WKUserContentController>();
}

// nullptr selects the process-wide default store, whereas the controller and preferences setters
// make a fresh object.
void WKWebViewConfiguration::setWebsiteDataStore(std::shared_ptr<WKWebsiteDataStore> store) {
    websiteDataStore_ = store ? std::move(store) : WKWebsiteDataStore::defaultDataStore();
}

void WKWebViewConfiguration::setPreferences(std::shared_ptr<WKPreferences> preferences) {
    preferences_ = preferences ? std::move(preferences) : std::make_shared<WKPreferences>();
}

namespace {

bool validScheme(const std::string& scheme) {
    if (scheme.empty() || !(scheme[0] >= 'a' && scheme[0] <= 'z')) return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

bool WKWebViewConfiguration::setURLSchemeHandler(std::shared_ptr<WKURLSchemeHandler> handler,
                                                 const std::string& urlScheme) {
    static constexpr std::array<const char*, 8> kEngineSchemes = {"http", "https", "file", "data",
                                                                  "about", "blob", "ws", "wss"};
    // This refuses upper case first, so "HTTP" fails here and the exact comparisons below suffice;
    // "app2" passes, "2app" does not.
    if (!validScheme(urlScheme)) return false;
    for (const char* s : kEngineSchemes) {
        if (urlScheme == s) return false;
    }
    if (handler) {
        (*schemeHandlers_)[urlScheme] = std::move(handler);
    } else {
        // Removing a scheme that has no handler still returns true.
        schemeHandlers_->erase(urlScheme);
    }
    return true;
}

std::shared_ptr<WKURLSchemeHandler> WKWebViewConfiguration::urlSchemeHandlerForURLScheme(const std::string& urlScheme) const {
    auto it = schemeHandlers_->find(urlScheme);
    return it == schemeHandlers_->end() ? nullptr : it->second;
}
