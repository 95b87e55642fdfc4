// The user scripts and script message handlers of the web views that share
// a configuration. Changes reach views already made with it: new scripts
// apply from the next page load, handlers at once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/NSObject.h"
#include "WebKit/WKContentWorld.h"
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
    // refuses it with an exception. The first form adds it for the page's
    // own scripts; the second for the scripts of one content world only, so
    // that no other world's script (the page's) can post to it. The engine
    // tells messages apart by name alone, so a name is taken in every world
    // at once: adding it for a second world is refused too.
    bool addScriptMessageHandler(const std::shared_ptr<WKScriptMessageHandler>& scriptMessageHandler,
                                 const std::string& name);
    bool addScriptMessageHandler(const std::shared_ptr<WKScriptMessageHandler>& scriptMessageHandler,
                                 const std::shared_ptr<WKContentWorld>& contentWorld, const std::string& name);
    // Removes the name's handler of the page world / of that world.
    void removeScriptMessageHandlerForName(const std::string& name);
    void removeScriptMessageHandlerForName(const std::string& name, const std::shared_ptr<WKContentWorld>& contentWorld);
    void removeAllScriptMessageHandlers();
    std::shared_ptr<WKScriptMessageHandler> kvScriptMessageHandlerForName(const std::string& name) const;
    // The world a name's handler was added for; nullptr when it has none.
    std::shared_ptr<WKContentWorld> kvContentWorldForName(const std::string& name) const;
    // Whether every user script of a world runs in the main frame only, so
    // that a message from that world can only come from the main frame.
    bool kvIsMainFrameOnlyWorld(const std::shared_ptr<WKContentWorld>& contentWorld) const;

    // The engine side, one per controller (opaque here).
    struct Engine;
    Engine& kvEngine() const { return *engine_; }

private:
    std::vector<std::shared_ptr<WKUserScript>> scripts_;
    struct Handler {
        std::shared_ptr<WKScriptMessageHandler> handler;
        std::shared_ptr<WKContentWorld> world;
    };
    std::map<std::string, Handler> handlers_;
    std::unique_ptr<Engine> engine_;
};
