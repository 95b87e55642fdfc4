/*
 * Decides whether an unanswered message is caught and supplies the object that takes it.
 * handleForwardingTargetForSelector asks needGuard first, then reports through OVZuzadavu and
 * answers a new proxy. Proxies share one table of learnt selectors. That table and the white list
 * each have their own mutex and are handed out as copies, so callers can search them without
 * holding a lock.
 */
#include "OVZuzadavu/OVSafeguard.h"

#include <algorithm>

#include "Foundation/NSArray.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSNumber.h"
#include "Foundation/NSString.h"
#include "OVZuzadavu/OVZuzadavu.h"

OBJC_REGISTER(OVSafeguardProxy);
OBJC_REGISTER(OVSafeguard);

namespace {

struct ResolvedSelectors {
    std::mutex mutex;
    std::vector<SEL> selectors;
};

ResolvedSelectors& resolvedSelectorTable() {
    static auto* table = new ResolvedSelectors;  // messages may reach a proxy from static destructors
    return *table;
}

}  // namespace

bool OVSafeguardProxy::resolveInstanceMethod(const SEL& sel) {
    auto& table = resolvedSelectorTable();
    std::lock_guard lock(table.mutex);
    // The search and the insertion share one lock, so two threads that send the same new selector
    // cannot store it twice.
    if (std::find(table.selectors.begin(), table.selectors.end(), sel) == table.selectors.end()) {
        table.selectors.push_back(sel);
    }
    return true;
}

std::vector<SEL> OVSafeguardProxy::resolvedSelectors() {
    auto& table = resolvedSelectorTable();
    std::lock_guard lock(table.mutex);
    return table.selectors;
}

bool OVSafeguardProxy::respondsToSelector(const SEL& sel) const {
    // Merely asking about a selector the base class does not answer adds it to the table.
    return NSObject::respondsToSelector(sel) || resolveInstanceMethod(sel);
}

std::shared_ptr<OVSafeguard> OVSafeguard::sharedInstance() {
    // Never destroyed: misuse may be reported from static destructors too.
    static const auto* instance = new std::shared_ptr<OVSafeguard>(std::make_shared<OVSafeguard>());
    return *instance;
}

std::vector<objc::Class*> OVSafeguard::whiteLists() {
    std::lock_guard lock(whiteListMutex_);
    // A flag rather than an empty list marks the first use, so an empty list set through
    // setWhiteLists is not replaced by the defaults.
    if (!whiteListMade_) {
        whiteLists_ = {NSNumber::class_(), NSStringClass(), NSArray::class_(), NSDictionary::class_()};
        whiteListMade_ = true;
    }
    return whiteLists_;
}

void OVSafeguard::setWhiteLists(std::vector<objc::Class*> classes) {
    std::lock_guard lock(whiteListMutex_);
    whiteLists_ = std::move(classes);
    whiteListMade_ = true;
}

void OVSafeguard::addToWhiteList(objc::Class* cls) {
    auto list = whiteLists();
    list.push_back(cls);
    setWhiteLists(std::move(list));
}

bool OVSafeguard::methodHasOverwrited(const SEL& sel, const objc::Class* cls) const {
    // For a chain C, B, NSObject the lists of C and B are searched, and the walk ends at B.
    for (const objc::Class* c = cls; c; c = c->superclass()) {
        const auto own = c->instanceMethodList();
        if (std::find(own.begin(), own.end(), sel) != own.end()) return true;
        // The root's own forwarding does not count.
        if (c->superclass() == NSObject::class_()) return false;
    }
    return false;
}

bool OVSafeguard::needGuard(const objc::Class* cls) {
    if (!cls) return false;
    // With allProtect on, the white list is not consulted; the check for a class's own forwarding
    // below applies either way.
    if (!isAllProtect()) {
        const auto list = whiteLists();
        const bool listed =
            std::any_of(list.begin(), list.end(), [&](const objc::Class* white) { return cls->isSubclassOfClass(white); });
        if (!listed) return false;
    }
    return !methodHasOverwrited("forwardInvocation:", cls);
}

id OVSafeguard::handleForwardingTargetForSelector(const SEL& sel, const objc::Class* cls) {
    // A nullptr here means that nothing was reported and the message is not taken.
    if (!needGuard(cls)) return nullptr;
    // The receiver is not handed over, only its class: the report's instance
    // slot names the guard itself.
    OVZuzadavu::sharedInstance()->report(cls, sel, this, "", cls->name() + " 调用了不存在的函数 " + sel);
    return std::make_shared<OVSafeguardProxy>();
}
