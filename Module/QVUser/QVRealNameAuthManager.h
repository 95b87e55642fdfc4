// The real-name status of the member, asked of the server with
// QVRealNameAuthQueryRequest (POST "/xhr/front/user/getRealNameAuthInfo"),
// whose data carries "authStatus" (0 not verified, 1 verified, 2 in review,
// 3 failed), "idCardName", "idCardNo" and "failMsg".
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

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
