/*
 * Builds shared, immutable errors and their texts, where description embeds whatever
 * localizedDescription finds in the user info or composes from domain and code.
 */
#include "Foundation/NSError.h"

std::string NSError::localizedDescription() const {
    if (auto it = userInfo.find(NSLocalizedDescriptionKey); it != userInfo.end()) {
        // The pointer form of any_cast yields null on another type instead of throwing, so
        // unusable values fall through.
        if (auto* s = std::any_cast<std::string>(&it->second)) return *s;
        if (auto* c = std::any_cast<const char*>(&it->second); c && *c) return *c;
    }
    return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

std::string NSError::description() const {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription() + "\"";
}

NSErrorPtr NSError::errorWithDomain(std::string domain, long code, UserInfo userInfo) {
    return std::make_shared<const NSError>(NSError{std::move(domain), code, std::move(userInfo)});
}
