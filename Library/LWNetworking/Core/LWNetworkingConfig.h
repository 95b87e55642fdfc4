// The request framework's settings for gateway routing and tracing headers,
// and the relay of the tracing hooks to a delegate the embedding app supplies.
// The framework sets none of these; without a delegate (held weakly) every
// hook does nothing and answers nothing. The delegate's methods are optional:
// a method left empty is skipped (for the serial-queue hook that means the
// block is not run at all, not run inline).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

class LWURLRequest;
class NSHTTPURLResponse;

class LWNetworkingConfigDelegate {
public:
    virtual ~LWNetworkingConfigDelegate() = default;
    using DiagnoseCompletion = std::function<void(const std::string& text, const std::any& extra)>;

    // Each answers nullopt/false when it does not implement the hook.
    virtual std::optional<nlohmann::json> lwnetworkConfig_vdqParamsWithRequest(const LWURLRequest&) {
        return std::nullopt;
    }
    virtual bool lwnetworkConfig_startNetworkDiagnoseWithhost(const std::string& host, const std::any& traceID,
                                                              int64_t pSpanID, const std::shared_ptr<NSURL>& url,
                                                              const std::string& reason, const std::any& ants,
                                                              const DiagnoseCompletion& completeBlock) {
        return false;
    }
    virtual bool lwnetworkConfig_performBlockOnTribuneSerialQueue(const std::function<void()>& block) {
        return false;
    }
    virtual bool lwnetworkConfig_tribuneCollectTraceMetricDataWith(
        const LWURLRequest& request, const std::shared_ptr<NSHTTPURLResponse>& reponse, const std::string& responseData,
        int64_t elapsed, const NSErrorPtr& err, const std::any& traceID, int64_t spanID, int64_t pSpanID,
        const nlohmann::json& tags, const nlohmann::json& fields) {
        return false;
    }
    virtual std::optional<std::any> lwnetworkConfig_configTraceDataWithOriginalReqeust(const LWURLRequest&,
                                                                                        const std::any& pSpan) {
        return std::nullopt;
    }
};

class LWNetworkingConfig {
public:
    static LWNetworkingConfig& sharedInstance();

    std::shared_ptr<LWNetworkingConfigDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<LWNetworkingConfigDelegate>& delegate);

    std::optional<std::string> vdqRequestType;
    std::optional<std::string> vdqRequestServerId;
    std::optional<std::string> tribuneHttpHeaderTraceKey;
    std::optional<std::string> tribuneHttpHeaderSpanKey;
    std::optional<std::string> tribuneHttpHeaderFlagKey;

    std::optional<nlohmann::json> lw_vdqParamsWithRequest(const LWURLRequest& request) const;
    void lw_startNetworkDiagnoseWithhost(const std::string& host, const std::any& traceID, int64_t pSpanID,
                                         const std::shared_ptr<NSURL>& url, const std::string& reason,
                                         const std::any& ants,
                                         const LWNetworkingConfigDelegate::DiagnoseCompletion& completeBlock) const;
    void lw_performBlockOnTribuneSerialQueue(const std::function<void()>& block) const;
    void lw_tribuneCollectTraceMetricDataWith(const LWURLRequest& request,
                                              const std::shared_ptr<NSHTTPURLResponse>& reponse,
                                              const std::string& responseData, int64_t elapsed, const NSErrorPtr& err,
                                              const std::any& traceID, int64_t spanID, int64_t pSpanID,
                                              const nlohmann::json& tags, const nlohmann::json& fields) const;
    std::optional<std::any> lw_configTraceDataWithOriginalReqeust(const LWURLRequest& request,
                                                                  const std::any& pSpan) const;

private:
    mutable std::mutex mutex_;
    std::weak_ptr<LWNetworkingConfigDelegate> delegate_;
};
