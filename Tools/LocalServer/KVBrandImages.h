// The pictures the local brand servers name in their answers live on the CDN
// host under "/img/<name>"; every server builds their addresses here so that
// the folder is named once. The addresses are the CDN's plain-HTTP listener:
// the app's image loader trusts the system's certificate store, as the
// phone's does for the brand's CDN, and that store does not hold the local
// server's test certificate (the app pins it for its own requests only).
#pragma once

#include <string>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandImages {

inline std::string url(const KVLocalServer& server, const std::string& name) {
    return server.baseURL(KVServerHost::CDN, false) + "/img/" + name;
}

}  // namespace KVBrandImages
