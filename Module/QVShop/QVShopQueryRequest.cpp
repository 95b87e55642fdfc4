/*
 * Builds the request paths of the two kinds of shop list, by province and by reservation session.
 * The static setters write to one of two process-wide parameter sets, and classRequestPath reads
 * that set at the moment it is called. Parameters therefore have to be set before the path is
 * asked for, and a later setter call changes the path of a request that already exists. The CDN
 * variants append the start of the local day, so their path stays the same within a day and
 * changes with the next.
 */
#include "QVShop/QVShopQueryRequest.h"

#include "Foundation/NSString.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVShop/QVShopRequestUtil.h"

OBJC_REGISTER(QVShopQueryRequest);
OBJC_REGISTER(QVCDNShopQueryRequest);
OBJC_REGISTER(QVShopQueryV3Request);
OBJC_REGISTER(QVCDNShopQueryV3Request);

namespace {

struct ProvinceListParams {
    // Starts as a literal word, so a path built before any setter call still has a value in this
    // segment.
    std::string province = "province";
};
struct SessionListParams {
    int64_t sessionId = 0;
    std::string province = "province";
    std::string itemId = "itemId";
};

ProvinceListParams& provinceList() {
    static ProvinceListParams params;
    return params;
}
SessionListParams& sessionList() {
    static SessionListParams params;
    return params;
}

// Encodes one value at a time: "a/b" becomes "a%2Fb" and stays a single segment.
std::string seg(const std::string& value) { return QVShopRequestUtil::pathSegment(value); }

}  // namespace

void QVShopQueryRequest::setProvinceName(const std::string& provinceName) { provinceList().province = provinceName; }
std::string QVShopQueryRequest::getProvinceName() { return provinceList().province; }

std::optional<std::string> QVShopQueryRequest::classRequestPath() const {
    return "xhr/front/mall/shop/list/slim/" + seg(getProvinceName());
}

std::optional<std::string> QVCDNShopQueryRequest::classRequestPath() const {
    // "%0.f" prints the double without decimals, so 86400000.0 ends the path as "86400000".
    return NSStringFormat("xhr/front/mall/shop/list/slim/%s/%0.f", seg(getProvinceName()).c_str(),
                          QVShopRequestUtil::getTimeInterval());
}

std::string QVCDNShopQueryRequest::baseURLString() const { return QVNetConfig::sharedInstance()->getCDNHost(); }

void QVShopQueryV3Request::setSessionId(int64_t sessionId) { sessionList().sessionId = sessionId; }
int64_t QVShopQueryV3Request::getSessionId() { return sessionList().sessionId; }
// Writes to the session set only; the province of the plain list request is kept separately and
// does not change.
void QVShopQueryV3Request::setProvinceName(const std::string& provinceName) { sessionList().province = provinceName; }
std::string QVShopQueryV3Request::getProvinceName() { return sessionList().province; }
void QVShopQueryV3Request::setItemId(const std::string& itemId) { sessionList().itemId = itemId; }
std::string QVShopQueryV3Request::getItemId() { return sessionList().itemId; }

std::optional<std::string> QVShopQueryV3Request::classRequestPath() const {
    // The order is session, province, item: 12, "A" and "7" end the path in "v3/12/A/7". The cast
    // makes the argument match "%lld" on platforms where int64_t is a plain long.
    return NSStringFormat("xhr/front/mall/shop/list/slim/v3/%lld/%s/%s", static_cast<long long>(getSessionId()),
                          seg(getProvinceName()).c_str(), seg(getItemId()).c_str());
}

std::optional<std::string> QVCDNShopQueryV3Request::classRequestPath() const {
    return NSStringFormat("xhr/front/mall/shop/list/slim/v3/%lld/%s/%s/%0.f", static_cast<long long>(getSessionId()),
                          seg(getProvinceName()).c_str(), seg(getItemId()).c_str(),
                          QVShopRequestUtil::getTimeInterval());
}

std::string QVCDNShopQueryV3Request::baseURLString() const { return QVNetConfig::sharedInstance()->getCDNHost(); }
