/*
 * Registers the web view's value classes with the runtime and builds user scripts, where the
 * shorter constructor hands over to the full one with the page world.
 */
#include "WebKit/WKBackForwardList.h"
#include "WebKit/WKBackForwardListItem.h"
#include "WebKit/WKFrameInfo.h"
#include "WebKit/WKNavigation.h"
#include "WebKit/WKNavigationAction.h"
#include "WebKit/WKNavigationResponse.h"
#include "WebKit/WKPreferences.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKSecurityOrigin.h"
#include "WebKit/WKSnapshotConfiguration.h"
#include "WebKit/WKUserScript.h"

OBJC_REGISTER(WKBackForwardList);
OBJC_REGISTER(WKBackForwardListItem);
OBJC_REGISTER(WKFrameInfo);
OBJC_REGISTER(WKNavigation);
OBJC_REGISTER(WKNavigationAction);
OBJC_REGISTER(WKNavigationResponse);
OBJC_REGISTER(WKPreferences);
OBJC_REGISTER(WKScriptMessage);
OBJC_REGISTER(WKSecurityOrigin);
OBJC_REGISTER(WKSnapshotConfiguration);
OBJC_REGISTER(WKUserScript);

WKUserScript::WKUserScript(std::string source, WKUserScriptInjectionTime injectionTime, bool forMainFrameOnly)
    : WKUserScript(std::move(source), injectionTime, forMainFrameOnly, WKContentWorld::pageWorld()) {}

// A null world is replaced by the page world, so contentWorld() can be used without a null check,
// as the user content controller does when it hands a script to the engine and passes on the
// world's name.
WKUserScript::WKUserScript(std::string source, WKUserScriptInjectionTime injectionTime, bool forMainFrameOnly,
                           std::shared_ptr<WKContentWorld> contentWorld)
    : source_(std::move(source)),
      injectionTime_(injectionTime),
      forMainFrameOnly_(forMainFrameOnly),
      contentWorld_(contentWorld ? std::move(contentWorld) : WKContentWorld::pageWorld()) {}
