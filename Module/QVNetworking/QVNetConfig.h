// The process-wide network configuration: the environment and the
// certificates pinned in it, the base URLs of the four server hosts, the base
// headers every request sends, and the two values made afresh for each
// request (request id and network type).
//
// Hosts are settings (base URLs without a path, and the network-time server
// as "host:port"). They come, in this order of precedence, from
// QVNetConfig::setHosts; from the environment variables KV_API_HOST,
// KV_H5_HOST, KV_CDN_HOST, KV_TRACKING_HOST and KV_TIME_HOST; from the file
// named by KV_SERVER_URLS (the JSON that `kv-local-server --urls FILE`
// writes: {"api": {"https": …}, …, "time": {"sntp": "127.0.0.1:…"}}); and
// from the defaults, which are the local server started with `--port 18440`
// (API https://127.0.0.1:18440, H5 :18442, CDN :18444, tracking :18446) and
// no time server. The environment is read when the hosts are first needed.
// The CDN host always carries the path prefix "/qv-backend/".
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Net/KVHTTPHeaders.h"
#include "Foundation/NSData.h"
#include "Runtime/Runtime.h"

// Header names the app's Parts share.
inline const std::string kQVHeaderUserAgent = "User-Agent";
inline const std::string kQVHeaderDeviceID = "QV-Device-ID";
inline const std::string kQVHeaderAppVersion = "QV-APP-Version";
inline const std::string kQVHeaderBundleID = "QV-Bundle-ID";
inline const std::string kQVHeaderRequestID = "QV-Request-ID";
inline const std::string kQVHeaderNetworkType = "QV-Network-Type";
inline const std::string kQVHeaderToken = "QV-Token";
inline const std::string kQVHeaderUserTag = "QV-User-Tag";
inline const std::string kQVHeaderLat = "QV-Lat";
inline const std::string kQVHeaderLng = "QV-Lng";

// The keychain entry holding the device id of the request headers.
inline const std::string kQVDeviceUUIDKey = "QV_Device_UUIDString";

// The base URLs of the servers (settings of the deployment).
struct QVNetHosts {
    QVNetHosts() = default;
    // Without a time server unless one is named.
    QVNetHosts(std::string api, std::string h5, std::string cdn, std::string tracking, std::string time = {})
        : api(std::move(api)), h5(std::move(h5)), cdn(std::move(cdn)), tracking(std::move(tracking)),
          time(std::move(time)) {}

    std::string api;       // no path
    std::string h5;        // no path
    std::string cdn;       // no path; "/qv-backend/" is added by getCDNHost
    std::string tracking;  // no path
    // The SNTP server, "host:port" (UDP; "[v6]:port" for an IPv6 address);
    // "" asks no time server at all.
    std::string time;
    // The payment host the cashier talks to (read by the payment settings).
    std::string pay;

    static QVNetHosts defaults();
    // The defaults overridden by KV_SERVER_URLS and the KV_*_HOST settings
    // (KV_PAY_HOST for the payment host), read now.
    static QVNetHosts fromEnvironment();
};

class QVNetConfig : public NSObject {
    OBJC_CLASS(QVNetConfig, NSObject)
public:
    // Bytes of DER certificate files. nullopt (nil) pins nothing; an empty
    // set pins nothing that could ever match, so every pinned request fails.
    using CertificateSet = std::vector<NSData>;

    // The shared instance, created once on first use.
    static std::shared_ptr<QVNetConfig> sharedInstance();

    // init: environment 0 (which pins the bundle certificate "QV.cer") unless
    // this is a debug build, then the device id and the four first base
    // headers ("User-Agent", "QV-Device-ID", "QV-APP-Version", "QV-Bundle-ID").
    QVNetConfig();

    // True when the debug settings class "QVSettingCenter" is known to the
    // runtime (only debug builds have it).
    static bool isDebug();

    // The environment: 1 and 2 pin nothing; 3 pins the test environment's
    // certificate "QVTest.cer"; every other value pins "QV.cer".
    uint64_t env() const;
    void setEnv(uint64_t env);
    std::optional<CertificateSet> certSet() const;
    void setCertSet(std::optional<CertificateSet> certSet);

    // A copy of the base headers, taken under the configuration's lock.
    HTTPHeaderFields baseHeaders() const;
    void setBaseHeaders(HTTPHeaderFields headers);
    // Stores one base header under the lock. A value or key that is not a
    // string (std::string, const char*, std::string_view or an engaged
    // std::optional<std::string>) is the empty string, so setting nil sends
    // the header with an empty value. No operation removes a base header.
    void setBaseHeadersObject(const std::any& value, const std::any& key);

    // Base URLs: the API host (the default of every request), the H5 host,
    // the CDN host with "/qv-backend/", the tracking host.
    std::string getNetworkHost() const;
    std::string getH5Host() const;
    std::string getCDNHost() const;
    std::string getTrackingHost() const;

    // The host settings in force, and a replacement for all four.
    static QVNetHosts hosts();
    static void setHosts(QVNetHosts hosts);

    // A new request id: device time in milliseconds ("%.0f") followed by a
    // random number from 0 to 65535, no separator.
    static std::string createUniqueId();
    // "NotReachable", "WIFI", "<carrier>||2G|3G|4G" or "Unknown" (also
    // before reachability monitoring has started). On the cellular network
    // the carrier and its radio access technology are read from the
    // settings KV_CARRIER_NAME and KV_RADIO_ACCESS_TECHNOLOGY.
    static std::string currentNetworkType();
    // Reachability monitoring: started by the network service at launch.
    static void startMonitoringReachability();
    static bool isMonitoringReachability();
    // The cellular part of currentNetworkType: the carrier name and the
    // suffix its radio access technology gives ("CTRadioAccessTechnologyLTE"
    // and kin; unknown or none is 4G).
    static std::string cellularNetworkType(const std::string& carrierName, const std::string& radioAccessTechnology);

    // The device id: the keychain's "QV_Device_UUIDString", made from the
    // vendor identifier and stored when missing; "" when there is none.
    static std::string deviceIdentifier();

    // The certificate set an environment pins (nullopt for 1 and 2).
    static std::optional<CertificateSet> certificateSetForEnv(uint64_t env);

private:
    mutable std::recursive_mutex lock_;
    uint64_t env_ = 0;
    std::optional<CertificateSet> certSet_;
    HTTPHeaderFields baseHeaders_;
};
