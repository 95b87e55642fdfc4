// The unrecognised-selector guard: a message that no class in the chain
// answers and that no forwarding target takes is reported and answered nil,
// for the classes it protects.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Runtime.h"

// The throw-away object that takes a caught message; every message it gets
// answers nil (zero, false), without a report and whatever the guard's
// settings: its class resolves any selector it is sent to a method that
// ignores the arguments and answers nil, learning each selector once.
class OVSafeguardProxy : public NSObject {
    OBJC_CLASS(OVSafeguardProxy, NSObject)
public:
    // Learns sel as one of the class's nil-answering methods; answers true.
    static bool resolveInstanceMethod(const SEL& sel);
    // The selectors the class has learnt so far.
    static std::vector<SEL> resolvedSelectors();
    // Every selector resolves, so a proxy answers every message.
    bool respondsToSelector(const SEL& sel) const override;
};

class OVSafeguard : public NSObject {
    OBJC_CLASS(OVSafeguard, NSObject)
public:
    static std::shared_ptr<OVSafeguard> sharedInstance();

    // Reports and answers a new proxy, or nullptr when cls is not guarded.
    id handleForwardingTargetForSelector(const SEL& sel, const objc::Class* cls);
    // allProtect (or cls within the white list), and cls does not forward
    // messages itself.
    bool needGuard(const objc::Class* cls);
    // Whether cls or one of its ancestors below the root defines sel itself.
    bool methodHasOverwrited(const SEL& sel, const objc::Class* cls) const;

    void addToWhiteList(objc::Class* cls);
    std::vector<objc::Class*> whiteLists();
    void setWhiteLists(std::vector<objc::Class*> classes);
    bool isAllProtect() const { return allProtect_.load(std::memory_order_relaxed); }
    void setAllProtect(bool allProtect) { allProtect_.store(allProtect, std::memory_order_relaxed); }

private:
    std::atomic<bool> allProtect_{true};
    std::mutex whiteListMutex_;
    bool whiteListMade_ = false;
    std::vector<objc::Class*> whiteLists_;
};
