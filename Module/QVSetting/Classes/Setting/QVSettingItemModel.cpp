/*
 * Turns a row's link into a router address, wrapping "http" and "https" links for the web page
 * route.
 */
#include "QVSetting/Classes/Setting/QVSettingItemModel.h"

#include "JQFoundation/NSString+JQURL.h"

std::string QVSettingWebPageUrl(const std::string& link) {
    // Encoding keeps a "?" or "&" inside the link from being read as part of the route's own
    // query.
    if (link.starts_with("http")) return "zuderezado://webview?url=" + urlEncode(link);
    return link;
}

std::optional<std::string> QVSettingItemModel::processedJumpUrl() const {
    if (!jumpUrl) return std::nullopt;
    return QVSettingWebPageUrl(*jumpUrl);
}
