/*
 * Reads its values from the environment at each call, with an empty variable treated like an unset
 * one.
 */
#include "QVShare/Classes/Lifecycle/QVShareSettings.h"

#include <cstdlib>
#include <sstream>

namespace QVShareSettings {

std::string appLinkHost() {
    const char* value = std::getenv("KV_APP_LINK_HOST");
    return value && *value ? std::string(value) : std::string("applink.korvane.local");
}

std::vector<std::string> wechatAppIds() {
    const char* value = std::getenv("KV_WECHAT_APP_IDS");
    if (!value || !*value) return {"wxkv0local0000001", "wxkv0local0000002"};
    std::vector<std::string> ids;
    std::stringstream list(value);
    for (std::string id; std::getline(list, id, ',');) {
        // Empty pieces are dropped: "a,,b" gives two ids, and "," gives an empty list rather than
        // the local defaults.
        if (!id.empty()) ids.push_back(id);
    }
    return ids;
}

}  // namespace QVShareSettings
