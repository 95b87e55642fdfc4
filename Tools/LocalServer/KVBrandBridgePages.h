// H5 pages that use the page-to-native bridge as the brand's pages do (the
// page scripts OVJsbridge / JQMessageBridge the app injects). Each page keeps
// what the app answered in window.bridgeResults, keyed by the caller's name:
//
//   GET /h5/bridge/calls.html    window.bridgeCall(key, handler, data, kind)
//        calls `handler` (kind "plain", "nrpc" or "support") and stores the
//        reply under key; window.bridgeRaw(key, message) posts a message as
//        it is (with a callback id when it has none); window.placeLink(url)
//        puts a link to url across the top 80 points for the member to tap;
//        calls "getVerifyStatus" and "setStorage" with {key: "page", value:
//        "loaded"} itself once loaded
//   GET /h5/bridge/frame.html    a brand page with an iframe of the same
//        calls page served from another origin (the query field "frame",
//        a full URL); the iframe tries setStorage and reports through
//        postMessage whether it was answered: window.frameReport
//   GET /h5/bridge/links.html    a page with one app link ("zuderezado://
//        qvwebmy", id "app", the top 80 points) that its own code clicks
//        where the field "mode" says: "callback" (in its answer from
//        getVerifyStatus), "style" (a MutationObserver of the root element's
//        style), "appear" (window.onWebViewStatisticsDidAppear) or "load"
//        (its load handler); window.pageClicks counts those clicks. "prevent=1"
//        stops every click on the link (window.afterClick once that click's
//        task is over); "frame" adds an iframe (300 × 100) of that address
//        (window.frameLoaded once loaded)
//   GET /h5/bridge/toplink.html  one link filling the page, to
//        "zuderezado://qvwebmy" in the top window (target _top)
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
