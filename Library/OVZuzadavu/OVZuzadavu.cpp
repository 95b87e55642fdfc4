#include "OVZuzadavu/OVZuzadavu.h"

#include <cstdio>
#include <cstdlib>

#include "Foundation/NSString.h"
#include "OVZuzadavu/OVSafeguard.h"
#include "Runtime/KVMisuse.h"
#include "UIKit/KVDeviceProfile.h"

OBJC_REGISTER(OVZuzadavu);

namespace {

// Set while this thread hands a report to the delegate.
thread_local bool tReporting = false;

uint64_t bitOf(objc::MisuseFamily family) {
    switch (family) {
        case objc::MisuseFamily::Array: return OVZuzadavuDisableArray;
        case objc::MisuseFamily::MutableArray: return OVZuzadavuDisableMutableArray;
        case objc::MisuseFamily::Dictionary: return OVZuzadavuDisableDictionary;
        case objc::MisuseFamily::MutableDictionary: return OVZuzadavuDisableMutableDictionary;
        case objc::MisuseFamily::String: return OVZuzadavuDisableString;
        case objc::MisuseFamily::JSON: return OVZuzadavuDisableJSON;
        case objc::MisuseFamily::RegularExpression: return OVZuzadavuDisableRegularExpression;
        case objc::MisuseFamily::AttributedString: return OVZuzadavuDisableAttributedString;
        case objc::MisuseFamily::KeyValueCoding: return OVZuzadavuDisableKeyValueCoding;
        case objc::MisuseFamily::View: return OVZuzadavuDisableView;
    }
    return 0;
}

// Whether the installation step put the mutable-array group in place.
std::atomic<bool> gMutableArrayGroupInstalled{true};

bool takeMisuse(const objc::Misuse& misuse) {
    if (misuse.family == objc::MisuseFamily::MutableArray &&
        !gMutableArrayGroupInstalled.load(std::memory_order_relaxed)) {
        return false;
    }
    auto guard = OVZuzadavu::sharedInstance();
    if (guard->disableOptions() & bitOf(misuse.family)) return false;
    guard->report(misuse.cls, misuse.selector, misuse.receiver,
                  misuse.receiverSummary.empty() ? std::string()
                                                 : "<" + (misuse.cls ? misuse.cls->name() : std::string("nil")) + ": " +
                                                       misuse.receiverSummary + ">",
                  misuse.detail);
    return true;
}

bool takeUnrecognizedSelector(const NSObject* receiver, const SEL& sel) {
    if (!receiver) return false;
    // A proxy answers whatever it is sent by itself: no report, whatever the
    // mask says.
    if (receiver->isKindOfClass(OVSafeguardProxy::class_())) return OVSafeguardProxy::resolveInstanceMethod(sel);
    if (OVZuzadavu::sharedInstance()->disableOptions() & OVZuzadavuDisableUnrecognizedSelector) return false;
    // The proxy would answer nil to whatever it is sent; the send answers
    // that nil itself once the guard has taken the message.
    return OVSafeguard::sharedInstance()->handleForwardingTargetForSelector(sel, receiver->isa()) != nullptr;
}

// Installed when the library is loaded, before the app's own code runs.
const bool kInstalled = [] {
    OVZuzadavu::installGuards();
    return true;
}();

// Cuts text to at most max bytes, between whole UTF-8 characters.
std::string bounded(const std::string& text) {
    if (text.size() <= OVZuzadavu::kMaxDetailBytes) return text;
    size_t end = OVZuzadavu::kMaxDetailBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

std::string withoutHookPrefix(std::string sel) {
    for (size_t at = sel.find("hmd_"); at != std::string::npos; at = sel.find("hmd_", at)) sel.erase(at, 4);
    return sel;
}

std::string objectText(const NSObject* receiver, const objc::Class* cls) {
    if (!receiver) return cls ? cls->name() : std::string("(null)");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(receiver));
    return "<" + receiver->className() + ": " + buf + ">";
}

}  // namespace

void OVZuzadavu::installGuards() {
    // The mutable-array group is not installed on a system whose major
    // version is 8: misuse of a mutable array raises there as usual.
    const std::string version = KVDeviceProfile::current().systemVersion;
    gMutableArrayGroupInstalled.store(std::atoi(version.c_str()) != 8, std::memory_order_relaxed);
    objc::setMisuseHandler(&takeMisuse);
    objc::setUnrecognizedSelectorHandler(&takeUnrecognizedSelector);
}

bool OVZuzadavu::isMutableArrayGroupInstalled() {
    return gMutableArrayGroupInstalled.load(std::memory_order_relaxed);
}

std::shared_ptr<OVZuzadavu> OVZuzadavu::sharedInstance() {
    (void)kInstalled;
    // Never destroyed: misuse may be reported from static destructors too.
    static const auto* instance = new std::shared_ptr<OVZuzadavu>(std::make_shared<OVZuzadavu>());
    return *instance;
}

std::shared_ptr<OVZuzadavuDelegate> OVZuzadavu::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

void OVZuzadavu::setDelegate(const std::shared_ptr<OVZuzadavuDelegate>& delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = delegate;
}

bool OVZuzadavu::isAllProtect() const { return OVSafeguard::sharedInstance()->isAllProtect(); }
void OVZuzadavu::setAllProtect(bool allProtect) { OVSafeguard::sharedInstance()->setAllProtect(allProtect); }

void OVZuzadavu::report(const objc::Class* cls, const SEL& sel, const NSObject* receiver,
                        const std::string& receiverText, const std::string& detail) {
    if (tReporting) return;
    auto delegate = this->delegate();
    if (!delegate) return;
    const std::string className = cls ? cls->name() : (receiver ? receiver->className() : std::string("(null)"));
    const std::string reason = "errorClass = " + className + "\n errorMethod = " + withoutHookPrefix(sel) +
                               "\n errorInstance = " + bounded(receiverText.empty() ? objectText(receiver, cls) : receiverText) +
                               "\n " + bounded(detail);
    auto crash = OVZuzadavuCrash::crashWithReasonCode(reason, 0);
    crash->setCrashClass(cls ? cls : (receiver ? receiver->isa() : nullptr));
    crash->setCrashSel(sel);
    if (receiver) crash->setCrashInstance(const_cast<NSObject*>(receiver)->weak_from_this());
    tReporting = true;
    try {
        delegate->zuzadavuDidCatchCrash(crash);
    } catch (...) {
        tReporting = false;
        throw;
    }
    tReporting = false;
}
