#include "LocalServer/KVBrandBridgePages.h"

#include "LocalServer/KVServerSupport.h"

namespace KVBrandBridgePages {

namespace {

using kvserver::kHTMLType;

const std::string kBridgePrefix = "/h5/bridge/";

std::string bridgeDocument(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
           "<title>" + title + "</title>"
           // Coloured all over, so the app's white-page check leaves the page alone.
           "<style>html,body{margin:0;min-height:100%;background:#2a6f97;color:#fff}</style>"
           "</head><body>" + body + "</body></html>\n";
}

// The calls every bridge page can make, and the record of the answers.
const char* const kCallsScript = R"JS(
window.bridgeResults = {};
window.bridgeCall = function (key, handler, data, kind) {
  var store = function (reply) { window.bridgeResults[key] = reply === undefined ? null : reply; };
  if (!window.OVJsbridge) { window.bridgeResults[key] = 'no bridge script'; return false; }
  if (kind === 'nrpc') { return OVJsbridge.nrpc(handler, data, store); }
  if (kind === 'support') { return OVJsbridge.support(handler, store); }
  return OVJsbridge.call(handler, data, store);
};
window.bridgeRaw = function (key, message) {
  if (message.callbackId === undefined) {
    message.callbackId = JSCallBackMethodManager.add(function (reply) { window.bridgeResults[key] = reply; });
  }
  return JQMessageBridge.postRawMessage(message);
};
window.goAlias = function (url) { window.location.href = url; };
window.addEventListener('message', function (event) { window.frameReport = event.data; });
)JS";

const char* const kOnLoadScript = R"JS(
window.addEventListener('load', function () {
  bridgeCall('status', 'getVerifyStatus', null, 'plain');
  bridgeCall('stored', 'setStorage', {key: 'page', value: 'loaded'}, 'plain');
  if (window.parent !== window) {
    setTimeout(function () {
      window.parent.postMessage({answered: window.bridgeResults.stored !== undefined,
                                 origin: location.origin}, '*');
    }, 1500);
  }
});
)JS";

void install(KVLocalServer& server, KVServerHost host) {
    server.route(host, "GET", kBridgePrefix + "calls.html", [](const KVServerRequest&) {
        return KVServerResponse::text(
            bridgeDocument("Bridge Calls", std::string("<h1>calls</h1><script>") + kCallsScript + kOnLoadScript + "</script>"),
            kHTMLType);
    });
    server.route(host, "GET", kBridgePrefix + "frame.html", [](const KVServerRequest& request) {
        auto it = request.params.find("frame");
        std::string frame = it == request.params.end() ? "" : it->second;
        // Only a plain http(s) address goes into the attribute.
        const bool plain = (frame.rfind("https://", 0) == 0 || frame.rfind("http://", 0) == 0) &&
                           frame.find_first_of("\"'<> ") == std::string::npos;
        if (!plain) frame = "about:blank";
        return KVServerResponse::text(
            bridgeDocument("Bridge Frame", std::string("<script>") + kCallsScript + "</script><iframe src=\"" + frame +
                                         "\" width=\"200\" height=\"100\"></iframe>"),
            kHTMLType);
    });
}

}  // namespace

void install(KVLocalServer& server) {
    install(server, KVServerHost::H5);
    install(server, KVServerHost::CDN);
}

std::string pageURL(const KVLocalServer& server, const std::string& page, KVServerHost host) {
    return server.baseURL(host) + kBridgePrefix + page;
}

}  // namespace KVBrandBridgePages
