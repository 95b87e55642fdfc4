/*
 * Relays tracing and diagnosis hooks to a delegate that the embedding app installs. Each hook
 * first takes a strong pointer through delegate() and calls through it, so the delegate cannot be
 * destroyed in the middle of a call. Hooks with an answer give nullopt when no delegate is alive;
 * the others do nothing.
 */
#include "LWNetworking/Core/LWNetworkingConfig.h"

// The instance is never deleted, so it stays usable by code that runs while the process is
// shutting down.
LWNetworkingConfig& LWNetworkingConfig::sharedInstance() {
    static LWNetworkingConfig* instance = new LWNetworkingConfig();
    return *instance;
}

// The lock ends when this returns, before any hook runs, so a delegate's method may itself call
// setDelegate without deadlock.
std::shared_ptr<LWNetworkingConfigDelegate> LWNetworkingConfig::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void LWNetworkingConfig::setDelegate(const std::shared_ptr<LWNetworkingConfigDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

std::optional<nlohmann::json> LWNetworkingConfig::lw_vdqParamsWithRequest(const LWURLRequest& request) const {
    auto target = delegate();
    return target ? target->lwnetworkConfig_vdqParamsWithRequest(request) : std::nullopt;
}

void LWNetworkingConfig::lw_startNetworkDiagnoseWithhost(
    const std::string& host, const std::any& traceID, int64_t pSpanID, const std::shared_ptr<NSURL>& url,
    const std::string& reason, const std::any& ants,
    const LWNetworkingConfigDelegate::DiagnoseCompletion& completeBlock) const {
    // The delegate's bool answer is dropped here: the caller is not told whether the hook was
    // implemented, and completeBlock is left entirely to the delegate.
    if (auto target = delegate())
        target->lwnetworkConfig_startNetworkDiagnoseWithhost(host, traceID, pSpanID, url, reason, ants, completeBlock);
}

void LWNetworkingConfig::lw_performBlockOnTribuneSerialQueue(const std::function<void()>& block) const {
    if (auto target = delegate()) target->lwnetworkConfig_performBlockOnTribuneSerialQueue(block);
}

void LWNetworkingConfig::lw_tribuneCollectTraceMetricDataWith(
    const LWURLRequest& request, const std::shared_ptr<NSHTTPURLResponse>& reponse, const std::string& responseData,
    int64_t elapsed, const NSErrorPtr& err, const std::any& traceID, int64_t spanID, int64_t pSpanID,
    const nlohmann::json& tags, const nlohmann::json& fields) const {
    if (auto target = delegate())
        target->lwnetworkConfig_tribuneCollectTraceMetricDataWith(request, reponse, responseData, elapsed, err, traceID,
                                                                  spanID, pSpanID, tags, fields);
}

std::optional<std::any> LWNetworkingConfig::lw_configTraceDataWithOriginalReqeust(const LWURLRequest& request,
                                                                                  const std::any& pSpan) const {
    auto target = delegate();
    return target ? target->lwnetworkConfig_configTraceDataWithOriginalReqeust(request, pSpan) : std::nullopt;
}
