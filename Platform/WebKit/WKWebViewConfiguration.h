// How the web views made with it behave: the user content controller
// (scripts and message handlers), the website data store (cookies), the
// preferences and the custom URL scheme handlers. A web view keeps a copy of
// the configuration it was made with; the copy shares the controller, the
// data store, the preferences and the handlers with the original.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Runtime/NSObject.h"
#include "WebKit/WKPreferences.h"
#include "WebKit/WKURLSchemeHandler.h"
#include "WebKit/WKUserContentController.h"
#include "WebKit/WKWebsiteDataStore.h"

enum WKAudiovisualMediaTypes : unsigned long {
    WKAudiovisualMediaTypeNone = 0,
    WKAudiovisualMediaTypeAudio = 1 << 0,
    WKAudiovisualMediaTypeVideo = 1 << 1,
    WKAudiovisualMediaTypeAll = ~0UL,
};

class WKWebViewConfiguration : public NSObject {
    OBJC_CLASS(WKWebViewConfiguration, NSObject)
public:
    WKWebViewConfiguration();
    std::shared_ptr<WKWebViewConfiguration> copy() const;

    const std::shared_ptr<WKUserContentController>& userContentController() const { return userContentController_; }
    void setUserContentController(std::shared_ptr<WKUserContentController> controller);
    // The default data store unless set.
    const std::shared_ptr<WKWebsiteDataStore>& websiteDataStore() const { return websiteDataStore_; }
    void setWebsiteDataStore(std::shared_ptr<WKWebsiteDataStore> store);
    const std::shared_ptr<WKPreferences>& preferences() const { return preferences_; }
    void setPreferences(std::shared_ptr<WKPreferences> preferences);

    // Text added to the engine's standard user agent (after a space) when no
    // custom user agent is set. Empty by default.
    const std::string& applicationNameForUserAgent() const { return applicationName_; }
    void setApplicationNameForUserAgent(std::string name) { applicationName_ = std::move(name); }

    bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
    void setAllowsInlineMediaPlayback(bool allows) { allowsInlineMediaPlayback_ = allows; }
    WKAudiovisualMediaTypes mediaTypesRequiringUserActionForPlayback() const { return mediaTypesRequiringUserAction_; }
    void setMediaTypesRequiringUserActionForPlayback(WKAudiovisualMediaTypes types) {
        mediaTypesRequiringUserAction_ = types;
    }

    // Serves URLs of `urlScheme` (lower case letters, digits, "+", "-", ".")
    // in the views made with this configuration. The handler is kept
    // strongly. Schemes the engine loads itself (http, https, file, data,
    // about, blob) are refused (returns false), as the platform refuses them.
    bool setURLSchemeHandler(std::shared_ptr<WKURLSchemeHandler> handler, const std::string& urlScheme);
    std::shared_ptr<WKURLSchemeHandler> urlSchemeHandlerForURLScheme(const std::string& urlScheme) const;
    const std::map<std::string, std::shared_ptr<WKURLSchemeHandler>>& kvURLSchemeHandlers() const {
        return *schemeHandlers_;
    }

private:
    std::shared_ptr<WKUserContentController> userContentController_;
    std::shared_ptr<WKWebsiteDataStore> websiteDataStore_;
    std::shared_ptr<WKPreferences> preferences_;
    std::string applicationName_;
    bool allowsInlineMediaPlayback_ = false;
    WKAudiovisualMediaTypes mediaTypesRequiringUserAction_ = WKAudiovisualMediaTypeAll;
    std::shared_ptr<std::map<std::string, std::shared_ptr<WKURLSchemeHandler>>> schemeHandlers_;
};
