// The origin (scheme, host, port) of a frame's document.
#pragma once

#include <string>

#include "Runtime/NSObject.h"

class WKSecurityOrigin : public NSObject {
    OBJC_CLASS(WKSecurityOrigin, NSObject)
public:
    WKSecurityOrigin(std::string protocol, std::string host, long port)
        : protocol_(std::move(protocol)), host_(std::move(host)), port_(port) {}

    // "https", "http", a custom scheme; "" for an opaque origin.
    const std::string& protocol() const { return protocol_; }
    // The host, lower case; "" for an opaque origin.
    const std::string& host() const { return host_; }
    // 0 when the URL named no port (the scheme's default).
    long port() const { return port_; }

private:
    std::string protocol_, host_;
    long port_;
};
