// A request description set up through properties and callbacks instead of a
// subclass: method, path and descriptors are still declared (by a subclass
// or the settable declarations below), while timeout, cache and freeze
// settings, the request type, the multipart body, the validity test and the
// last change of the URL request come from the object.
//
// Rules: a timeout whose whole-second part is 0 keeps the inherited 60
// seconds; empty keys fall back to the computed ones; the full path drops
// whatever follows the first "?" of requestUrl (query fields go through
// urlQueryParams, where they are encoded).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "LWNetworking/Network/LWBaseRequest.h"

// Keeps per-object settings in private fields and answers the base's virtual declarations from
// them. A caller fills the setters first and then starts the request: the start reads the
// declarations while it builds and wires the operation, so a value set afterwards can count only
// for a later start. Optionals and callbacks begin empty and the numbers begin at 0. Nothing here
// locks, so a setter must not run while another thread starts the same request.
class LWAutoBaseRequest : public LWBaseRequest {
public:
    using KeyBlock = std::function<std::string(const LWAutoBaseRequest&, const std::shared_ptr<PXObjectManager>&)>;
    using ParamsFilterBlock = std::function<nlohmann::json(const LWAutoBaseRequest&, const nlohmann::json&)>;
    using CustomRequestBlock = std::function<void(LWAutoBaseRequest&, LWURLRequest&)>;

    // Separate from the cache id, request type, freeze and mock settings that the base's
    // needCustomRequest looks at: changing one of those leaves this flag as it was.
    bool configNeedCustomRequest() const { return configNeedCustomRequest_; }
    void setConfigNeedCustomRequest(bool v) { configNeedCustomRequest_ = v; }
    double customRequestTimeoutInterval() const { return customRequestTimeoutInterval_; }
    // Stored as given, with no range check. The base asks requestTimeoutInterval, not this value,
    // when it fills the URL request.
    void setCustomRequestTimeoutInterval(double v) { customRequestTimeoutInterval_ = v; }
    // The base registers this policy under the URL request's cache policy id, on the decorated
    // start and only when that id is 2 or more. With a cache id of 1 the policy is held but not
    // registered.
    void setCachePolicyClass(LWCachePolicyPtr v) { cachePolicyClass_ = std::move(v); }
    void setCustomCacheKey(std::optional<std::string> v) { customCacheKey_ = std::move(v); }
    // Returns a reference into this object, which the next setCacheKeyBlock changes. Test it
    // before a call: calling an empty std::function throws std::bad_function_call.
    const KeyBlock& cacheKeyBlock() const { return cacheKeyBlock_; }
    void setCacheKeyBlock(KeyBlock v) { cacheKeyBlock_ = std::move(v); }
    const ParamsFilterBlock& cacheParamsFilterBlock() const { return cacheParamsFilterBlock_; }
    // Filtering shapes the cache key, not what is sent: the base builds the outgoing request from
    // requestParams directly. A filter that drops a changing field such as a timestamp lets two
    // otherwise equal calls share one key.
    void setCacheParamsFilterBlock(ParamsFilterBlock v) { cacheParamsFilterBlock_ = std::move(v); }
    // Reaches the URL request as its response version, and in the base's decoration only when the
    // cache id is not 0.
    void setCacheVersion(int64_t v) { cacheVersion_ = v; }
    void setCacheExpireTimeInterval(double v) { cacheExpireTimeInterval_ = v; }
    void setCacheSensitiveData(std::optional<std::string> v) { cacheSensitiveData_ = std::move(v); }
    void setFreezeExpireTimeInterval(double v) { freezeExpireTimeInterval_ = v; }
    void setFreezeSensitiveData(std::optional<std::string> v) { freezeSensitiveData_ = std::move(v); }
    const std::optional<std::string>& customFreezeKey() const { return customFreezeKey_; }
    // The base has no declaration for a custom freeze key, unlike customCacheKey, so this value
    // matters only to the freeze key overrides of this class.
    void setCustomFreezeKey(std::optional<std::string> v) { customFreezeKey_ = std::move(v); }
    const KeyBlock& freezeKeyBlock() const { return freezeKeyBlock_; }
    void setFreezeKeyBlock(KeyBlock v) { freezeKeyBlock_ = std::move(v); }
    const std::optional<std::string>& customRequestType() const { return customRequestType_; }
    void setCustomRequestType(std::optional<std::string> v) { customRequestType_ = std::move(v); }
    const ConstructingBodyBlock& customConstructingBlock() const { return customConstructingBlock_; }
    // Returned by value from constructingBodyBlock, so each query copies the function and whatever
    // it captured. A set block switches the base to the multipart form on both kinds of start.
    void setCustomConstructingBlock(ConstructingBodyBlock v) { customConstructingBlock_ = std::move(v); }
    const PXObjectRequestOperation::ValidResultBlock& customValidResultBlock() const { return customValidResultBlock_; }
    void setCustomValidResultBlock(PXObjectRequestOperation::ValidResultBlock v) {
        customValidResultBlock_ = std::move(v);
    }
    const CustomRequestBlock& customRequestBlock() const { return customRequestBlock_; }
    // The base calls customRequest as the last step of customURLRequest, after timeout, header,
    // cache and mock fields are in place. The plain start does not pass through that step.
    void setCustomRequestBlock(CustomRequestBlock v) { customRequestBlock_ = std::move(v); }

    // --- the declarations these settings answer
    double requestTimeoutInterval() const override;
    std::optional<std::string> customCacheKey() const override { return customCacheKey_; }
    std::string cacheKey() const override;
    std::string cacheKeyWithManager(const std::shared_ptr<PXObjectManager>& manager) const override;
    nlohmann::json cacheKeyFilteredRequestParams(const nlohmann::json& params) const override;
    bool needCustomRequest() const override;
    // A non-empty type is enough for the base's needCustomRequest to choose the decorated start,
    // the one that writes the type on the URL request. An empty string counts there as no type.
    std::optional<std::string> requestType() const override { return customRequestType_; }
    ConstructingBodyBlock constructingBodyBlock() const override { return customConstructingBlock_; }
    PXObjectRequestOperation::ValidResultBlock validResultBlock() const override;
    void customRequest(LWURLRequest& request) override;
    std::string freezeKey() const override;
    std::string freezeKeyWithManager(const std::shared_ptr<PXObjectManager>& manager) const override;
    LWCachePolicyPtr cachePolicyClass() const override { return cachePolicyClass_; }
    int64_t cacheVersion() const override { return cacheVersion_; }
    double cacheExpireTimeInterval() const override { return cacheExpireTimeInterval_; }
    std::optional<std::string> cacheSensitiveData() const override { return cacheSensitiveData_; }
    double freezeExpireTimeInterval() const override { return freezeExpireTimeInterval_; }
    std::optional<std::string> freezeSensitiveData() const override { return freezeSensitiveData_; }
    std::string requestFullPath() const override;
    // Its own property names and the base's.
    std::vector<std::string> modelPropertyBlacklist() const override;

private:
    bool configNeedCustomRequest_ = false;
    double customRequestTimeoutInterval_ = 0;
    LWCachePolicyPtr cachePolicyClass_;
    std::optional<std::string> customCacheKey_;
    // Key, filter and request blocks get the request as an argument and need not capture it. A
    // captured shared_ptr to the same request would form a cycle that keeps it alive.
    KeyBlock cacheKeyBlock_;
    ParamsFilterBlock cacheParamsFilterBlock_;
    int64_t cacheVersion_ = 0;
    double cacheExpireTimeInterval_ = 0;
    std::optional<std::string> cacheSensitiveData_;
    double freezeExpireTimeInterval_ = 0;
    std::optional<std::string> freezeSensitiveData_;
    std::optional<std::string> customFreezeKey_;
    KeyBlock freezeKeyBlock_;
    std::optional<std::string> customRequestType_;
    ConstructingBodyBlock customConstructingBlock_;
    PXObjectRequestOperation::ValidResultBlock customValidResultBlock_;
    CustomRequestBlock customRequestBlock_;
};
