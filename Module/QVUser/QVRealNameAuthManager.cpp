#include "QVUser/QVRealNameAuthManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "QVUser/QVRealNameAuthQueryRequest.h"
#include "QVUser/QVUserManager.h"

namespace {

// "authStatus" as an integer: numbers, and numeric text as the platform's
// integerValue reads it (other text is 0); nullopt for anything else.
std::optional<int64_t> authStatusOf(const nlohmann::json& data) {
    auto it = data.find("authStatus");
    if (it == data.end() || it->is_null()) return 0;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_unsigned()) return static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), INT64_MAX));
    if (it->is_number_float()) {
        const double d = it->get<double>();
        return d > -1e18 && d < 1e18 ? std::optional<int64_t>(static_cast<int64_t>(d)) : std::nullopt;
    }
    if (it->is_string())
        return static_cast<int64_t>(std::strtoll(it->get_ref<const std::string&>().c_str(), nullptr, 10));
    return std::nullopt;
}

}  // namespace

void QVRealNameAuthManager::queryRealNamaStatus(SuccessBlock success, FailedBlock failed) {
    if (QVUserManager::currentUser()->verifyStatus() == kQVVerifyStatusVerified) {
        if (success) success(kQVVerifyStatusVerified);
        return;
    }
    auto request = std::make_shared<QVRealNameAuthQueryRequest>();
    request->startWithSuccess(
        [success, failed](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                          const std::any& data) {
            const nlohmann::json* raw = QVRawData(data);
            const nlohmann::json info = raw && raw->is_object() ? *raw : nlohmann::json::object();
            int64_t status = authStatusOf(info).value_or(-1);
            if (status >= kQVVerifyStatusNone && status <= kQVVerifyStatusFailed) {
                if (success) success(status);
            } else {
                status = kQVVerifyStatusNone;
                if (failed) failed();
            }
            auto user = QVUserManager::currentUser();
            user->setVerifyStatus(status);
            if (auto name = info.find("idCardName"); name != info.end() && name->is_string())
                user->setUserName(name->get<std::string>());
            if (auto number = info.find("idCardNo"); number != info.end() && number->is_string())
                user->setIdCode(number->get<std::string>());
            user->setIdType(0);
            user->persist();
        },
        [failed](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr&) {
            if (failed) failed();
        });
}
