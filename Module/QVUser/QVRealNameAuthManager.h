// The real-name status query: POST "/xhr/front/user/getRealNameAuthInfo",
// whose data carries "authStatus" (0 not verified, 1 verified, 2 in review,
// 3 failed), "idCardName", "idCardNo" and "failMsg".
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"

class QVRealNameAuthQueryRequest : public QVBaseRequest {
    OBJC_CLASS(QVRealNameAuthQueryRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/getRealNameAuthInfo"; }
    nlohmann::json requestParams() const override { return nlohmann::json::object(); }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
};

class QVRealNameAuthManager {
public:
    using SuccessBlock = std::function<void(int64_t status)>;
    using FailedBlock = std::function<void()>;

    QVRealNameAuthManager() = delete;

    // A member already verified gets 1 at once, without a request. Otherwise
    // the query runs: "authStatus" 0 to 3 (0 also when missing) reaches
    // success; any other value reaches failed. Either way the record then
    // takes the status (0 for an unexpected one), "idCardName" as userName
    // and "idCardNo" as idCode when present, idType 0, and is persisted. A
    // failed request calls failed and leaves the record alone.
    static void queryRealNamaStatus(SuccessBlock success, FailedBlock failed);
};
