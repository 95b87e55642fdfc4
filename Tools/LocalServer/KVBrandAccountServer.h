// The account endpoints of the local brand server: SMS code, login (with the
// captcha demand) and the member's record.
//
//   POST /xhr/front/user/register/vcode   {"mobile", "md5", "timestamp"}
//        The signature md5(constant + mobile + timestamp) must match and the
//        (mobile, timestamp) pair must be new. Answers 2000 {} and hands out a
//        six-digit code, written to the log as "SMS code for <phone>: <code>"
//        and readable through the code route below. 4010 with a message for a
//        bad signature, a reused timestamp or a mobile that is not 11 digits;
//        HTTP 429 when the same mobile asked less than resendIntervalSeconds
//        ago.
//   POST /xhr/front/user/register/login   {"mobile", "vCode", "ydToken", "ydLogId"}
//        4010 "验证码不正确，请重新输入" for a wrong or missing code (a code is
//        dropped after five wrong tries). While a captcha is demanded, a login
//        without a valid captcha result answers 4025 whose message is a new
//        captcha log id; the retry must carry that log id as ydLogId and the
//        verification kit's captcha proof as ydToken (each proof counts once).
//        Success: 2000 with the member record (userId, token, mobile, idCode,
//        idType, userName, verifyStatus, userTag, cookie, avatarUrl); the code
//        is used up.
//   GET  /xhr/front/user/info             header "QV-Token": 2000 with the
//        record of the token's member, else 4011.
//   GET  /xhr/local/account/sms?mobile=   the last code handed out for the
//        mobile ({"mobile", "code"} in the data), 4040 when none: for scripts.
//
// The codes are the ones the app reads (QVNetworking/QVServerCodes.h): 2000
// success, 4010 a message for the member, 4011 logged out, 4025 captcha
// required, 4040 nothing on record, HTTP 429 too soon.
//
// All state lives in the server's state object under "account", so reset()
// forgets it; install the routes again after a reset.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

struct KVBrandAccountOptions {
    // The code request's signature constant (the app's build setting).
    std::string codeSignConstant = "7c4a8d09ca3762af61e59520943dc264";
    // The secret the verification service shares with the brand's server:
    // captcha proofs are checked with it.
    std::string verifyKitSecret = "kv-local-verify-service-secret";
    // The captcha id the proofs must name; "" accepts any.
    std::string captchaId;
    // Seconds (real time) before the same mobile may ask again; 0 = no limit.
    double resendIntervalSeconds = 60;
    // Where the code line goes; default: standard error.
    std::function<void(const std::string& line)> log;
};

namespace KVBrandAccount {

// Installs the routes above on the server's API host.
void install(KVLocalServer& server, KVBrandAccountOptions options = {});

// Steering and inspection (the state under "account").
// true: logins answer 4025 until they carry a valid captcha result.
void setCaptchaRequired(KVLocalServer& server, bool required);
// The last code handed out for the mobile.
std::optional<std::string> lastCode(KVLocalServer& server, const std::string& mobile);
// The member record of a mobile (null when it never logged in).
nlohmann::json member(KVLocalServer& server, const std::string& mobile);
// Seeds a member record for a mobile (fields laid over the generated ones).
void setMember(KVLocalServer& server, const std::string& mobile, const nlohmann::json& fields);
// Captcha log ids handed out so far (4025 answers), in order.
std::vector<std::string> captchaLogIds(KVLocalServer& server);

// Checks a captcha proof of the verification kit (ovks1.captcha....).
bool verifyCaptchaProof(const std::string& proof, const std::string& captchaId, const std::string& secret);

}  // namespace KVBrandAccount
