/*
 * Checks what the app learns about its device: a UUID kept in the keychain, the model name,
 * network addresses, memory figures and the screen classes. Tests feed in a made-up device through
 * KVDeviceProfile, a keychain file in a temporary folder or a hand-built interface list, then
 * compare the answers. The current profile, the keychain store and the shared UIDevice belong to
 * the whole process, so tests put them back when done. Some answers are computed once per process
 * and cannot be put back; tests of those depend on being the first to ask.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <net/if.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "JQDeviceKit/JQDeviceKit.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "Security/Security.h"
#include "support/TestSupport.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"

namespace {

// A private keychain and a fresh keychain store for each test; "relaunch"
// waits for the store's writes and makes the next sharedInstance read afresh.
class DeviceIdentityTest : public ::testing::Test {
protected:
    // The keychain path is set before the store is reset, so the next sharedInstance reads this
    // test's own file. The new-device flag sits on the shared device and would otherwise carry
    // over from the test before.
    void SetUp() override {
        ::unsetenv("KV_KEYCHAIN");
        SecKeychainSetPath(dir.str() + "/keychain.json");
        JQKeychainManager::resetSharedInstanceForTesting();
        setIsNewDevice(*UIDevice::currentDevice(), false);
    }
    // The store is reset while the path still points to the temporary folder, so writes it waits
    // for end up there and not in the default keychain.
    void TearDown() override {
        JQKeychainManager::resetSharedInstanceForTesting();
        SecKeychainSetPath("");
        KVDeviceProfile::resetCurrent();
    }
    // Imitates a new launch only as far as the store and the flag go. The process stays the same,
    // so values computed once per process survive it.
    static void relaunch() {
        JQKeychainManager::resetSharedInstanceForTesting();
        setIsNewDevice(*UIDevice::currentDevice(), false);
    }

    kvtest::TempDir dir{"kv-device"};
};

// Accepts the form of 8-4-4-4-12 hexadecimal digits with capital letters, 36 characters in all,
// which puts the dashes at indexes 8, 13, 18 and 23.
bool isUpperCanonicalUUID(const std::string& s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Fails in both directions: for a dash in the wrong place and for another character where
        // a dash belongs.
        if (dash != (s[i] == '-')) return false;
        // The cast is needed because isxdigit is undefined for negative values, which a plain char
        // can hold.
        if (!dash && !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        if (std::islower(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

TEST_F(DeviceIdentityTest, FirstLaunchCreatesTheUUIDAndALaterLaunchReadsIt) {
    auto& device = *UIDevice::currentDevice();
    const std::string first = uuid(device);
    EXPECT_TRUE(isUpperCanonicalUUID(first)) << first;
    EXPECT_TRUE(isNewDevice(device));
    EXPECT_EQ(uuid(device), first);

    // Has to come before relaunch(): without this call the new UUID does not outlive the store, as
    // the next test shows.
    JQKeychainManager::sharedInstance()->setCanSynchrnized();
    relaunch();
    EXPECT_EQ(uuid(device), first);
    // relaunch() cleared the flag, and finding the stored UUID must not set it again.
    EXPECT_FALSE(isNewDevice(device));
}

TEST_F(DeviceIdentityTest, WithoutKeychainWritesEveryLaunchIsANewDevice) {
    auto& device = *UIDevice::currentDevice();
    const std::string first = uuid(device);
    relaunch();
    const std::string second = uuid(device);
    EXPECT_NE(second, first);
    EXPECT_TRUE(isNewDevice(device));
}

TEST_F(DeviceIdentityTest, GlobalIdDigestsTheStoredTextAndStaysForTheProcess) {
    auto store = JQKeychainManager::sharedInstance();
    // The UUID is stored before the first question for the global id, so that the digest is taken
    // from a known text.
    store->updateObject(nlohmann::json("0F6D7E1A-3B2C-4D5E-8F90-A1B2C3D4E5F6"), std::string("uuid"));
    auto& device = *UIDevice::currentDevice();
    EXPECT_EQ(uniqueGlobalDeviceId(device), "a4588971cb050513da27427534dc369f");
    store->updateObject(nlohmann::json("00000000-0000-0000-0000-000000000000"), std::string("uuid"));
    // The stored UUID has changed but the id has not, because the first result is kept. For the
    // same reason the first check holds only if nothing in this process asked for the id earlier.
    EXPECT_EQ(uniqueGlobalDeviceId(device), "a4588971cb050513da27427534dc369f");
    EXPECT_FALSE(isNewDevice(device));
}

TEST(DeviceModelTest, TableNames) {
    // Besides ordinary rows, the table covers machines that have no name: iPhone15,2, arm64 and
    // the empty string all give the same fallback text.
    const std::pair<const char*, const char*> rows[] = {
        {"iPhone12,1", "iPhone 11"},     {"iPad13,1", "iPad air 4th Gen"}, {"iPhone12,5", "iPhone 11 ProMax"},
        {"x86_64", "Simulator"},         {"iPod7,1", "iPod6"},             {"iPad6,12", "iPad 5th(Cell)"},
        {"iPhone11,8", "iPhone XR"},     {"iPhone14,5", "iPhone 13"},      {"iPhone15,2", "?unrecognized?"},
        {"arm64", "?unrecognized?"},     {"", "?unrecognized?"},
    };
    for (const auto& [machine, name] : rows) EXPECT_EQ(JQDeviceModelNameForMachine(machine), name) << machine;
}

TEST(DeviceModelTest, ModelIsReadOnceAndDecidesTheBitness) {
    KVDeviceProfile profile = *KVDeviceProfile::preset("iPhoneSE");
    // Only the identifier differs from the preset, so the 32-bit answer must come from the model
    // and not from the screen or the system version.
    profile.modelIdentifier = "iPhone5,2";
    KVDeviceProfile::setCurrent(profile);
    auto& device = *UIDevice::currentDevice();
    // Holds only if no earlier test in this process has asked for the model, since the first
    // answer is kept.
    EXPECT_EQ(deviceModel(device), "iPhone 5");
    EXPECT_TRUE(is32BitDevice(device));
    EXPECT_FALSE(is64BitDevice(device));

    KVDeviceProfile::setCurrent("iPhoneX");
    EXPECT_EQ(deviceModel(device), "iPhone 5");  // computed once per process
    KVDeviceProfile::resetCurrent();
}

// An interface list built by hand, as the system hands it out.
class InterfaceList {
public:
    // Appends one interface. The name is stored as a pointer, not copied, so it must outlive the
    // list; the tests pass string literals. AF_UNSPEC makes an entry without an address.
    void add(const char* name, int family, const char* address, unsigned flags = IFF_UP) {
        // sockaddr_storage is large enough and suitably aligned for both address families, so the
        // same slot can be filled as either.
        auto& storage = addresses_.emplace_back();
        if (family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&storage);
            in->sin_family = AF_INET;
            ::inet_pton(AF_INET, address, &in->sin_addr);
        } else if (family == AF_INET6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, address, &in6->sin6_addr);
        }
        entries_.push_back({});
        ifaddrs& e = entries_.back();
        e.ifa_name = const_cast<char*>(name);
        e.ifa_flags = flags;
        e.ifa_addr = family == AF_UNSPEC ? nullptr : reinterpret_cast<sockaddr*>(&storage);
    }
    // Links the entries afresh on each call and must come after the last add(): growing the vector
    // can move the entries, which would leave earlier links and the returned pointer dangling.
    const ifaddrs* head() {
        for (size_t i = 0; i < entries_.size(); ++i) entries_[i].ifa_next = i + 1 < entries_.size() ? &entries_[i + 1] : nullptr;
        return entries_.empty() ? nullptr : &entries_.front();
    }

private:
    std::vector<ifaddrs> entries_;
    // A deque keeps its elements in place when it grows at the end, so the ifa_addr pointers taken
    // in add() stay valid. A vector here would break them.
    std::deque<sockaddr_storage> addresses_;
};

TEST(NetworkAddressTest, FirstUsableIPv4OfTheWiFiInterface) {
    InterfaceList wifi;
    wifi.add("lo0", AF_INET, "127.0.0.1", IFF_UP | IFF_LOOPBACK);
    wifi.add("en0", AF_UNSPEC, nullptr);
    wifi.add("en0", AF_INET6, "fe80::1");
    wifi.add("en0", AF_INET, "127.0.0.2", IFF_UP | IFF_LOOPBACK);
    wifi.add("en1", AF_INET, "10.0.0.2");
    wifi.add("en0", AF_INET, "192.168.1.5");
    wifi.add("en0", AF_INET, "192.168.1.6");
    // lo0 and en1 have the wrong name, and the first three en0 entries fall out for a missing
    // address, IPv6 and the loopback flag. Two usable ones remain and the earlier wins.
    EXPECT_EQ(jq_device_detail::ipAddressInList(wifi.head(), "en0"), "192.168.1.5");

    InterfaceList cellular;
    cellular.add("pdp_ip0", AF_INET, "10.20.30.40");
    // No entry is called en0, so the loopback address comes back as the fallback; an empty list
    // gives the same.
    EXPECT_EQ(jq_device_detail::ipAddressInList(cellular.head(), "en0"), "127.0.0.1");
    EXPECT_EQ(jq_device_detail::ipAddressInList(nullptr, "en0"), "127.0.0.1");
}

TEST(NetworkAddressTest, MacAddressOrItsFailureText) {
    std::vector<std::string> console;
    // The sink is global and writes into a local vector, so the previous one is put back before
    // the lines are compared.
    const KVLogSink previous = KVSetLogSink([&](const std::string& line) { console.push_back(line); });
    // lo is the loopback interface on Linux, whose hardware address is all zeros; the test needs a
    // host that has it.
    EXPECT_EQ(jq_device_detail::macAddressOfInterface("lo"), "00:00:00:00:00:00");
    EXPECT_EQ(jq_device_detail::macAddressOfInterface("no-such-if0"), "if_nametoindex failure");
    KVSetLogSink(previous);
    EXPECT_EQ(console, (std::vector<std::string>{"Mac Address: 00:00:00:00:00:00", "Error: if_nametoindex failure"}));
}

TEST(MemoryTest, FiguresAreKnownAndConsistent) {
    auto& device = *UIDevice::currentDevice();
    // As a double this literal rounds to 2^63, the same value that the largest signed 64-bit
    // integer becomes when converted, so comparing the two with == works.
    const double unknown = 9223372036854775807.0;
    const double total = totalMemorySize(device);
    const double available = availableMemory(device);
    const double used = usedMemory(device);
    EXPECT_NE(total, unknown);
    EXPECT_GT(total, 0);
    EXPECT_GT(available, 0);
    EXPECT_LE(available, total);
    EXPECT_GT(used, 0);
    // The figures come from separate calls while memory use keeps changing, so the test checks
    // bounds and does not expect used and available to add up to the total.
    EXPECT_LT(used, total);
}

// ------------------------------------------------------------------ classes

struct Classes {
    // The order of the fields matters: classesOf and the expected values below fill them by
    // position, so a field added or moved here has to be moved there too.
    bool ipad, iPhone, ios7, ios8, iphone5OrLater, iphone6OrLater, iphone4, iphone5, iphone6, iphone6p, notch, xrOrMax;
    bool operator==(const Classes&) const = default;
};

// Classifies with a fresh object, since the shared manager keeps its first result. The profile is
// reset before the getters are read, so the values must come from what configDeviceInfo stored.
Classes classesOf(const KVDeviceProfile& profile) {
    KVDeviceProfile::setCurrent(profile);
    JQDeviceKit kit;
    kit.configDeviceInfo();
    KVDeviceProfile::resetCurrent();
    return {kit.is_ipad(),          kit.is_iPhone(), kit.is_ios7_or_later(), kit.is_ios8_or_later(),
            kit.is_iphone5_or_later(), kit.is_iphone6_or_later(), kit.is_iphone4(), kit.is_iphone5(),
            kit.is_iphone6(),       kit.is_iphone6p(), kit.has_notch(),       kit.is_iphoneXRorMax()};
}

// Starts from the iPhone8 preset and replaces only screen, top inset and system version, so that a
// test can build sizes for which it uses no preset.
KVDeviceProfile phone(double width, double height, double top, const std::string& version = "15.4") {
    KVDeviceProfile p = *KVDeviceProfile::preset("iPhone8");
    p.screenWidth = width;
    p.screenHeight = height;
    p.safeAreaTop = top;
    p.systemVersion = version;
    return p;
}

TEST(DeviceClassTest, ClassesByScreenModelAndSystem) {
    //                 ipad   phone  ios7   ios8   5+     6+     4      5      6      6p     notch  XR/Max
    EXPECT_EQ(classesOf(*KVDeviceProfile::preset("iPhoneX")),
              (Classes{false, true, true, true, true, true, false, false, false, false, true, false}));
    EXPECT_EQ(classesOf(phone(428, 926, 47)),
              (Classes{false, true, true, true, true, true, false, false, false, false, true, true}));
    EXPECT_EQ(classesOf(*KVDeviceProfile::preset("iPhoneXR")),
              (Classes{false, true, true, true, true, true, false, false, false, false, true, true}));
    EXPECT_EQ(classesOf(*KVDeviceProfile::preset("iPhone8")),
              (Classes{false, true, true, true, true, true, false, false, true, false, false, false}));
    EXPECT_EQ(classesOf(phone(414, 736, 20)),
              (Classes{false, true, true, true, true, true, false, false, false, true, false, false}));
    EXPECT_EQ(classesOf(*KVDeviceProfile::preset("iPhoneSE")),
              (Classes{false, true, true, true, true, false, false, true, false, false, false, false}));
    // Version 7.1 passes the iOS 7 check but not the iOS 8 one, and a height of 480 points puts
    // the phone in class 4, below 5 or later.
    EXPECT_EQ(classesOf(phone(320, 480, 20, "7.1")),
              (Classes{false, true, true, false, false, false, true, false, false, false, false, false}));
    // Before iOS 11 the status bar is 20 points whatever the window's insets.
    EXPECT_EQ(classesOf(phone(375, 812, 44, "10.3")).notch, false);
    EXPECT_EQ(classesOf(phone(320, 480, 20, "6.1")).ios7, false);
}

TEST(DeviceClassTest, PadsAndOtherDevicesStopEarly) {
    EXPECT_EQ(classesOf(*KVDeviceProfile::preset("iPad")),
              (Classes{true, false, true, true, false, false, false, false, false, false, false, false}));
    // The screen of 320 by 568 points belongs to a phone of class 5, but the model text is not a
    // phone's, so all phone classes stay false while the system checks still hold.
    KVDeviceProfile pod = phone(320, 568, 20);
    pod.model = "iPod touch";
    EXPECT_EQ(classesOf(pod), (Classes{false, false, true, true, false, false, false, false, false, false, false, false}));
}

TEST(DeviceClassTest, SharedManagerClassifiesOnce) {
    KVDeviceProfile::setCurrent("iPad");
    auto kit = JQDeviceKit::sharedManager();
    // The manager may have been created by an earlier test under another profile, so its first
    // answer is remembered instead of assuming true for the iPad.
    const bool ipad = kit->is_ipad();
    KVDeviceProfile::setCurrent("iPhoneX");
    EXPECT_EQ(JQDeviceKit::sharedManager(), kit);
    EXPECT_EQ(kit->is_ipad(), ipad);
    KVDeviceProfile::resetCurrent();
}

}  // namespace
