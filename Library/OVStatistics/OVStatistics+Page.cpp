// The recorder's page operations: making a page current, handing the chain
// and the mark on from the page just left, releasing waiting clicks and
// replaying early events.
#include "OVStatistics/Event/OVSEventPersistency.h"
#include "OVStatistics/OVSCommon.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"
#include "OVStatistics/Util/NSString+OVS.h"
#include "Dispatch/KVClock.h"
#include "Foundation/NSCharacterSet.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIViewController.h"

void OVStatistics::refreshPage() {
    if (auto host = delegate()) refreshToPage(host->ovsTopvcScheme());
}

// A page without a valid scheme, or equal to the current one, changes nothing: no view time, chain
// or mark is touched.
void OVStatistics::refreshToPage(const OVSPageSchemePtr& page) {
    if (!page || !ovs_isValidString(page->scheme())) return;
    OVSCommon& session = OVSCommon::sharedInstance();
    if (auto current = session.locpage(); current && page->isEqual(*current)) return;
    // This must precede setLocpage, so that the page being left is still current when its view
    // time is recorded. The chain and mark steps must follow it, because they read the new
    // frompage. Early events come last, once the page has both.
    handleViewtime(page);
    session.setLocpage(page);
    refreshSeqList(page);
    refreshMark(page);
    refreshTopageSpecialEvent();
    refreshEarlyEvent();
}

void OVStatistics::refreshSeqList(const OVSPageSchemePtr& page) {
    // A page returned to keeps the chain it got on its first visit.
    if (page->is_return() == "1") return;
    auto from = OVSCommon::sharedInstance().frompage();
    if (!from) {
        page->jpm_list = std::make_shared<std::vector<OVSJqPositionModelPtr>>();
        return;
    }
    // Takes the chain of the page just left and adds that page's view and click nodes: chain [A]
    // becomes A, view, click. A page without a view node passes on its chain alone, and its click
    // node is not added.
    if (from->viewjpm) {
        if (!from->clickjpm) {
            // The placeholder stands for a page left without a click. The awake handling may
            // replace it with the awake event's node, so it has to run before clickjpm is appended
            // below.
            from->clickjpm = std::make_shared<OVSJqPositionModel>(OVSPositionPlaceholder, "-1");
            handleAwakeEventJpmList(page);
        }
        page->jpm_list = OVSCopyChain(from->jpm_list);
        page->appendSeqListNode(from->viewjpm);
        page->appendSeqListNode(from->clickjpm);
    } else {
        page->jpm_list = OVSCopyChain(from->jpm_list);
    }
}

void OVStatistics::refreshMark(const OVSPageSchemePtr& page) {
    if (page->is_return() == "1") return;
    OVSCommon& session = OVSCommon::sharedInstance();
    auto from = session.frompage();
    if (!from) return;
    const auto& skip = session.skipMarkEventName;
    OVSMarkPtr source;
    // A page without a mark, or one left through an event on the skip list, is passed over: the
    // mark it had itself received is handed on instead of its own.
    if (!from->mark || (ovs_isValidString(skip) && OVSConfig::sharedInstance().isSkipMark(*skip))) {
        source = from->preMark;
    } else {
        source = from->mark;
    }
    // A markpage keeps its own mark but still remembers the incoming one in preMark, so that one
    // can be passed on if this page is skipped later.
    if (!page->markpage) page->mark = source;
    page->preMark = source;
    if (from->mark) handleAwakeEventMark(page);
}

// The awake handling is opened and closed on the statistics queue while the
// page change runs on the main thread: each step decides on one snapshot of
// it and claims the need only when it is still pending for the same node.
void OVStatistics::handleAwakeEventJpmList(const OVSPageSchemePtr& page) {
    OVSCommon& session = OVSCommon::sharedInstance();
    const auto awake = session.awakeState();
    // The target is checked before claiming, so a page change to some other page leaves the need
    // pending for the right one.
    if (!awake.needJpmList || !awakeIsTopage(page, awake.node)) return;
    // Fails if the statistics queue closed or reopened the handling since the snapshot; the old
    // node must then not be used.
    if (!session.takeAwakeJpmList(awake.node)) return;
    if (auto from = session.frompage()) from->clickjpm = awake.node;
    session.jpmTmp = awake.node;
}

void OVStatistics::handleAwakeEventMark(const OVSPageSchemePtr& page) {
    OVSCommon& session = OVSCommon::sharedInstance();
    const auto awake = session.awakeState();
    // A mark that already has a module keeps it, and the need stays pending.
    if (!awake.needMark || !page->mark || page->mark->module || !awakeIsTopage(page, awake.node)) return;
    if (!session.takeAwakeMark(awake.node)) return;
    const auto& node = awake.node;
    auto module = std::make_shared<OVSMarkModule>();
    module->sequence = node->sequence;
    module->name = node->event_name.value_or("");
    module->parameters = node->parameters;
    module->abtest_dis = node->abtest_dis;
    module->mi = node->mi;
    page->mark->module = module;
}

// Splits a query into decoded pairs: "a=1&b=x%20y&c&d=1=2" gives a as "1" and b as "x y". Parts
// without exactly one "=" are dropped, as are those that cannot be decoded. A repeated key keeps
// its last value, and an empty query gives an empty map.
std::map<std::string, std::string> OVSDictionaryFromQuery(const std::string& query) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        const std::string pair = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.find('=', eq + 1) == std::string::npos) {
            auto key = stringByRemovingPercentEncoding(pair.substr(0, eq));
            auto value = stringByRemovingPercentEncoding(pair.substr(eq + 1));
            if (key && value) out[*key] = *value;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

bool OVStatistics::awakeIsTopage(const OVSPageSchemePtr& page, const OVSJqPositionModelPtr& node) const {
    if (!node || !node->parameters.is_object() || !node->parameters.contains("url") ||
        !node->parameters["url"].is_string())
        return false;
    auto awake = NSURL::URLWithString(node->parameters["url"].get<std::string>());
    auto target = NSURL::URLWithString(page->scheme().value_or(""));
    if (!awake || !target) return false;
    if (awake->scheme() == target->scheme()) return true;
    for (const auto& [key, value] : OVSDictionaryFromQuery(awake->query())) {
        // Empty values are left out because an empty string is found in every text. The
        // dereference relies on refreshToPage having checked the page's scheme.
        if (!value.empty() && page->scheme()->find(value) != std::string::npos) return true;
    }
    return false;
}

OVSPageSchemePtr OVStatistics::refreshToHTTPPage(const std::string& address) {
    auto host = delegate();
    if (!host || address.rfind("http", 0) != 0) return nullptr;
    auto top = host->ovsTopvcScheme();
    auto page = OVSPageScheme::create("brisval://jqwebview?url=" + address, top ? top->declareObj.lock() : nullptr);
    // refreshToPage ignores an equal page without saying so; checking here lets the caller get
    // null when nothing changed.
    if (auto current = OVSCommon::sharedInstance().locpage(); current && page->isEqual(*current)) return nullptr;
    refreshToPage(page);
    return page;
}

void OVStatistics::ovsviewDidAppear(const std::shared_ptr<UIViewController>& controller,
                                    const std::function<void()>& viewEvent) {
    OVSCommon& session = OVSCommon::sharedInstance();
    if (auto host = delegate()) {
        // The controller is remembered even when no page scheme is known at
        // this moment, so its next appearance still counts as a return.
        auto page = host->ovsTopvcScheme();
        if (session.hasAppeared(controller.get())) {
            if (page) {
                page->setIs_return("1");
                if (page->markpage && page->mark) page->reloadMarkWithPagename(page->mark->page.value_or(""));
            }
        } else {
            if (page) page->setIs_return("0");
            session.markAppeared(controller);
        }
    }
    // Comes after is_return is set, since the chain and mark steps skip pages flagged "1", and
    // before viewEvent, so that the event runs with the page already refreshed.
    refreshPage();
    if (!session.panBackCanceled && viewEvent) viewEvent();
    // A cancelled back pan suppresses the view event of one appearance only.
    session.panBackCanceled = false;
}

void OVStatistics::ovsViewDidLoad() {
    // The answer is dropped; the call matters only for what the host does while producing it.
    if (auto host = delegate()) host->ovsTopvcScheme();
}

void OVStatistics::navControllerBackPanGestureHandlerReceiveCancel(bool canceled) {
    OVSCommon::sharedInstance().panBackCanceled = canceled;
    // Passing false only clears the flag and leaves the page's is_return as it is.
    if (!canceled) return;
    if (auto host = delegate()) {
        if (auto page = host->ovsTopvcScheme()) page->setIs_return("0");
    }
}

void OVStatistics::handleViewtime(const OVSPageSchemePtr& page) {
    recordLocpageViewtime();
    page->didAppearTime = KVClock::wallNow();
}

void OVStatistics::refreshTopageSpecialEvent() {
    // The barrier lets blocks queued earlier finish and holds later ones back until this has run;
    // the caller does not wait.
    dispatch_barrier_async(ovsConcurrentQueue(), [] { OVSEventPersistency::sharedInstance().refreshTopageSpecialEvent(); });
}

void OVStatistics::cleanSpecialEvent() {
    dispatch_barrier_async(ovsConcurrentQueue(), [] { OVSEventPersistency::sharedInstance().cleanSpecialEvent(); });
}

// Unlike the two above, this runs directly on the calling thread.
void OVStatistics::refreshEarlyEvent() { OVSEventPersistency::sharedInstance().refreshEarlyEvent(); }
