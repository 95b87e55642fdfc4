/*
 * Answers questions about the device from several sources: the keychain store for its UUID, the
 * system's interface list for addresses, the device profile and a fixed table for the model name,
 * and /proc and sysconf for memory. The global id is built on the UUID, and the 32-bit and 64-bit
 * answers on the model name. The global id and model name are kept for the process after their
 * first use, while addresses and memory are read anew on each call. Failures come back as fallback
 * values rather than exceptions where the reads here can fail.
 */
#include "JQDeviceKit/UIDevice+JQDevice.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "JQKeychainManager/JQKeychainManager.h"
#include "Foundation/NSLog.h"
#include "JQFoundation/NSString+JQEncode.h"
#include "Foundation/NSString.h"
#include "UIKit/NSUUID.h"

namespace {

// The interface of the Wi-Fi network on the device.
constexpr const char* kWiFiInterface = "en0";
// The platform's not-found marker, answered (as a double) for unknown figures.
constexpr double kUnknownMemory = static_cast<double>(std::numeric_limits<int64_t>::max());

// Tag of the associated new-device flag.
const char kNewDeviceKey = 0;

// Built on the first call and shared afterwards; the language makes this initialization of a local
// static run once even when threads race for it.
const std::unordered_map<std::string, std::string>& modelTable() {
    static const std::unordered_map<std::string, std::string> table = [] {
        const std::pair<std::vector<const char*>, const char*> groups[] = {
            {{"i386", "x86_64"}, "Simulator"},
            {{"iPod1,1"}, "iPod1"},
            {{"iPod2,1"}, "iPod2"},
            {{"iPod3,1"}, "iPod3"},
            {{"iPod4,1"}, "iPod4"},
            {{"iPod5,1"}, "iPod5"},
            {{"iPod7,1"}, "iPod6"},
            {{"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"}, "iPad2"},
            {{"iPad2,5", "iPad2,6", "iPad2,7"}, "iPad Mini 1"},
            {{"iPad3,1", "iPad3,2", "iPad3,3"}, "iPad3"},
            {{"iPad3,4", "iPad3,5", "iPad3,6"}, "iPad4"},
            {{"iPad4,1", "iPad4,2", "iPad4,3"}, "iPad Air 1"},
            {{"iPad4,4", "iPad4,5", "iPad4,6"}, "iPad Mini 2"},
            {{"iPad4,7", "iPad4,8", "iPad4,9"}, "iPad Mini 3"},
            {{"iPad5,1", "iPad5,2"}, "iPad Mini 4"},
            {{"iPad5,3", "iPad5,4"}, "iPad Air2"},
            {{"iPad6,3", "iPad6,4"}, "iPad Pro9.7"},
            {{"iPad6,7", "iPad6,8", "iPad7,1", "iPad7,2"}, "iPad Pro12.9"},
            {{"iPad7,3", "iPad7,4"}, "iPad Pro10.5"},
            {{"iPad6,11"}, "iPad 5th(WIFI)"},
            {{"iPad6,12"}, "iPad 5th(Cell)"},
            {{"iPad7,5", "iPad7,6"}, "iPad 6th"},
            {{"iPad7,11"}, "iPad 7th Gen 10.2-inch"},
            {{"iPad8,1", "iPad8,2", "iPad8,3", "iPad8,4"}, "iPad Pro 11 inch 3rd Gen"},
            {{"iPad8,5", "iPad8,6", "iPad8,7", "iPad8,8"}, "iPad Pro 12.9 inch 3rd Gen"},
            {{"iPad8,9", "iPad8,10"}, "iPad Pro 11 inch 4th Gen"},
            {{"iPad8,11", "iPad8,12"}, "iPad Pro 12.9 inch 4th Gen"},
            {{"iPad12,1", "iPad12,2"}, "iPad 9"},
            {{"iPad11,1", "iPad11,2"}, "iPad mini 5th Gen"},
            {{"iPad11,3", "iPad11,4"}, "iPad Air 3rd Gen"},
            {{"iPad11,6", "iPad11,7"}, "iPad 8th Gen"},
            {{"iPad13,1", "iPad13,2"}, "iPad air 4th Gen"},
            {{"iPad13,4", "iPad13,5", "iPad13,6", "iPad13,7"}, "iPad Pro 11 3rd Gen"},
            {{"iPad13,8", "iPad13,9", "iPad13,10", "iPad13,11"}, "iPad Pro 12.9 5th Gen"},
            {{"iPad14,1", "iPad14,2"}, "iPad mini 6"},
            {{"iPhone3,1", "iPhone3,2", "iPhone3,3"}, "iPhone 4"},
            {{"iPhone4,1"}, "iPhone 4S"},
            {{"iPhone5,1", "iPhone5,2"}, "iPhone 5"},
            {{"iPhone5,3", "iPhone5,4"}, "iPhone 5C"},
            {{"iPhone6,1", "iPhone6,2"}, "iPhone 5S"},
            {{"iPhone7,1"}, "iPhone 6 Plus"},
            {{"iPhone7,2"}, "iPhone 6"},
            {{"iPhone8,1"}, "iPhone 6S"},
            {{"iPhone8,2"}, "iPhone 6S Plus"},
            {{"iPhone8,4"}, "iPhone SE"},
            {{"iPhone9,1", "iPhone9,3"}, "iPhone 7"},
            {{"iPhone9,2", "iPhone9,4"}, "iPhone 7 Plus"},
            {{"iPhone10,1", "iPhone10,4"}, "iPhone 8"},
            {{"iPhone10,2", "iPhone10,5"}, "iPhone 8 Plus"},
            {{"iPhone10,3", "iPhone10,6"}, "iPhone X"},
            {{"iPhone11,2"}, "iPhone XS"},
            {{"iPhone11,4", "iPhone11,6"}, "iPhone XS Max"},
            {{"iPhone12,1"}, "iPhone 11"},
            {{"iPhone12,3"}, "iPhone 11 Pro"},
            {{"iPhone12,5"}, "iPhone 11 ProMax"},
            {{"iPhone12,8"}, "iPhone SE 2"},
            {{"iPhone13,1"}, "iPhone 12 Mini"},
            {{"iPhone13,2"}, "iPhone 12"},
            {{"iPhone13,3"}, "iPhone 12 Pro"},
            {{"iPhone13,4"}, "iPhone 12 ProMax"},
            {{"iPhone11,8"}, "iPhone XR"},
            {{"iPhone14,2"}, "iPhone 13 Pro"},
            {{"iPhone14,3"}, "iPhone 13 Pro Max"},
            {{"iPhone14,4"}, "iPhone 13 Mini"},
            {{"iPhone14,5"}, "iPhone 13"},
        };
        std::unordered_map<std::string, std::string> map;
        for (const auto& [identifiers, name] : groups) {
            // emplace keeps the earlier entry, so if an identifier were listed in two groups the
            // first group's name would win.
            for (const char* identifier : identifiers) map.emplace(identifier, name);
        }
        return map;
    }();
    return table;
}

// A "Name:   1234 kB" line of a /proc file, in kB.
std::optional<double> procKilobytes(const char* file, const std::string& field) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The colon is part of the prefix test, so a longer field name that merely starts with the
        // same letters is not taken.
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream values(line.substr(field.size() + 1));
        double kilobytes = 0;
        // Extraction skips the padding and stops before the unit: "   1234 kB" gives 1234. A
        // matching line without a number ends the search as unknown.
        if (values >> kilobytes) return kilobytes;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string JQDeviceModelNameForMachine(const std::string& machine) {
    const auto& table = modelTable();
    auto it = table.find(machine);
    if (it == table.end() || it->second.empty()) return "?unrecognized?";
    return it->second;
}

std::string uuid(UIDevice& device) {
    auto store = JQKeychainManager::sharedInstance();
    // A stored value that is not a string counts as missing and is replaced below.
    if (auto stored = store->getObjectForKey("uuid"); stored && stored->is_string()) {
        return stored->get<std::string>();
    }
    std::string fresh = NSUUID().UUIDString();
    store->updateObject(nlohmann::json(fresh), std::string("uuid"));
    // Reached only when no usable UUID was stored; the early return above leaves the flag
    // untouched, so a known device reads as not new.
    setIsNewDevice(device, true);
    return fresh;
}

bool isNewDevice(const UIDevice& device) {
    const std::any flag = device.associatedObject(&kNewDeviceKey);
    // The pointer form of any_cast gives null instead of throwing when the flag was never set or
    // holds another type, and both read as false.
    const bool* value = std::any_cast<bool>(&flag);
    return value && *value;
}

void setIsNewDevice(UIDevice& device, bool isNew) {
    // The association is found by the address of the key, so this and isNewDevice must pass the
    // same variable.
    device.setAssociatedObject(&kNewDeviceKey, isNew, objc::AssociationPolicy::RetainNonatomic);
}

std::string uniqueGlobalDeviceId(UIDevice& device) {
    static std::once_flag once;
    static std::string identifier;
    // The first call may create the UUID and so mark the device as new. Its result stays for the
    // process, whatever device is passed later, including the empty string if MD5 gives no value.
    std::call_once(once, [&] { identifier = NSStringLowercase(MD5(uuid(device)).value_or("")); });
    return identifier;
}

namespace jq_device_detail {

std::string ipAddressInList(const ifaddrs* list, const std::string& name) {
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs may list entries without an address, so the null test must come before the
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        if (!entry->ifa_name || name != entry->ifa_name) continue;
        char text[INET_ADDRSTRLEN];
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) break;
        return text;
    }
    return "127.0.0.1";
}

std::string macAddressOfInterface(const std::string& name) {
    std::string failure;
    // Interface indexes start at 1; 0 means that no interface has this name.
    if (::if_nametoindex(name.c_str()) == 0) {
        failure = "if_nametoindex failure";
    } else {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0) {
            failure = "sysctl mgmtInfoBase failure";
        } else {
            // The guard frees the list on every way out, including the return from inside the
            // loop; the address is formatted into its own string before that.
            std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> guard(list, &::freeifaddrs);
            for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
                // On Linux the entries of family AF_PACKET carry the link-level address; the same
                // interface may also appear with IPv4 and IPv6 entries, which are passed over.
                if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || name != entry->ifa_name) continue;
                const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
                // Six bytes are printed below, so a shorter hardware address is skipped and the
                // search goes on.
                if (link->sll_halen < 6) continue;
                const unsigned char* b = link->sll_addr;
                const std::string mac =
                    NSStringFormat("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
                NSLog("Mac Address: %s", mac.c_str());
                return mac;
            }
            failure = "sysctl msgBuffer failure";
        }
    }
    NSLog("Error: %s", failure.c_str());
    // Callers get the failure text in place of an address, so they must tell the two apart by
    // form.
    return failure;
}

}  // namespace jq_device_detail

std::string ipAddress(const UIDevice&) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return "127.0.0.1";
    // Declared before the search so that the list outlives it; the answer is a string of its own
    // and stays valid once the list is freed.
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> guard(list, &::freeifaddrs);
    return jq_device_detail::ipAddressInList(list, kWiFiInterface);
}

std::string getMacAddress(const UIDevice&) { return jq_device_detail::macAddressOfInterface(kWiFiInterface); }

std::string deviceModel(const UIDevice&) {
    static std::once_flag once;
    static std::string model;
    // Later calls reuse this name even if the current profile were to change during the run.
    std::call_once(once, [] { model = JQDeviceModelNameForMachine(KVDeviceProfile::current().modelIdentifier); });
    return model;
}

double availableMemory(const UIDevice&) {
    const auto kilobytes = procKilobytes("/proc/meminfo", "MemFree");
    // /proc gives kB, so 2048000 becomes 2000 MiB. MemFree leaves out memory the kernel could
    // reclaim from its caches.
    return kilobytes ? *kilobytes / 1024.0 : kUnknownMemory;
}

double usedMemory(const UIDevice&) {
    // VmRSS is the part of this process now resident in RAM, not its whole address space.
    const auto kilobytes = procKilobytes("/proc/self/status", "VmRSS");
    return kilobytes ? *kilobytes / 1024.0 : kUnknownMemory;
}

double totalMemorySize(const UIDevice&) {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when it cannot tell, which must not enter the product.
    if (pages <= 0 || pageSize <= 0) return kUnknownMemory;
    // Converted before multiplying, so a narrow long cannot overflow: 2097152 pages of 4096 bytes
    // give 8192 MiB.
    return static_cast<double>(pages) * static_cast<double>(pageSize) / 1024.0 / 1024.0;
}

bool is32BitDevice(const UIDevice& device) {
    const std::string model = deviceModel(device);
    // These names must match the table's spelling exactly, such as "iPad2" without a space;
    // renaming an entry there changes the answer here.
    for (const char* name : {"iPad Mini 1", "iPad2", "iPad3", "iPad4", "iPhone 4", "iPhone 4S", "iPhone 5"}) {
        if (model == name) return true;
    }
    return false;
}

// Being the plain opposite, this is also true for "Simulator" and for a model the table does not
// know.
bool is64BitDevice(const UIDevice& device) { return !is32BitDevice(device); }
