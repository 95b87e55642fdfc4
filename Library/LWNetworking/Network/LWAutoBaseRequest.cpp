/*
 * Lets a request be configured by stored values and blocks instead of by subclassing. Each
 * override uses its setting when one is present and otherwise falls back to LWBaseRequest, called
 * by its qualified name so that the call does not come back to the override.
 */
#include "LWNetworking/Network/LWAutoBaseRequest.h"

#include <cmath>

// Only the test is truncated, not the result: 0.5 counts as unset and gives the base's interval,
// while 1.5 is returned as 1.5.
double LWAutoBaseRequest::requestTimeoutInterval() const {
    return std::trunc(customRequestTimeoutInterval_) != 0 ? customRequestTimeoutInterval_
                                                          : LWBaseRequest::requestTimeoutInterval();
}

std::string LWAutoBaseRequest::cacheKey() const {
    return customCacheKey_ && !customCacheKey_->empty() ? *customCacheKey_ : LWBaseRequest::cacheKey();
}

// A block's answer is taken as it is, even when empty, unlike customCacheKey_, whose empty text
// counts as unset.
std::string LWAutoBaseRequest::cacheKeyWithManager(const std::shared_ptr<PXObjectManager>& manager) const {
    return cacheKeyBlock_ ? cacheKeyBlock_(*this, manager) : LWBaseRequest::cacheKeyWithManager(manager);
}

nlohmann::json LWAutoBaseRequest::cacheKeyFilteredRequestParams(const nlohmann::json& params) const {
    return cacheParamsFilterBlock_ ? cacheParamsFilterBlock_(*this, params)
                                   : LWBaseRequest::cacheKeyFilteredRequestParams(params);
}

// The setting can only switch this on; false leaves the decision to the base.
bool LWAutoBaseRequest::needCustomRequest() const {
    return configNeedCustomRequest_ || LWBaseRequest::needCustomRequest();
}

PXObjectRequestOperation::ValidResultBlock LWAutoBaseRequest::validResultBlock() const {
    return customValidResultBlock_ ? customValidResultBlock_ : LWBaseRequest::validResultBlock();
}

void LWAutoBaseRequest::customRequest(LWURLRequest& request) {
    if (customRequestBlock_)
        customRequestBlock_(*this, request);
    else
        LWBaseRequest::customRequest(request);
}

std::string LWAutoBaseRequest::freezeKey() const {
    return customFreezeKey_ && !customFreezeKey_->empty() ? *customFreezeKey_ : LWBaseRequest::freezeKey();
}

std::string LWAutoBaseRequest::freezeKeyWithManager(const std::shared_ptr<PXObjectManager>& manager) const {
    return freezeKeyBlock_ ? freezeKeyBlock_(*this, manager) : LWBaseRequest::freezeKeyWithManager(manager);
}

// Drops the query before the path is built: "a/b?x=1" gives "a/b". Without a '?' find answers npos
// and substr keeps the whole text.
std::string LWAutoBaseRequest::requestFullPath() const {
    const std::string url = requestUrl();
    return fullPathWithRequestUrl(url.substr(0, url.find('?')));
}

// Extends the base's list, so these settings stay out of the mapped fields too. A new setting
// declared in the field table needs its name added here to be left out as well.
std::vector<std::string> LWAutoBaseRequest::modelPropertyBlacklist() const {
    std::vector<std::string> names = LWBaseRequest::modelPropertyBlacklist();
    names.insert(names.end(), {"configNeedCustomRequest", "customRequestTimeoutInterval", "cachePolicyClass",
                               "customCacheKey", "cacheKeyBlock", "cacheParamsFilterBlock", "cacheVersion",
                               "cacheExpireTimeInterval", "cacheSensitiveData", "freezeExpireTimeInterval",
                               "freezeSensitiveData", "customFreezeKey", "freezeKeyBlock", "customRequestType",
                               "customConstructingBlock", "customValidResultBlock", "customRequestBlock"});
    return names;
}
