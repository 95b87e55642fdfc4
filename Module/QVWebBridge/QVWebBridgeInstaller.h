// Attaches a page bridge to every web page screen and decides which pages
// may use it: the brand's H5 and API origins (from the network settings in
// force) and origins added for the offline resources.
#pragma once

#include <memory>
#include <string>

class NSObject;
class QVWebViewController;
class WKNavigationAction;

namespace QVWebBridgeInstaller {

// What the web page screen calls while it sets up its web view (installed at
// load time): a bridge of type 2 for the screen's web view, its message
// library object, registered as the "kJQScriptHandlerName" handler.
std::shared_ptr<NSObject> installBridge(QVWebViewController& screen);

// Whether a page's navigation to the app's own scheme may open app screens:
// only a link the member clicked themselves in the main frame of a trusted
// page; a script (a timer, a bridge answer, code run inside a script the app
// evaluates), or any frame of another page gets nothing.
bool mayOpenAppLink(QVWebViewController& screen, const WKNavigationAction& action);

// Whether pages of that origin may use the bridge (port 0: the scheme's default).
bool isTrustedOrigin(const std::string& scheme, const std::string& host, long port);
// An origin ("scheme://host[:port]") of the app's offline pages.
void addTrustedOrigin(const std::string& origin);
void removeAllAddedOrigins();

}  // namespace QVWebBridgeInstaller
