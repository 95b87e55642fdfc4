/*
 * Answers from the current user's record when that already says verified, and otherwise asks the
 * server. The reply's status is sorted into success or failure, the matching block is called, and
 * only then is the user record changed and saved. A block should therefore use the status it is
 * given, since the record still holds the old one at that moment.
 */
#include "QVUser/QVRealNameAuthManager.h"

#include <cstdint>
#include <memory>

#include "JQFoundation/JQJSONField.h"
#include "QVUser/QVRealNameAuthQueryRequest.h"
#include "QVUser/QVUserManager.h"

namespace {

// "authStatus" as an integer: numbers, and numeric text as the platform's
// integerValue reads it (other text is 0); absent or null is 0, and nullopt
// for anything else (a boolean, a list), which the caller takes as a failure.
std::optional<int64_t> authStatusOf(const nlohmann::json& data) {
    const nlohmann::json* value = jqfield::member(data, "authStatus");
    if (!value) return 0;
    if (value->is_number()) return jqfield::integer(data, "authStatus");
    if (value->is_string()) return jqfield::integerOfText(value->get_ref<const std::string&>());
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
            // A payload that is not an object is read as an empty one. Its status is then 0, so it
            // reaches success and leaves the stored name and number alone.
            const nlohmann::json info = raw && raw->is_object() ? *raw : nlohmann::json::object();
            // -1 lies outside the accepted range, so an unreadable status fails just like an
            // unknown number. For example, "2" gives 2 and succeeds, while true gives -1 and 7
            // stays 7, and both fail.
            int64_t status = authStatusOf(info).value_or(-1);
            if (status >= kQVVerifyStatusNone && status <= kQVVerifyStatusFailed) {
                if (success) success(status);
            } else {
                // The status is reset so that the write below never stores a value outside 0 to 3.
                status = kQVVerifyStatusNone;
                if (failed) failed();
            }
            // The user is looked up again when the reply arrives, so the values go to whoever is
            // current then, not to the user at the time of the call.
            auto user = QVUserManager::currentUser();
            user->setVerifyStatus(status);
            // A missing or non-string name keeps the earlier one; the number below follows the
            // same rule.
            if (auto name = info.find("idCardName"); name != info.end() && name->is_string())
                user->setUserName(name->get<std::string>());
            if (auto number = info.find("idCardNo"); number != info.end() && number->is_string())
                user->setIdCode(number->get<std::string>());
            user->setIdType(0);
            // Saving comes last so that one write carries all the fields set above.
            user->persist();
        },
        [failed](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr&) {
            if (failed) failed();
        });
}
