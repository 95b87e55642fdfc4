// The user scripts and script message handlers of the web views that share
// a configuration. Changes reach views already made with it: new scripts
// apply from the next page load, handlers at once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/NSObject.h"
#include "WebKit/WKScriptMessageHandler.h"
#include "WebKit/WKUserScript.h"

class WKWebView;

class WKUserContentController : public NSObject {
    OBJC_CLASS(WKUserContentController, NSObject)
public:
    WKUserContentController();
    ~WKUserContentController() override;

    const std::vector<std::shared_ptr<WKUserScript>>& userScripts() const { return scripts_; }
    void addUserScript(const std::shared_ptr<WKUserScript>& userScript);
    void removeAllUserScripts();

    // The controller keeps the handler strongly (as the platform does: a
    // handler that holds its web view must break that cycle itself). Adding a
    // name that is already taken is refused (returns false), as the platform
    // refuses it with an exception.
    bool addScriptMessageHandler(const std::shared_ptr<WKScriptMessageHandler>& scriptMessageHandler,
                                 const std::string& name);
    void removeScriptMessageHandlerForName(const std::string& name);
    void removeAllScriptMessageHandlers();
    std::shared_ptr<WKScriptMessageHandler> kvScriptMessageHandlerForName(const std::string& name) const;

    // The engine side, one per controller (opaque here).
    struct Engine;
    Engine& kvEngine() const { return *engine_; }

private:
    std::vector<std::shared_ptr<WKUserScript>> scripts_;
    std::map<std::string, std::shared_ptr<WKScriptMessageHandler>> handlers_;
    std::unique_ptr<Engine> engine_;
};
