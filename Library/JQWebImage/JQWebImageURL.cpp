/*
 * Chooses by the type held, so a stored null URL comes back null without parsing.
 */
#include "JQWebImage/JQWebImageURL.h"

std::shared_ptr<NSURL> JQWebImageURL::jq_asURL() const {
    if (const auto* url = std::get_if<std::shared_ptr<NSURL>>(&value_)) return *url;
    if (const auto* text = std::get_if<std::string>(&value_)) return NSURL::URLWithString(*text);
    return nullptr;
}
