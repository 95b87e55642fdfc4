// A script the web view runs in every page it loads, at document start or
// end, in every frame or the main frame only.
#pragma once

#include <memory>
#include <string>

#include "Runtime/NSObject.h"

enum class WKUserScriptInjectionTime { AtDocumentStart = 0, AtDocumentEnd = 1 };

class WKUserScript : public NSObject {
    OBJC_CLASS(WKUserScript, NSObject)
public:
    // initWithSource:injectionTime:forMainFrameOnly:
    WKUserScript(std::string source, WKUserScriptInjectionTime injectionTime, bool forMainFrameOnly);

    const std::string& source() const { return source_; }
    WKUserScriptInjectionTime injectionTime() const { return injectionTime_; }
    bool isForMainFrameOnly() const { return forMainFrameOnly_; }

private:
    std::string source_;
    WKUserScriptInjectionTime injectionTime_;
    bool forMainFrameOnly_;
};
