// H5 pages that use the page-to-native bridge as the brand's pages do (the
// page scripts OVJsbridge / JQMessageBridge the app injects). Each page keeps
// what the app answered in window.bridgeResults, keyed by the caller's name:
//
//   GET /h5/bridge/calls.html    window.bridgeCall(key, handler, data, kind)
//        calls `handler` (kind "plain", "nrpc" or "support") and stores the
//        reply under key; window.bridgeRaw(key, message) posts a message as
//        it is (with a callback id when it has none); window.goAlias(url)
//        follows an app link; calls "getVerifyStatus" and "setStorage" with
//        {key: "page", value: "loaded"} itself once loaded
//   GET /h5/bridge/frame.html    a brand page with an iframe of the same
//        calls page served from another origin (the query field "frame",
//        a full URL); the iframe tries setStorage and reports through
//        postMessage whether it was answered: window.frameReport
//
// The same pages are served on the CDN host, which is not a page origin of
// the app: loaded from there they stand for a foreign site.
#pragma once

#include <string>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandBridgePages {

void install(KVLocalServer& server);

// "https://127.0.0.1:<port>/h5/bridge/<page>" on the H5 host (or another host).
std::string pageURL(const KVLocalServer& server, const std::string& page, KVServerHost host = KVServerHost::H5);

}  // namespace KVBrandBridgePages
