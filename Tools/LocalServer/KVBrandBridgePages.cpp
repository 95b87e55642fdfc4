#include "LocalServer/KVBrandBridgePages.h"

#include "LocalServer/KVServerSupport.h"

namespace KVBrandBridgePages {

namespace {

using kvserver::kHTMLType;
using kvserver::param;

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
// A link to url across the top of the page, 80 points high, for the member to tap.
window.placeLink = function (url) {
  var link = document.createElement('a');
  link.id = 'placed';
  link.href = url;
  link.textContent = url;
  link.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:80px;display:block;z-index:9;background:#134;color:#fff';
  document.body.appendChild(link);
  return true;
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

// A brand page with one app link ("zuderezado://qvwebmy", id "app", across
// the top) whose own code clicks it from inside a script the app runs in the
// page, as the query field "mode" says: "callback" (the answer to
// getVerifyStatus), "style" (a MutationObserver that the app's post-load
// style change fires), "appear" (the statistics appearance hook), or "load"
// (its own load handler, no script of the app around it). window.pageClicks
// counts the clicks its code made. With "prevent=1" the page stops every
// click on its app link after the bridge saw it, and notes in
// window.afterClick when that click's task is over. The query field "frame"
// (a plain http(s) address) adds an iframe of that page below the link
// (window.frameLoaded once it has loaded).
const char* const kLinksScript = R"JS(
window.pageClicks = 0;
window.clickApp = function () { window.pageClicks += 1; document.getElementById('app').click(); };
(function () {
  var mode = document.body.getAttribute('data-mode');
  if (mode === 'appear') { window.onWebViewStatisticsDidAppear = function () { clickApp(); }; }
  if (mode === 'style') {
    new MutationObserver(function () { clickApp(); })
      .observe(document.documentElement, { attributes: true, attributeFilter: ['style'] });
  }
  window.addEventListener('load', function () {
    if (mode === 'callback') { OVJsbridge.call('getVerifyStatus', null, function () { clickApp(); }); }
    if (mode === 'load') { clickApp(); }
  });
  if (document.body.getAttribute('data-prevent') === '1') {
    window.addEventListener('click', function (event) {
      if (!event.target.closest || !event.target.closest('#app')) { return; }
      event.preventDefault();
      setTimeout(function () { window.afterClick = true; }, 0);
    }, false);
  }
})();
)JS";

// Only a plain http(s) address goes into an attribute.
std::string plainAddress(const std::string& address) {
    const bool plain = (address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0) &&
                       address.find_first_of("\"'<> ") == std::string::npos;
    return plain ? address : "about:blank";
}

void install(KVLocalServer& server, KVServerHost host) {
    server.route(host, "GET", kBridgePrefix + "links.html", [](const KVServerRequest& request) {
        std::string mode = param(request, "mode");
        if (mode != "callback" && mode != "style" && mode != "appear" && mode != "load") mode.clear();
        const std::string frame = param(request, "frame");
        const std::string body =
            "<a id=\"app\" href=\"zuderezado://qvwebmy\" "
            "style=\"display:block;height:80px;background:#134;color:#fff\">"
            "我的</a>" +
            (frame.empty() ? std::string()
                           : "<iframe src=\"" + plainAddress(frame) +
                                 "\" width=\"300\" height=\"100\" onload=\"window.frameLoaded = true\"></iframe>") +
            "<script>" + kCallsScript + kLinksScript + "</script>";
        std::string document = bridgeDocument("Bridge Links", body);
        const std::string attributes =
            " data-mode=\"" + mode + "\" data-prevent=\"" + (param(request, "prevent") == "1" ? "1" : "0") + "\"";
        document.replace(document.find("<body>"), 6, "<body" + attributes + ">");
        return KVServerResponse::text(document, kHTMLType);
    });
    // A page that is one link filling its frame, to an app screen, opened
    // in the top window: what a foreign frame in a brand page offers.
    server.route(host, "GET", kBridgePrefix + "toplink.html", [](const KVServerRequest&) {
        return KVServerResponse::text(
            bridgeDocument("Bridge Top Link",
                           "<a target=\"_top\" href=\"zuderezado://qvwebmy\" "
                           "style=\"position:fixed;left:0;top:0;right:0;bottom:0;display:block\">open</a>"),
            kHTMLType);
    });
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
        const std::string frame = plainAddress(param(request, "frame"));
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
