// Settings of the web page screen: the cookie domain the session cookies
// are written under, and the web link prefix of the app store, whose pages
// a web page may not open.
#pragma once

#include <string>

namespace QVWebSettings {

// The registrable domain the brand's H5 pages are served under. Default:
// the host of the H5 host setting.
std::string cookieDomain();
void setCookieDomain(std::string domain);  // "" returns to the default

// "https://apps.apple.com/" unless set.
std::string appStorePrefix();
void setAppStorePrefix(std::string prefix);  // "" returns to the default

// Whether a host is one of the brand's: the cookie domain or a subdomain of
// it, or the host of the H5 or API host setting. Only these get the
// session token (cookie, Cookie header, cookie script).
bool isBrandHost(const std::string& host);

// Lets web views accept the certificates the app pins for its requests
// (the network configuration's set) from the H5 and API hosts, as the
// requests do; nothing when nothing is pinned.
void trustBrandCertificates();

}  // namespace QVWebSettings
