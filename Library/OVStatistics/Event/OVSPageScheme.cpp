/*
 * Maintains one screen's identity and the chain of position nodes that led to it. Setting the
 * scheme can derive the page name from a configured table of hosts. New nodes pass through
 * appendSeqListNode(), which keeps two views from standing side by side, and then through
 * removeExceedNode(), which cuts old history from the front. Chains, nodes and marks are shared
 * pointers, so an edit in place is seen by every holder; OVSCopyChain() and copy() give a separate
 * chain where that is unwanted.
 */
#include "OVStatistics/Event/OVSPageScheme.h"

#include <cmath>

#include "Dispatch/KVClock.h"
#include "Foundation/NSURL.h"
#include "OVStatistics/OVSAdditionalLogger.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/Util/NSString+OVS.h"
#include "UIKit/UIViewController.h"

// Only the vector is new: the nodes in it are still shared with the source chain.
OVSPositionChain OVSCopyChain(const OVSPositionChain& chain) {
    return std::make_shared<std::vector<OVSJqPositionModelPtr>>(chain ? *chain : std::vector<OVSJqPositionModelPtr>{});
}

OVSPageScheme::OVSPageScheme() : pageSchemeId(static_cast<int64_t>(std::floor(KVClock::wallNow() * 1000))) {}

OVSPageScheme::OVSPageScheme(const std::string& scheme, const std::shared_ptr<UIViewController>& declare)
    : OVSPageScheme() {
    setScheme(ovs_clipEndAW(scheme));
    declareObj = declare;
}

void OVSPageScheme::setScheme(const std::optional<std::string>& scheme) {
    scheme_ = scheme;
    // A page name already present wins over the table, so a later scheme does not rename the page.
    // A host missing from the table leaves the name unset. pagename() and setPagename() each lock
    // the non-recursive nameMutex_, so this method must not hold it around them.
    if (ovs_isValidString(pagename()) || !ovs_isValidString(scheme)) return;
    const auto table = OVSConfig::sharedInstance().schemePagenameDic();
    if (!table) return;
    auto it = table->find(ovs_schemeHost(*scheme));
    setPagename(it == table->end() ? std::nullopt : std::optional<std::string>(it->second));
}

std::optional<std::string> OVSPageScheme::pagename() const {
    std::lock_guard lock(nameMutex_);
    return pagename_;
}

void OVSPageScheme::setPagename(std::optional<std::string> name) {
    std::lock_guard lock(nameMutex_);
    pagename_ = std::move(name);
}

std::optional<std::string> OVSPageScheme::is_return() const {
    if (nextNotReturn) return std::string("0");
    return is_return_;
}

std::shared_ptr<OVSPageScheme> OVSPageScheme::copy() const {
    auto made = std::make_shared<OVSPageScheme>();
    made->setScheme(scheme_);
    made->declareObj = declareObj;
    made->jpm_list = jpm_list ? OVSCopyChain(jpm_list) : nullptr;
    made->viewjpm = viewjpm;
    made->clickjpm = clickjpm;
    // Stores the effective value, so a copy taken while nextNotReturn is set keeps "0" even if the
    // flag is cleared on it later.
    made->is_return_ = is_return();
    made->nextNotReturn = nextNotReturn;
    made->data = data;
    made->markpage = markpage;
    made->mark = mark;
    made->preMark = preMark;
    // The constructor gave the copy a fresh id and setScheme() may have looked up a name; the
    // source's own id and name replace them, so these steps must follow setScheme().
    made->pageSchemeId = pageSchemeId;
    made->setPagename(pagename());
    made->didAppearTime = didAppearTime;
    return made;
}

bool OVSPageScheme::isEqual(const OVSPageScheme& other) const {
    auto mine = declareObj.lock();
    auto theirs = other.declareObj.lock();
    // Two live but different controllers settle it as unequal; an expired or missing one leaves
    // the decision to the schemes.
    if (mine && theirs && mine != theirs) return false;
    if (scheme_ == other.scheme_) return true;
    const std::string a = ovs_getHTTPUrl(scheme_.value_or(""));
    const std::string b = ovs_getHTTPUrl(other.scheme_.value_or(""));
    return !a.empty() && a == b;
}

std::string OVSPageScheme::description() const {
    auto controller = declareObj.lock();
    return scheme_.value_or("") + "|" + pagename().value_or("") + "|" + (controller ? controller->className() : "") +
           "|" + is_return().value_or("0") + "|" + std::to_string(pageSchemeId);
}

void OVSPageScheme::removeAllSeqNodes() {
    if (jpm_list) jpm_list->clear();
}

void OVSPageScheme::appendSeqListNode(const OVSJqPositionModelPtr& node) {
    if (!node) return;
    if (!jpm_list) jpm_list = std::make_shared<std::vector<OVSJqPositionModelPtr>>();
    auto& chain = *jpm_list;
    // An empty chain counts as ending in a placeholder, so a first view is accepted without a log
    // line.
    const uint64_t last = chain.empty() ? OVSPositionPlaceholder : chain.back()->type;
    const uint64_t next = node->type;
    if (last == OVSPositionView && next == OVSPositionView) {
        // Two views in a row get a placeholder between them: [V1] plus V2 becomes [V1,
        // placeholder, V2].
        chain.push_back(std::make_shared<OVSJqPositionModel>(OVSPositionPlaceholder, "-1"));
        chain.push_back(node);
    } else if ((last == OVSPositionView && next == OVSPositionClick) ||
               (last == OVSPositionClick && next == OVSPositionView) ||
               (last == OVSPositionPlaceholder && next == OVSPositionView) ||
               (last == OVSPositionView && next == OVSPositionPlaceholder)) {
        chain.push_back(node);
    } else if (last == OVSPositionClick && next == OVSPositionClick) {
        // The newer click takes the older one's place, so the chain does not grow.
        chain.back() = node;
        OVSLog(3, "[OVStatistics] 透传方案，出现了一个没有发生view的click topage");
    } else {
        chain.push_back(node);
        OVSLog(3, "[OVStatistics] 透传方案，jpm_list插入节点有问题, %llu %llu", static_cast<unsigned long long>(last),
               static_cast<unsigned long long>(next));
    }
    removeExceedNode();
}

// Needs jpm_list to be set. With a depth of 2, the chain [V1, C1, V2, C2, V3] holds three views; k
// lands on 3, the last node before V3, and the first k - 1 = 2 nodes go, leaving [V2, C2, V3].
void OVSPageScheme::removeExceedNode() {
    auto& chain = *jpm_list;
    long views = 0;
    long k = -1;
    long seen = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i]->type == OVSPositionView) {
            ++views;
            ++seen;
        }
        // The largest index with exactly two view nodes at or before it.
        if (seen == 2 && (i + 1 == chain.size() || chain[i + 1]->type == OVSPositionView)) {
            if (k < 0) k = static_cast<long>(i);
        }
    }
    if (views > OVSConfig::sharedInstance().seqListDeep() && k >= 1) {
        chain.erase(chain.begin(), chain.begin() + (k - 1));
    }
}

void OVSPageScheme::appendSeqListNodes(const std::vector<OVSJqPositionModelPtr>* nodes) {
    if (!nodes) return;
    for (const auto& node : *nodes) appendSeqListNode(node);
}

OVSPositionChain OVSPageScheme::seqList(OVSPositionChain chain, const std::vector<OVSJqPositionModelPtr>& nodes) {
    OVSPageScheme scratch;
    // No copy is made: the nodes are appended to the caller's own chain, so pass the result of
    // OVSCopyChain() to leave the original alone.
    scratch.initSeqListNodes(std::move(chain));
    scratch.appendSeqListNodes(&nodes);
    if (!scratch.jpm_list) scratch.jpm_list = std::make_shared<std::vector<OVSJqPositionModelPtr>>();
    return scratch.jpm_list;
}

void OVSPageScheme::loadMarkWithPagename(const std::string& name) {
    if (mark && mark->page == name) return;
    reloadMarkWithPagename(name);
}

void OVSPageScheme::reloadMarkWithPagename(const std::string& name) {
    // The pointer is replaced and the old mark left untouched, because other pages may still hold
    // it by reference.
    mark = std::make_shared<OVSMark>(name);
    markpage = true;
}

void OVSPageScheme::loadMark() {
    auto url = NSURL::URLWithString(scheme_.value_or(""));
    loadMarkWithPagename(url ? url->host() : std::string());
}

nlohmann::json OVSPageScheme::jpm_list_desc() const {
    nlohmann::json out = nlohmann::json::array();
    if (jpm_list) {
        for (const auto& node : *jpm_list) out.push_back(node->dictionaryRepresentation());
    }
    if (viewjpm) out.push_back(viewjpm->dictionaryRepresentation());
    return out;
}
