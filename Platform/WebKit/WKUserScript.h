// A script the web view runs in every page it loads, at document start or
// end, in every frame or the main frame only, in the page's script world or
// a world of its own (WKContentWorld).
#pragma once

#include <memory>
#include <string>

#include "Runtime/NSObject.h"
#include "WebKit/WKContentWorld.h"

enum class WKUserScriptInjectionTime { AtDocumentStart = 0, AtDocumentEnd = 1 };

class WKUserScript : public NSObject {
    OBJC_CLASS(WKUserScript, NSObject)
public:
    // initWithSource:injectionTime:forMainFrameOnly:
    WKUserScript(std::string source, WKUserScriptInjectionTime injectionTime, bool forMainFrameOnly);
    // initWithSource:injectionTime:forMainFrameOnly:inContentWorld:
    WKUserScript(std::string source, WKUserScriptInjectionTime injectionTime, bool forMainFrameOnly,
                 std::shared_ptr<WKContentWorld> contentWorld);

    const std::string& source() const { return source_; }
    WKUserScriptInjectionTime injectionTime() const { return injectionTime_; }
    bool isForMainFrameOnly() const { return forMainFrameOnly_; }
    // The page world unless one was given.
    const std::shared_ptr<WKContentWorld>& contentWorld() const { return contentWorld_; }

private:
    std::string source_;
    WKUserScriptInjectionTime injectionTime_;
    bool forMainFrameOnly_;
    std::shared_ptr<WKContentWorld> contentWorld_;
};
