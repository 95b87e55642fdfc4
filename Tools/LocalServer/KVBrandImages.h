// The pictures the local brand servers name in their answers live on the CDN
// host under "/img/<name>"; every server builds their addresses here so that
// the folder is named once.
#pragma once

#include <string>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandImages {

inline std::string url(const KVLocalServer& server, const std::string& name) {
    return server.baseURL(KVServerHost::CDN) + "/img/" + name;
}

}  // namespace KVBrandImages
