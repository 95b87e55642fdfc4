/*
 * Decides which servers the app talks to and keeps the pinned certificates and base headers for
 * its requests. The host settings live in one process-wide record with its own mutex, apart from
 * the config object; they are read from the environment on first use unless setHosts has filled
 * them earlier. The object's own state is guarded by lock_, and the constructor fills it through
 * the public setters. Reachability is a separate process-wide flag that must be raised before a
 * real network type is reported.
 */
#include "QVNetworking/QVNetConfig.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Dispatch/Dispatch.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "Net/KVReachability.h"
#include "Foundation/NSBundle.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"
#include "UIKit/UIDevice.h"

OBJC_REGISTER(QVNetConfig);

namespace {

// The local server stand-in answers on 127.0.0.1 with fixed ports when it is
// started with "--port 18440" (HTTPS of host i on 18440 + 2i): the app's
// runs reach it without further settings.
constexpr int kDefaultServerBasePort = 18440;

// Hosts are two ports apart, so index 3 gives 18440 + 2 * 3 = 18446.
std::string localServerURL(int hostIndex) {
    return "https://127.0.0.1:" + std::to_string(kDefaultServerBasePort + 2 * hostIndex);
}

std::string stringArgument(const std::any& value) {
    if (const auto* s = std::any_cast<std::string>(&value)) return *s;
    // A null pointer is turned into "" here because building a std::string from null is undefined.
    if (const auto* s = std::any_cast<const char*>(&value)) return *s ? std::string(*s) : std::string();
    if (const auto* s = std::any_cast<char*>(&value)) return *s ? std::string(*s) : std::string();
    if (const auto* s = std::any_cast<std::string_view>(&value)) return std::string(*s);
    if (const auto* s = std::any_cast<std::optional<std::string>>(&value)) return s->value_or(std::string());
    return std::string();
}

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so an empty KV_API_HOST keeps the earlier value
    // instead of blanking the host.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// The hosts a server-URL file names ({"api": {"https": …}, …}, as the local
// server's --urls option writes it).
void applyServerURLFile(QVNetHosts& hosts, const std::string& path) {
    std::ifstream in(path);
    if (!in) return;
    // With exceptions off, malformed text gives a discarded value; that is not an object, so the
    // next check leaves the hosts untouched.
    nlohmann::json urls = nlohmann::json::parse(in, nullptr, false);
    if (!urls.is_object()) return;
    // Overwrites a host only when the named entry is an object with a string under "https"; any
    // other shape keeps the value already there. An empty string is taken as it is, unlike an
    // empty environment variable.
    auto take = [&urls](const char* name, std::string& into) {
        auto it = urls.find(name);
        if (it == urls.end() || !it->is_object()) return;
        auto https = it->find("https");
        if (https != it->end() && https->is_string()) into = https->get<std::string>();
    };
    take("api", hosts.api);
    take("h5", hosts.h5);
    take("cdn", hosts.cdn);
    take("tracking", hosts.tracking);
    take("pay", hosts.pay);
    // Read apart from the others because the time server's address sits under "sntp", not "https".
    auto time = urls.find("time");
    if (time != urls.end() && time->is_object()) {
        auto sntp = time->find("sntp");
        if (sntp != time->end() && sntp->is_string()) hosts.time = sntp->get<std::string>();
    }
}

QVNetHosts readHostsFromEnvironment() {
    QVNetHosts hosts = QVNetHosts::defaults();
    // Later steps overwrite earlier ones, host by host: with a file and KV_H5_HOST both given, h5
    // comes from the variable and the other hosts from the file, or from the defaults where the
    // file names none.
    if (auto file = environmentValue("KV_SERVER_URLS")) applyServerURLFile(hosts, *file);
    if (auto v = environmentValue("KV_API_HOST")) hosts.api = *v;
    if (auto v = environmentValue("KV_H5_HOST")) hosts.h5 = *v;
    if (auto v = environmentValue("KV_CDN_HOST")) hosts.cdn = *v;
    if (auto v = environmentValue("KV_TRACKING_HOST")) hosts.tracking = *v;
    if (auto v = environmentValue("KV_TIME_HOST")) hosts.time = *v;
    if (auto v = environmentValue("KV_PAY_HOST")) hosts.pay = *v;
    return hosts;
}

struct HostSettings {
    std::mutex mutex;
    // Empty means not read yet, which differs from hosts that were read and hold empty strings.
    std::optional<QVNetHosts> hosts;
};
HostSettings& hostSettings() {
    static HostSettings settings;
    return settings;
}

// Strips every trailing slash, so "host//" and "host" both become "host/qv-backend/" once
// getCDNHost appends its prefix.
std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// Atomic so that it can be raised on one thread and read on another without a lock.
std::atomic<bool> gMonitoringReachability{false};

// Reads a bundle resource as raw bytes. A missing or unopenable file gives nullopt, while an empty
// file gives empty data.
std::optional<NSData> readResource(const std::string& name, const std::string& type) {
    auto path = NSBundle::mainBundle()->pathForResource(name, type);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    return NSData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

QVNetHosts QVNetHosts::defaults() {
    // No time server: asking one outside this machine is never a default.
    QVNetHosts hosts(localServerURL(0), localServerURL(1), localServerURL(2), localServerURL(3));
    // The constructor takes no payment host, so it is set afterwards; index 4 gives port 18448.
    hosts.pay = localServerURL(4);
    return hosts;
}

QVNetHosts QVNetHosts::fromEnvironment() {
    return readHostsFromEnvironment();
}

std::shared_ptr<QVNetConfig> QVNetConfig::sharedInstance() {
    static const std::shared_ptr<QVNetConfig> instance = std::make_shared<QVNetConfig>();
    return instance;
}

QVNetConfig::QVNetConfig() {
    // env_ is already 0, but only setEnv loads the certificate that goes with it. In a debug build
    // certSet_ stays nullopt, pinning nothing, until setEnv or setCertSet is called.
    if (!isDebug()) setEnv(0);
    auto device = UIDevice::currentDevice();
    const std::string model = deviceModel(*device);
    const std::string deviceId = deviceIdentifier();
    auto bundle = NSBundle::mainBundle();
    auto info = [&bundle](const char* key) {
        nlohmann::json value = bundle->objectForInfoDictionaryKey(key);
        // A value that is not a string becomes "", so the header is still stored, with an empty
        // value.
        return value.is_string() ? value.get<std::string>() : std::string();
    };
    setBaseHeadersObject("iOS;" + device->systemVersion() + ";Apple;" + model, kQVHeaderUserAgent);
    setBaseHeadersObject(deviceId, kQVHeaderDeviceID);
    setBaseHeadersObject(info("CFBundleShortVersionString"), kQVHeaderAppVersion);
    setBaseHeadersObject(info("CFBundleIdentifier"), kQVHeaderBundleID);
}

bool QVNetConfig::isDebug() {
    return objc::lookUpClass("QVSettingCenter") != nullptr;
}

uint64_t QVNetConfig::env() const {
    std::lock_guard guard(lock_);
    return env_;
}

void QVNetConfig::setEnv(uint64_t env) {
    // The certificate file is read before the lock is taken, so other threads do not wait on the
    // disk. Environment and set then change under one lock, and no reader sees a new environment
    // with the old set halfway through.
    auto set = certificateSetForEnv(env);
    std::lock_guard guard(lock_);
    env_ = env;
    certSet_ = std::move(set);
}

std::optional<QVNetConfig::CertificateSet> QVNetConfig::certSet() const {
    std::lock_guard guard(lock_);
    return certSet_;
}

void QVNetConfig::setCertSet(std::optional<CertificateSet> certSet) {
    std::lock_guard guard(lock_);
    certSet_ = std::move(certSet);
}

std::optional<QVNetConfig::CertificateSet> QVNetConfig::certificateSetForEnv(uint64_t env) {
    if (env == 1 || env == 2) return std::nullopt;
    CertificateSet set;
    // An unreadable certificate leaves the set empty rather than nullopt: pinning stays on with
    // nothing to match, instead of being switched off.
    if (auto data = readResource(env == 3 ? "QVTest" : "QV", "cer")) set.push_back(std::move(*data));
    return set;
}

HTTPHeaderFields QVNetConfig::baseHeaders() const {
    std::lock_guard guard(lock_);
    return baseHeaders_;
}

void QVNetConfig::setBaseHeaders(HTTPHeaderFields headers) {
    std::lock_guard guard(lock_);
    baseHeaders_ = std::move(headers);
}

void QVNetConfig::setBaseHeadersObject(const std::any& value, const std::any& key) {
    std::string k = stringArgument(key);
    std::string v = stringArgument(value);
    std::lock_guard guard(lock_);
    baseHeaders_[k] = std::move(v);
}

QVNetHosts QVNetConfig::hosts() {
    auto& settings = hostSettings();
    std::lock_guard guard(settings.mutex);
    // Read once and then kept, so later changes to the environment have no effect; an earlier
    // setHosts prevents the reading altogether.
    if (!settings.hosts) settings.hosts = readHostsFromEnvironment();
    return *settings.hosts;
}

void QVNetConfig::setHosts(QVNetHosts hosts) {
    auto& settings = hostSettings();
    std::lock_guard guard(settings.mutex);
    settings.hosts = std::move(hosts);
}

std::string QVNetConfig::getNetworkHost() const {
    return hosts().api;
}

std::string QVNetConfig::getH5Host() const {
    return hosts().h5;
}

std::string QVNetConfig::getCDNHost() const {
    return withoutTrailingSlash(hosts().cdn) + "/qv-backend/";
}

std::string QVNetConfig::getTrackingHost() const {
    return hosts().tracking;
}

std::string QVNetConfig::createUniqueId() {
    // One generator per thread, seeded on that thread's first call, so concurrent callers need no
    // lock.
    thread_local std::mt19937 random{std::random_device{}()};
    const uint32_t tail = static_cast<uint32_t>(random()) & 0xFFFF;
    char head[64];
    std::snprintf(head, sizeof head, "%.0f", KVClock::wallNow() * 1000.0);
    // The tail is not padded, so ids vary in length: at 1000.5 seconds with a tail of 42 the id is
    // "100050042".
    return head + std::to_string(tail);
}

void QVNetConfig::startMonitoringReachability() {
    // The shared object is obtained before the flag goes up, so a thread that sees the flag does
    // not get ahead of it.
    KVReachability::sharedReachability();
    gMonitoringReachability = true;
}

bool QVNetConfig::isMonitoringReachability() {
    return gMonitoringReachability.load();
}

std::string QVNetConfig::currentNetworkType() {
    if (!isMonitoringReachability()) return "Unknown";
    switch (KVReachability::sharedReachability()->status()) {
        case KVReachabilityStatus::NotReachable:
            return "NotReachable";
        case KVReachabilityStatus::ReachableViaWiFi:
            return "WIFI";
        case KVReachabilityStatus::ReachableViaWWAN:
            return cellularNetworkType(environmentValue("KV_CARRIER_NAME").value_or(""),
                                       environmentValue("KV_RADIO_ACCESS_TECHNOLOGY").value_or(""));
        case KVReachabilityStatus::Unknown:
            break;
    }
    return "Unknown";
}

// Compares the technology name exactly with the 2G list, then the 3G list; everything else falls
// through to 4G. Carrier "X" with "CTRadioAccessTechnologyEdge" gives "X||2G", and two empty
// arguments give "||4G".
std::string QVNetConfig::cellularNetworkType(const std::string& carrierName, const std::string& radioAccessTechnology) {
    static const char* const k2G[] = {"CTRadioAccessTechnologyGPRS", "CTRadioAccessTechnologyEdge",
                                      "CTRadioAccessTechnologyCDMA1x"};
    static const char* const k3G[] = {"CTRadioAccessTechnologyHSDPA",       "CTRadioAccessTechnologyHSUPA",
                                      "CTRadioAccessTechnologyWCDMA",       "CTRadioAccessTechnologyCDMAEVDORev0",
                                      "CTRadioAccessTechnologyCDMAEVDORevA", "CTRadioAccessTechnologyCDMAEVDORevB",
                                      "CTRadioAccessTechnologyeHRPD"};
    for (const char* t : k2G) {
        if (radioAccessTechnology == t) return carrierName + "||2G";
    }
    for (const char* t : k3G) {
        if (radioAccessTechnology == t) return carrierName + "||3G";
    }
    return carrierName + "||4G";
}

// Prefers the stored id, so that it stays the same from call to call; a missing, non-string or
// empty entry makes it fall back on the vendor identifier, which it then writes to the keychain.
std::string QVNetConfig::deviceIdentifier() {
    auto keychain = JQKeychainManager::sharedInstance();
    if (auto stored = keychain->getObjectForKey(kQVDeviceUUIDKey);
        stored && stored->is_string() && !stored->get_ref<const std::string&>().empty()) {
        return stored->get<std::string>();
    }
    auto vendor = UIDevice::currentDevice()->identifierForVendor();
    // Returns before the write, so an absent identifier is not stored and the next call tries
    // again.
    if (!vendor || vendor->empty()) return std::string();
    keychain->setCanSynchrnized();
    keychain->updateObject(nlohmann::json(*vendor), kQVDeviceUUIDKey);
    return *vendor;
}
