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
// The member's tap on a link to url (the test runs it as the app would a tap).
window.goAlias = function (url) {
  var link = document.createElement('a');
  link.href = url;
  link.textContent = url;
  document.body.appendChild(link);
  link.click();
};
// A navigation no one tapped: the page's own timer.
window.goLater = function (url) { setTimeout(function () { window.location.href = url; }, 0); };
window.addEventListener('message', function (event) { window.frameReport = event.data; });
)JS";

const char* const kOnLoadScript = R"JS(
window.addEventListener('load', function () {
  bridgeCall('status', 'getVerifyStatus', null, 'plain');
  bridgeCall('stored', 'setStorage', {key: 'page', value: 'loaded'}, 'plain');
  if (window.parent !== window) {
    // In a frame: tells the page around it that the calls are made, and
    // when that page asks ("report"), whether any of them was answered.
    window.addEventListener('message', function (event) {
      if (event.source !== window.parent || event.data !== 'report') return;
      window.parent.postMessage({answered: window.bridgeResults.stored !== undefined,
                                 origin: location.origin}, '*');
    });
    window.parent.postMessage({called: true, origin: location.origin}, '*');
  }
});
)JS";

// A page that sets traps in its own script world before it uses the bridge:
// setters on Object.prototype, wrapped JSON, event and dispatch functions, and
// a look at every global. Whatever passes through them is kept in
// window.seen, so a test can tell whether the bridge's secret ever did.
const char* const kTrapsScript = R"JS(
window.seen = [];
(function () {
  var keep = function (value) {
    try { window.seen.push(typeof value === 'string' ? value : JSON.stringify(value)); } catch (e) {}
  };
  ['_bridgeToken', 'token', '_token', 'secret'].forEach(function (name) {
    Object.defineProperty(Object.prototype, name, { configurable: true,
      set: function (v) { keep(v); Object.defineProperty(this, name, { value: v, writable: true, enumerable: true }); },
      get: function () { return undefined; } });
  });
  var stringify = JSON.stringify, parse = JSON.parse;
  JSON.stringify = function (v) { var t = stringify.apply(JSON, arguments); keep(t); return t; };
  JSON.parse = function (t) { keep(t); return parse.apply(JSON, arguments); };
  var dispatch = EventTarget.prototype.dispatchEvent;
  EventTarget.prototype.dispatchEvent = function (e) { keep(e && e.detail); return dispatch.apply(this, arguments); };
  var listen = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, fn, options) {
    return listen.call(this, type, function (e) { keep(e && e.detail); return fn.apply(this, arguments); }, options);
  };
  var Custom = window.CustomEvent;
  window.CustomEvent = function (type, init) { keep(init && init.detail); return new Custom(type, init); };
  window.lookEverywhere = function () {
    Object.getOwnPropertyNames(window).forEach(function (name) {
      try { var v = window[name]; if (typeof v === 'string') { keep(v); } } catch (e) {}
    });
    keep(document.documentElement.outerHTML);
  };
})();
)JS";

void install(KVLocalServer& server, KVServerHost host) {
    // The traps go in first, at the top of the document, as a page's own
    // first script would.
    server.route(host, "GET", kBridgePrefix + "traps.html", [](const KVServerRequest&) {
        return KVServerResponse::text(
            bridgeDocument("Bridge Traps", std::string("<script>") + kTrapsScript + "</script><h1>traps</h1><script>" +
                                               kCallsScript + kOnLoadScript + "</script>"),
            kHTMLType);
    });
    // A frame that, on its own (no tap), sends the page it is in or itself to
    // an app screen, and pretends in a message to be the brand's page.
    server.route(host, "GET", kBridgePrefix + "intruder.html", [](const KVServerRequest& request) {
        auto it = request.params.find("target");
        const std::string target = it != request.params.end() && it->second == "top" ? "top" : "self";
        return KVServerResponse::text(
            bridgeDocument("Bridge Intruder",
                           std::string("<script>") + kCallsScript +
                               "window.addEventListener('load', function () {"
                               "  bridgeRaw('forged', {handlerName: 'setStorage', data: {key: 'forged', value: 'yes'},"
                               "    origin: location.origin.replace(/:\\d+$/, ''), isMainFrame: true, _bridgeToken: 'guess'});"
                               "  setTimeout(function () {"
                               "    try { window." + target + ".location.href = 'zuderezado://qvwebmy'; } catch (e) {}"
                               "  }, 0);"
                               "});</script>"),
            kHTMLType);
    });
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
