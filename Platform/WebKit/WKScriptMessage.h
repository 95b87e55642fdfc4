// A message a page posted with
// window.webkit.messageHandlers.<name>.postMessage(body).
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Runtime/NSObject.h"
#include "WebKit/WKContentWorld.h"
#include "WebKit/WKFrameInfo.h"

class WKWebView;

class WKScriptMessage : public NSObject {
    OBJC_CLASS(WKScriptMessage, NSObject)
public:
    WKScriptMessage(nlohmann::json body, std::string name, std::shared_ptr<WKFrameInfo> frameInfo,
                    std::weak_ptr<WKWebView> webView, std::shared_ptr<WKContentWorld> world = nullptr)
        : body_(std::move(body)),
          name_(std::move(name)),
          frameInfo_(std::move(frameInfo)),
          webView_(std::move(webView)),
          world_(world ? std::move(world) : WKContentWorld::pageWorld()) {}

    // The posted value as JSON: objects, arrays, strings, numbers, booleans
    // and null as they are; undefined and functions become null, dates their
    // ISO text.
    const nlohmann::json& body() const { return body_; }
    // The handler name the page posted to.
    const std::string& name() const { return name_; }
    const std::shared_ptr<WKFrameInfo>& frameInfo() const { return frameInfo_; }
    std::shared_ptr<WKWebView> webView() const { return webView_.lock(); }
    // The script world the message was posted from: the world the handler
    // was added for, as only that world's scripts can reach it.
    const std::shared_ptr<WKContentWorld>& world() const { return world_; }

private:
    nlohmann::json body_;
    std::string name_;
    std::shared_ptr<WKFrameInfo> frameInfo_;
    std::weak_ptr<WKWebView> webView_;
    std::shared_ptr<WKContentWorld> world_;
};
