// The crash guard's settings: the mask that switches single guards off and
// the delegate that hears of every fault caught. The guard's hooks are
// installed when this library is loaded; they read the mask on every
// misuse, so a change takes effect at the next one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "OVZuzadavu/OVZuzadavuCrash.h"
#include "OVZuzadavu/OVZuzadavuDelegate.h"
#include "Runtime/Runtime.h"

// Bits of disableOptions; a set bit gives the platform's own behaviour back.
enum OVZuzadavuDisableOption : uint64_t {
    OVZuzadavuDisableUnrecognizedSelector = 0x2,
    OVZuzadavuDisableArray = 0x4,
    OVZuzadavuDisableMutableArray = 0x8,
    OVZuzadavuDisableDictionary = 0x10,
    OVZuzadavuDisableMutableDictionary = 0x20,
    OVZuzadavuDisableString = 0x40,
    OVZuzadavuDisableJSON = 0x80,
    OVZuzadavuDisableRegularExpression = 0x100,
    OVZuzadavuDisableAttributedString = 0x200,
    OVZuzadavuDisableKeyValueCoding = 0x400,
    OVZuzadavuDisableView = 0x800,
};

class OVZuzadavu : public NSObject {
    OBJC_CLASS(OVZuzadavu, NSObject)
public:
    static std::shared_ptr<OVZuzadavu> sharedInstance();

    // The installation step, run when the library is loaded: puts the
    // guards in front of the platform's operations, every group but the
    // mutable-array one on a system whose major version is 8. Running it
    // again (tests, after changing the device's system version) installs
    // the groups that version gets.
    static void installGuards();
    static bool isMutableArrayGroupInstalled();

    uint64_t disableOptions() const { return disableOptions_.load(std::memory_order_relaxed); }
    void setDisableOptions(uint64_t options) { disableOptions_.store(options, std::memory_order_relaxed); }

    std::shared_ptr<OVZuzadavuDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<OVZuzadavuDelegate>& delegate);

    // The unrecognised-selector guard's switch (OVSafeguard's allProtect).
    bool isAllProtect() const;
    void setAllProtect(bool allProtect);

    // The report every guard makes: builds the descriptor (class, the
    // selector without "hmd_", a description of the receiver that names it
    // without its contents, and the detail, bounded) and hands it to the
    // delegate on this thread. A misuse made while a report is being handed
    // over on the same thread (a delegate that misuses a guarded operation)
    // is not reported again, so a report can never recurse.
    // receiverText describes the receiver; empty: "<Class: address>" of the
    // receiver, or the class name for class operations.
    void report(const objc::Class* cls, const SEL& sel, const NSObject* receiver, const std::string& receiverText,
                const std::string& detail);

    // Longest detail and receiver texts a report carries, in bytes.
    static constexpr size_t kMaxDetailBytes = 256;

private:
    std::atomic<uint64_t> disableOptions_{0};
    mutable std::mutex delegateMutex_;
    std::weak_ptr<OVZuzadavuDelegate> delegate_;
};
