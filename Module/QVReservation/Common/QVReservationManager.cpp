/*
 * Reads the shared reservation cache to answer a reservation id as text and to build the result
 * page link.
 */
#include "QVReservation/Common/QVReservationManager.h"

#include "Foundation/NSCharacterSet.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVReservation/Common/QVReservationCacheManager.h"

std::string QVReservationManager::encodeQueryValue(const std::string& value) {
    // Built once and reused; characters outside the set are escaped, so "a&b=1" becomes
    // "a%26b%3D1".
    static const NSCharacterSet unreserved = [] {
        NSCharacterSet set = NSCharacterSet::alphanumericCharacterSet();
        set.addCharactersInString("-._~");
        return set;
    }();
    return stringByAddingPercentEncodingWithAllowedCharacters(value, unreserved);
}

std::optional<std::string> QVReservationManager::getReservationIdWithSessionId(
    int64_t sessionId, const std::optional<std::string>& itemCode) {
    const int64_t id = QVReservationCacheManager::sharedManager()->getReservationIdWithSessionId(sessionId, itemCode);
    // The cache answers 0 when it has no record, so this check turns that into nullopt.
    if (id <= 0) return std::nullopt;
    return std::to_string(id);
}

std::string QVReservationManager::getReserveUrlWithSessionId(int64_t sessionId,
                                                             const std::optional<std::string>& itemCode,
                                                             const std::optional<std::string>& shopId) {
    std::optional<std::string> shop = shopId;
    // A given shop id wins over the cached one. For session 7, item "A1" and a cached shop "33"
    // the path is /qv/reserve/shop?sessionId=7&itemCode=A1&shopId=33; with no shop from either
    // side it is /qv/reserve/all?sessionId=7&itemCode=A1.
    if (!shop || shop->empty())
        shop = QVReservationCacheManager::sharedManager()->getShopIdWithSessionId(sessionId, itemCode);
    const std::string host = QVNetConfig::sharedInstance()->getH5Host();
    const std::string session = encodeQueryValue(std::to_string(sessionId));
    const std::string item = encodeQueryValue(itemCode.value_or(""));
    if (shop && !shop->empty())
        return host + "/qv/reserve/shop?sessionId=" + session + "&itemCode=" + item +
               "&shopId=" + encodeQueryValue(*shop);
    return host + "/qv/reserve/all?sessionId=" + session + "&itemCode=" + item;
}
