/*
 * Serves the SMS-code login over HTTP and keeps its data as one JSON object inside the server's
 * state. A code request stores a code under the mobile; login uses that code up, creates or reuses
 * the member record and files a session token that points back to the mobile; the user-info route
 * goes from token to mobile to record. The handlers work on the state inside updateState callbacks
 * and carry the outcome out in captured locals, because a return there leaves just the callback.
 * The functions at the end reach the same state without HTTP.
 */
#include "LocalServer/KVBrandAccountServer.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "Kits/VerifyKit/OVKSProofFormat.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandAccount {
namespace {

using kvserver::fail;
using kvserver::md5Hex;
using kvserver::randomHex;
using kvserver::stringField;

constexpr const char* kAccountStateKey = "account";
constexpr int kMaxWrongCodes = 5;

// Under a fixed clock the counter is static, so it runs on across all servers in the process and
// does not restart with a state reset.
std::string sixDigitCode() {
    // A stopped clock is a run that must repeat itself (pictures compared
    // with references): its codes count up from 100001 instead.
    if (kvserver::fixedClockMs()) {
        static std::atomic<int> issued{100000};
        return std::to_string(++issued);
    }
    std::array<unsigned char, 4> bytes{};
    if (RAND_bytes(bytes.data(), 4) != 1) throw std::runtime_error("RAND_bytes failed");
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not
    // fit after moving 24 bits.
    const uint32_t value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    std::string code = std::to_string(value % 1000000);
    // Pads with zeros on the left: a random value of 1234000042 leaves 42, which becomes "000042".
    return std::string(6 - code.size(), '0') + code;
}

// CRYPTO_memcmp reads the same number of bytes from both strings, so the sizes must be compared
// first. Its running time does not depend on where the contents differ.
bool constantTimeEquals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool isMobile(const std::string& mobile) {
    return mobile.size() == 11 && mobile.find_first_not_of("0123456789") == std::string::npos;
}

// Creates the account object when it is missing and leaves an existing one as it is. The result is
// a reference into the state, so use it inside the updateState callback and do not keep it.
nlohmann::json& accountState(nlohmann::json& all) {
    nlohmann::json& account = all[kAccountStateKey];
    if (!account.is_object()) {
        account = {{"captchaRequired", false},
                   {"codes", nlohmann::json::object()},
                   {"usedTimestamps", nlohmann::json::object()},
                   {"members", nlohmann::json::object()},
                   {"sessions", nlohmann::json::object()},
                   {"captchaLogIds", nlohmann::json::object()},
                   {"captchaLogOrder", nlohmann::json::array()},
                   {"usedProofs", nlohmann::json::object()},
                   {"nextUserId", 10001}};
    }
    return account;
}

KVServerResponse sendCode(KVLocalServer& server, const KVBrandAccountOptions& options, const KVServerRequest& request) {
    const nlohmann::json body = request.json();
    const std::string mobile = stringField(body, "mobile");
    const std::string timestamp = stringField(body, "timestamp");
    const std::string signature = stringField(body, "md5");

    if (!isMobile(mobile)) return fail(kQVNetShowMessageCode, "手机号码格式有误");
    // Runs before the state is touched, so a request with a bad signature does not use up its
    // timestamp.
    if (timestamp.empty() || signature.empty() ||
        !constantTimeEquals(signature, md5Hex(options.codeSignConstant + mobile + timestamp))) {
        return fail(kQVNetShowMessageCode, "请求签名无效");
    }

    std::optional<KVServerResponse> refusal;
    std::string code;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& account = accountState(all);
        nlohmann::json& used = account["usedTimestamps"][mobile];
        if (!used.is_object()) used = nlohmann::json::object();
        if (used.contains(timestamp)) {
            refusal = fail(kQVNetShowMessageCode, "请求已失效");
            return;
        }
        const double now = kvserver::realNowSeconds();
        const nlohmann::json& previous = account["codes"][mobile];
        // With an interval of 60, a code issued at second 1000 blocks a request at 1059 and lets
        // one at 1060 through. This refusal comes before the timestamp is marked as used, so the
        // same signed request can be sent again later.
        if (options.resendIntervalSeconds > 0 && previous.is_object() &&
            now - previous.value("issuedAt", 0.0) < options.resendIntervalSeconds) {
            refusal =
                KVServerResponse::text("Too Many Requests", "text/plain;charset=UTF-8", kQVHTTPTooManyRequestsStatus);
            return;
        }
        used[timestamp] = true;
        code = sixDigitCode();
        // Overwrites any earlier code for the mobile and starts its count of wrong tries afresh,
        // so just the newest code works.
        account["codes"][mobile] = {{"code", code}, {"issuedAt", now}, {"wrongTries", 0}};
    });
    if (refusal) return *refusal;

    const std::string line = "SMS code for " + mobile + ": " + code;
    if (options.log)
        options.log(line);
    else
        std::cerr << line << std::endl;
    return KVServerResponse::envelope(nlohmann::json::object());
}

// Takes the next user id and advances the counter, but leaves storing the record to the caller.
// The mobile needs at least four characters: a mobile ending in 5678 is named 用户5678, while for a
// shorter one substr throws.
nlohmann::json newMember(nlohmann::json& account, const std::string& mobile) {
    const int64_t userId = account.value("nextUserId", 10001);
    account["nextUserId"] = userId + 1;
    return {{"userId", std::to_string(userId)},
            {"mobile", mobile},
            {"userName", "用户" + mobile.substr(mobile.size() - 4)},
            {"idCode", ""},
            {"idType", 0},
            {"verifyStatus", 0},
            {"userTag", 0},
            {"avatarUrl", ""}};
}

// Checks the code first, then the captcha, and changes the member last. A captcha refusal leaves
// the code in place, so the retry can send the same one.
KVServerResponse login(KVLocalServer& server, const KVBrandAccountOptions& options, const KVServerRequest& request) {
    const nlohmann::json body = request.json();
    const std::string mobile = stringField(body, "mobile");
    const std::string vCode = stringField(body, "vCode");
    const std::string ydToken = stringField(body, "ydToken");
    const std::string ydLogId = stringField(body, "ydLogId");

    std::optional<KVServerResponse> answer;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& account = accountState(all);
        // Indexing adds a null entry for a mobile without a code, which is why code that reads
        // "codes" tests for an object.
        nlohmann::json& issued = account["codes"][mobile];
        if (!isMobile(mobile) || !issued.is_object() || vCode.empty() ||
            !constantTimeEquals(vCode, issued.value("code", ""))) {
            if (issued.is_object()) {
                // Tries one to four are stored; the fifth erases the code, and from then on even
                // the right digits get the same message. After the erase, issued refers to a
                // removed element and must not be used.
                const int tries = issued.value("wrongTries", 0) + 1;
                if (tries >= kMaxWrongCodes)
                    account["codes"].erase(mobile);
                else
                    issued["wrongTries"] = tries;
            }
            answer = fail(kQVNetShowMessageCode, "验证码不正确，请重新输入");
            return;
        }

        if (account.value("captchaRequired", false)) {
            nlohmann::json& logIds = account["captchaLogIds"];
            // The log id must have been handed to this same mobile. Testing contains first keeps
            // the index from adding an entry for an unknown id.
            const bool logIdValid = !ydLogId.empty() && logIds.contains(ydLogId) && logIds[ydLogId] == mobile;
            const bool proofValid = !ydToken.empty() && !account["usedProofs"].contains(ydToken) &&
                                    verifyCaptchaProof(ydToken, options.captchaId, options.verifyKitSecret);
            if (!logIdValid || !proofValid) {
                // Each refusal hands out a further id, and ids given earlier stay usable. The
                // separate array keeps the order of issue, which the object, sorted by key, would
                // lose.
                const std::string logId = "yd" + randomHex(12);
                logIds[logId] = mobile;
                account["captchaLogOrder"].push_back(logId);
                answer = fail(kQVNetCaptchaRequiredCode, logId);
                return;
            }
            // Proof and log id each count once: the proof is remembered as used, the id is removed
            // from those on offer.
            account["usedProofs"][ydToken] = true;
            logIds.erase(ydLogId);
        }

        account["codes"].erase(mobile);
        nlohmann::json& member = account["members"][mobile];
        if (!member.is_object()) member = newMember(account, mobile);
        // A new session at each login: the earlier token stops working.
        if (member.contains("token")) account["sessions"].erase(member["token"].get<std::string>());
        // The token is also kept in the record, because the next login reads it there to find the
        // session it has to drop.
        member["token"] = randomHex(16);
        member["cookie"] = "qv_sid=" + randomHex(12);
        account["sessions"][member["token"].get<std::string>()] = mobile;
        answer = KVServerResponse::envelope(member);
    });
    // Each way out of the callback has set answer, so it holds a value here.
    return *answer;
}

// An empty token, an unknown token and a session without a record all leave member null, which
// gives the logged-out answer.
KVServerResponse userInfo(KVLocalServer& server, const KVServerRequest& request) {
    const std::string token = request.header("QV-Token");
    nlohmann::json member;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& account = accountState(all);
        auto session = account["sessions"].find(token);
        if (token.empty() || session == account["sessions"].end()) return;
        member = account["members"][session->get<std::string>()];
    });
    if (!member.is_object()) return fail(kQVNetForcedLogoutCode, "登录已失效，请重新登录");
    return KVServerResponse::envelope(member);
}

// A missing parameter is looked up as an empty mobile. After a successful login the code is gone,
// so the lookup then answers that nothing was found.
KVServerResponse smsLookup(KVLocalServer& server, const KVServerRequest& request) {
    auto it = request.params.find("mobile");
    const std::string mobile = it == request.params.end() ? "" : it->second;
    auto code = lastCode(server, mobile);
    if (!code) return fail(kQVNetNothingFoundCode, "no code for this mobile");
    // A login code and the number it was sent to: no cache may keep them.
    KVServerResponse answer = KVServerResponse::envelope({{"mobile", mobile}, {"code", *code}});
    answer.headers.emplace_back("Cache-Control", "no-store");
    return answer;
}

}  // namespace

// The options move into one shared constant object that the code and login handlers hold together.
// The server is captured by address, so it must not move or go away while its routes can be
// called.
void install(KVLocalServer& server, KVBrandAccountOptions options) {
    auto shared = std::make_shared<const KVBrandAccountOptions>(std::move(options));
    KVLocalServer* s = &server;
    server.updateState([](nlohmann::json& all) { accountState(all); });
    server.route(KVServerHost::API, "POST", "/xhr/front/user/register/vcode",
                 [s, shared](const KVServerRequest& r) { return sendCode(*s, *shared, r); });
    server.route(KVServerHost::API, "POST", "/xhr/front/user/register/login",
                 [s, shared](const KVServerRequest& r) { return login(*s, *shared, r); });
    server.route(KVServerHost::API, "GET", "/xhr/front/user/info",
                 [s](const KVServerRequest& r) { return userInfo(*s, r); });
    server.route(KVServerHost::API, "GET", "/xhr/local/account/sms",
                 [s](const KVServerRequest& r) { return smsLookup(*s, r); });
}

// Takes effect at the next login. Turning the demand off keeps the log ids and used proofs, so a
// spent proof stays spent when it is turned on again.
void setCaptchaRequired(KVLocalServer& server, bool required) {
    server.updateState([&](nlohmann::json& all) { accountState(all)["captchaRequired"] = required; });
}

std::optional<std::string> lastCode(KVLocalServer& server, const std::string& mobile) {
    std::optional<std::string> code;
    server.updateState([&](nlohmann::json& all) {
        const nlohmann::json& codes = accountState(all)["codes"];
        auto it = codes.find(mobile);
        // The entry may be null, left by a login attempt for a mobile that had no code; that
        // counts as no code.
        if (it != codes.end() && it->is_object()) code = it->value("code", "");
    });
    return code;
}

// Uses find so that asking about an unknown mobile does not add an empty record.
nlohmann::json member(KVLocalServer& server, const std::string& mobile) {
    nlohmann::json result;
    server.updateState([&](nlohmann::json& all) {
        const nlohmann::json& members = accountState(all)["members"];
        if (auto it = members.find(mobile); it != members.end()) result = *it;
    });
    return result;
}

// Given fields replace generated ones of the same name and the rest stay. If fields is not an
// object, the record is still created. No session is opened here, so a token among the fields does
// not log the member in.
void setMember(KVLocalServer& server, const std::string& mobile, const nlohmann::json& fields) {
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& account = accountState(all);
        nlohmann::json& m = account["members"][mobile];
        if (!m.is_object()) m = newMember(account, mobile);
        if (fields.is_object()) m.update(fields);
    });
}

// Includes ids already used in a login, since the order array is not shortened when an id is
// spent.
std::vector<std::string> captchaLogIds(KVLocalServer& server) {
    std::vector<std::string> ids;
    server.updateState([&](nlohmann::json& all) {
        for (const auto& id : accountState(all)["captchaLogOrder"]) ids.push_back(id.get<std::string>());
    });
    return ids;
}

// An empty result from the proof check means refusal. The proof's subject is compared in hex form,
// so the captcha id is converted first. Nothing is recorded here; login is what makes a proof
// count once.
bool verifyCaptchaProof(const std::string& proof, const std::string& captchaId, const std::string& secret) {
    const auto subjectHex = OVKSProofSubjectHex(proof, "captcha", secret);
    return subjectHex && (captchaId.empty() || *subjectHex == OVKSProofHex(captchaId));
}

}  // namespace KVBrandAccount
