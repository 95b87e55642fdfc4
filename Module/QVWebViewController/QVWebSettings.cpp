/*
 * Keeps two process-wide overrides under one lock and falls back to defaults while they are empty.
 * The cookie domain's default comes from the network configuration's hosts, which also feed the
 * brand check and the list of hosts for pinned certificates.
 */
#include "QVWebViewController/QVWebSettings.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Foundation/NSURL.h"
#include <cctype>
#include "QVNetworking/QVNetConfig.h"
#include "WebKit/WKWebsiteDataStore.h"

namespace {
std::mutex settingsMutex;
std::string cookieDomainSetting;
std::string appStorePrefixSetting;

std::string hostOf(const std::string& base) {
    // A setting that doesn't parse as a URL gives an empty host, which the callers below must
    // allow for.
    auto url = NSURL::URLWithString(base);
    return url ? url->host() : std::string();
}

std::string lowerHost(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

namespace QVWebSettings {

std::string cookieDomain() {
    {
        // The lock ends with this block, so the network configuration is asked without holding it.
        std::lock_guard guard(settingsMutex);
        if (!cookieDomainSetting.empty()) return cookieDomainSetting;
    }
    return hostOf(QVNetConfig::hosts().h5);
}

void setCookieDomain(std::string domain) {
    std::lock_guard guard(settingsMutex);
    cookieDomainSetting = std::move(domain);
}

std::string appStorePrefix() {
    std::lock_guard guard(settingsMutex);
    return appStorePrefixSetting.empty() ? std::string("https://apps.apple.com/") : appStorePrefixSetting;
}

void setAppStorePrefix(std::string prefix) {
    std::lock_guard guard(settingsMutex);
    appStorePrefixSetting = std::move(prefix);
}

void trustBrandCertificates() {
    const auto pinned = QVNetConfig::sharedInstance()->certSet();
    if (!pinned || pinned->empty()) return;
    const auto hosts = QVNetConfig::hosts();
    std::vector<std::string> names;
    for (const auto& base : {hosts.h5, hosts.api}) {
        const std::string host = hostOf(base);
        // When both settings name the same host, it is listed once.
        if (!host.empty() && std::find(names.begin(), names.end(), host) == names.end()) names.push_back(host);
    }
    WKWebsiteDataStore::kvSetTrustedCertificates(names, *pinned);
}

bool isBrandHost(const std::string& rawHost) {
    const std::string host = lowerHost(rawHost);
    if (host.empty()) return false;
    std::string domain = lowerHost(cookieDomain());
    if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    // For the domain "example.com" (11 characters), "m.example.com" has 13, ends in it and has a
    // dot before it, so it passes. "badexample.com" ends in it too, but the character before is
    // "d", so it fails.
    if (!domain.empty() && (host == domain || (host.size() > domain.size() + 1 &&
                                               host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
                                               host[host.size() - domain.size() - 1] == '.'))) {
        return true;
    }
    const auto hosts = QVNetConfig::hosts();
    // The empty host was refused at the top, so a setting without a readable host can't match
    // here.
    return host == lowerHost(hostOf(hosts.h5)) || host == lowerHost(hostOf(hosts.api));
}

}  // namespace QVWebSettings
