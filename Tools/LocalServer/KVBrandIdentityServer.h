// The identity endpoints of the local brand server: the real-name check and
// the real-person checks (face liveness, ID-card pictures). Every call names
// its member by the "QV-Token" header of a login (KVBrandAccountServer);
// without a live session the answer is 4011.
//
//   POST /xhr/front/user/getRealNameAuthInfo
//        2000 {"authStatus", "idCardName", "idCardNo", "failMsg"} of the
//        member's last submission; {"authStatus": 0} before any.
//   POST /xhr/front/user/realNameAuth   {"cardType", "idCardName", "idCardNo"}
//        4010 "请输入正确的姓名" / "请输入正确的身份证号码" for a name that is
//        not 1...19 characters or a number that is not 18 characters (17
//        digits and a digit or X), 4010 "您已完成实名认证" once verified.
//        Otherwise 2000 {} and the submission is decided as the server is
//        steered (in review by default; approved; rejected with a reason).
//   POST /xhr/front/user/realPersonAuth {"verifyType", "token" | "frontPicture", "backPicture", "picType"}
//        verifyType 1: "token" must be the verification kit's liveness proof
//        (kind "live", the configured business id) and is good once; 4010
//        "人脸核验未通过，请重试" otherwise.
//        verifyType 2: both pictures (Base64 of a JPEG, lines allowed) must
//        carry the kit's signed card band (Kits/VerifyKit/OVKSCardMark.h),
//        front side 1 and back side 2; 4010 "请上传清晰的身份证正反面照片"
//        otherwise. The front's name and number must be those of the
//        member's real-name submission: 4010 "身份证信息与实名信息不一致"
//        otherwise, or "请先完成实名认证" without one.
//        Other types: 4010 "不支持的认证方式".
//        A pass answers 2000 {} and makes the member verified.
//
// Whatever the member is decided to be is written to the member record that
// KVBrandAccountServer serves ("verifyStatus", and on approval "userName"
// and "idCode"). Answers to wrong-typed fields are the same as to missing
// ones. Log lines mask ID numbers and mobiles.
//
// State lives in the server's state object under "identity", per member
// (mobile); reset() forgets it.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

enum class KVRealNameDecision { Review, Approve, Reject };

struct KVBrandIdentityOptions {
    // Shared with the verification service: proofs are checked with it.
    std::string verifyKitSecret = "kv-local-verify-service-secret";
    // The business ids the proofs must name; "" accepts any.
    std::string livenessBusinessId;
    std::string ocrBusinessId;
    // What becomes of a real-name submission.
    KVRealNameDecision decision = KVRealNameDecision::Review;
    std::string rejectReason = "身份信息与公安系统不一致";
    // Largest accepted picture text, in bytes.
    size_t maxPictureBytes = 4 * 1024 * 1024;
    // Where log lines go; default: standard error.
    std::function<void(const std::string& line)> log;
};

namespace KVBrandIdentity {

// Installs the routes above on the server's API host.
void install(KVLocalServer& server, KVBrandIdentityOptions options = {});

// Steering and inspection.
void setDecision(KVLocalServer& server, KVRealNameDecision decision);
// Decides a member's submission now (1 verified, 2 in review, 3 failed with
// the reason), as the service's reviewers would.
void decide(KVLocalServer& server, const std::string& mobile, int authStatus, const std::string& failMsg = "");
// The member's identity record: {"authStatus", "idCardName", "idCardNo",
// "failMsg", "personPassed", "personChecks"}; null when never seen.
nlohmann::json record(KVLocalServer& server, const std::string& mobile);

// ID number for a log line: first 4 and last 3 characters kept.
std::string maskIdNumber(const std::string& idNumber);

}  // namespace KVBrandIdentity
