/*
 * Decides real-name submissions and real-person checks for signed-in members. Each handler turns
 * the request's token into a mobile number through the account server's sessions, and the member's
 * identity record is kept under that number. A person check takes either a signed liveness proof,
 * accepted once, or pictures of both card sides that carry a signed reading matching the stored
 * name and number. Each new status is written to the identity record first and then copied to the
 * account server's member record.
 */
#include "LocalServer/KVBrandIdentityServer.h"

#include <jpeglib.h>
#include <openssl/evp.h>

#include <csetjmp>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "Kits/VerifyKit/OVKSCardMark.h"
#include "Kits/VerifyKit/OVKSProofFormat.h"
#include "LocalServer/KVBrandAccountServer.h"
#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandIdentity {
namespace {

using kvserver::fail;
using kvserver::integerField;
using kvserver::stringField;

constexpr const char* kIdentityStateKey = "identity";
// Bounds the pixel buffer that decodeGrey() allocates: 4096 by 4096 is 16777216 bytes at one byte
// a pixel.
constexpr int kMaxPictureSide = 4096;

struct Installed {
    KVBrandIdentityOptions options;
};

// Counts the bytes that are not UTF-8 continuation bytes, so a name of two Chinese characters, six
// bytes long, counts as 2.
size_t characterCount(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

bool isIdNumber(const std::string& number) {
    if (number.size() != 18) return false;
    // The first 17 places must be digits. When all 18 are, the search returns npos, which is
    // larger than 17 and passes as well.
    if (number.find_first_not_of("0123456789") < 17) return false;
    const char last = number[17];
    return (last >= '0' && last <= '9') || last == 'X' || last == 'x';
}

// Keeps the first three and last four digits of an 11-digit number, as in 138****0000. Text of
// another length is hidden whole, since its parts are not known.
std::string maskMobile(const std::string& mobile) {
    return mobile.size() == 11 ? mobile.substr(0, 3) + "****" + mobile.substr(7) : "***";
}

void writeLog(const KVBrandIdentityOptions& options, const std::string& line) {
    if (options.log) options.log(line);
    else std::cerr << line << std::endl;
}

// The mobile of the session the request's token names, or "".
std::string memberMobile(KVLocalServer& server, const KVServerRequest& request) {
    const std::string token = request.header("QV-Token");
    if (token.empty()) return "";
    // The sessions belong to the account server: an object under "account" that maps each token to
    // a mobile number.
    const nlohmann::json account = server.state("account");
    if (!account.is_object()) return "";
    // Each level is checked before it is used, so a missing section or an unknown token gives "",
    // which the handlers answer with the forced-logout code.
    auto sessions = account.find("sessions");
    if (sessions == account.end() || !sessions->is_object()) return "";
    auto it = sessions->find(token);
    return it != sessions->end() && it->is_string() ? it->get<std::string>() : "";
}

// Finds the member's record or creates one with status 0, meaning nothing submitted yet. The
// reference points into the state document, so it is for use inside the updateState callback only;
// callers copy the record out when they need it later.
nlohmann::json& identityRecord(nlohmann::json& all, const std::string& mobile) {
    nlohmann::json& identity = all[kIdentityStateKey];
    if (!identity.is_object()) identity = {{"members", nlohmann::json::object()}, {"usedProofs", nlohmann::json::object()}};
    nlohmann::json& record = identity["members"][mobile];
    if (!record.is_object())
        record = {{"authStatus", 0}, {"idCardName", ""}, {"idCardNo", ""}, {"failMsg", ""},
                  {"personPassed", false}, {"personChecks", 0}};
    return record;
}

// Writes the decided status to the member record the account server serves.
void updateMember(KVLocalServer& server, const std::string& mobile, int status, const nlohmann::json& record) {
    nlohmann::json fields = {{"verifyStatus", status}};
    // Only status 1 carries the name and number over to the member record; for other statuses the
    // update names the status alone.
    if (status == 1) {
        fields["userName"] = record.value("idCardName", "");
        fields["idCode"] = record.value("idCardNo", "");
        fields["idType"] = 0;
    }
    KVBrandAccount::setMember(server, mobile, fields);
}

KVServerResponse queryInfo(KVLocalServer& server, const KVServerRequest& request) {
    const std::string mobile = memberMobile(server, request);
    if (mobile.empty()) return fail(kQVNetForcedLogoutCode, "登录已失效，请重新登录");
    nlohmann::json record;
    // A member who has not submitted anything gets a fresh record here and so an answer with
    // status 0.
    server.updateState([&](nlohmann::json& all) { record = identityRecord(all, mobile); });
    nlohmann::json data = {{"authStatus", record.value("authStatus", 0)}};
    // Name, number and reason are sent only once something was submitted, and the reason only when
    // there is one.
    if (record.value("authStatus", 0) != 0) {
        data["idCardName"] = record.value("idCardName", "");
        data["idCardNo"] = record.value("idCardNo", "");
        const std::string reason = record.value("failMsg", "");
        if (!reason.empty()) data["failMsg"] = reason;
    }
    return KVServerResponse::envelope(data);
}

KVServerResponse submitRealName(KVLocalServer& server, const Installed& installed, const KVServerRequest& request) {
    const std::string mobile = memberMobile(server, request);
    if (mobile.empty()) return fail(kQVNetForcedLogoutCode, "登录已失效，请重新登录");
    const nlohmann::json body = request.json();
    const std::string name = stringField(body, "idCardName");
    const std::string number = stringField(body, "idCardNo");
    // 19 characters is the longest name accepted.
    if (name.empty() || characterCount(name) >= 20) return fail(kQVNetShowMessageCode, "请输入正确的姓名");
    if (!isIdNumber(number)) return fail(kQVNetShowMessageCode, "请输入正确的身份证号码");

    const KVBrandIdentityOptions& options = installed.options;
    KVRealNameDecision decision = options.decision;
    nlohmann::json record;
    bool alreadyVerified = false;
    // Testing for an approved record and writing the new one happen in a single update, so another
    // request cannot approve the member in between.
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& r = identityRecord(all, mobile);
        if (r.value("authStatus", 0) == 1) {
            alreadyVerified = true;
            return;
        }
        // A decision set through setDecision() takes precedence over the one given at install. The
        // identityRecord() call above has made sure that the section exists.
        if (all[kIdentityStateKey].contains("decision")) decision = static_cast<KVRealNameDecision>(all[kIdentityStateKey]["decision"].get<int>());
        r["idCardName"] = name;
        r["idCardNo"] = number;
        // Approve gives 1, Reject 3, and any other decision 2.
        r["authStatus"] = decision == KVRealNameDecision::Approve ? 1 : decision == KVRealNameDecision::Reject ? 3 : 2;
        // Written on each submission, so the reason of an earlier rejection does not linger after
        // a new one is approved or left waiting.
        r["failMsg"] = decision == KVRealNameDecision::Reject ? options.rejectReason : "";
        record = r;
    });
    // Has to come before the lines below, because in this case the copied record was not filled
    // in.
    if (alreadyVerified) return fail(kQVNetShowMessageCode, "您已完成实名认证");
    writeLog(options, "real-name submission for " + maskMobile(mobile) + ": " + maskIdNumber(number) + " -> " +
                          std::to_string(record.value("authStatus", 0)));
    updateMember(server, mobile, record.value("authStatus", 0), record);
    return KVServerResponse::envelope(nlohmann::json::object());
}

// ------------------------------------------------------------ pictures

std::optional<std::vector<unsigned char>> decodeBase64Lines(const std::string& text, size_t limit) {
    // The limit applies to the encoded text with its line breaks, which is about a third longer
    // than the picture's bytes.
    if (text.empty() || text.size() > limit) return std::nullopt;
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        // Line breaks are dropped; any other character outside the base64 alphabet refuses the
        // whole text.
        if (c == '\r' || c == '\n') continue;
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
        if (!ok) return std::nullopt;
        compact += c;
    }
    // EVP_DecodeBlock works on groups of four characters, each giving three bytes, which is also
    // how the buffer below is sized.
    if (compact.empty() || compact.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> bytes(compact.size() / 4 * 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                                       static_cast<int>(compact.size()));
    if (length < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, so these have to be cut off. For "QQ==" it
    // reports 3, two of them padding, and the single byte "A" remains.
    size_t padding = 0;
    if (compact.back() == '=') ++padding;
    if (compact.size() > 1 && compact[compact.size() - 2] == '=') ++padding;
    bytes.resize(static_cast<size_t>(length) - padding);
    return bytes;
}

// The manager must stay the first member: libjpeg hands back a pointer to it, and jpegFailed()
// casts that pointer to the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg's error_exit must not return, and its default ends the process. Jumping back to
// decodeGrey() turns a broken picture into a plain false.
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Keeps libjpeg's messages about damaged pictures off stderr.
void jpegQuiet(j_common_ptr) {}

// Grey pixels of a JPEG, or nothing for anything that is not one (or is too big).
bool decodeGrey(const std::vector<unsigned char>& jpeg, std::vector<uint8_t>* grey, int* width, int* height) {
    // Zeroed so that the error branch can destroy the object even if libjpeg fails while still
    // creating it.
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFailed;
    error.manager.output_message = jpegQuiet;
    // Set before the first libjpeg call that can fail. setjmp gives 0 here and a nonzero value
    // when jpegFailed() jumps back. The pixel vector belongs to the caller, so the jump skips no
    // destructor in this function.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    // The dimensions are checked from the header alone, before any memory is set aside for pixels.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > kMaxPictureSide || info.image_height > kMaxPictureSide) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must stand between reading the header, which sets a default colour space, and starting the
    // decompression, which uses this one. It makes each row one byte a pixel, as the buffer below
    // expects.
    info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    grey->assign(static_cast<size_t>(*width) * *height, 255);
    while (info.output_scanline < info.output_height) {
        // output_scanline advances as libjpeg delivers rows, so the target address is worked out
        // anew for each row.
        JSAMPROW row = grey->data() + static_cast<size_t>(info.output_scanline) * *width;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The four fields of a card's signed reading; side is 1 for the front and 2 for the back.
struct CardReading {
    std::string businessId;
    int side = 0;
    std::string name;
    std::string number;
};

// Turns each pair of digits into one byte, so "4142" gives "AB". std::stoi throws on text that is
// no number, so readCard() checks length and digits beforehand.
std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The service's signed reading of a picture, when it carries one.
std::optional<CardReading> readCard(const std::string& picture, const KVBrandIdentityOptions& options) {
    // From here the picture goes from base64 to JPEG bytes, to grey pixels, to the payload marked
    // in them, to the subject proved with the shared secret. A failure at any stage gives no
    // reading.
    auto jpeg = decodeBase64Lines(picture, options.maxPictureBytes);
    if (!jpeg) return std::nullopt;
    std::vector<uint8_t> grey;
    int width = 0, height = 0;
    if (!decodeGrey(*jpeg, &grey, &width, &height)) return std::nullopt;
    auto payload = OVKSCardMarkRead(grey.data(), width, height);
    if (!payload) return std::nullopt;
    auto subjectHex = OVKSProofSubjectHex(*payload, kOVKSCardMarkProofKind, options.verifyKitSecret);
    if (!subjectHex || subjectHex->size() % 2 != 0 ||
        subjectHex->find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    const std::string subject = fromHex(*subjectHex);
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits the subject at each bar, and the rest after the last bar becomes the final part.
    // Exactly four parts are accepted, so a name holding a bar would make five and be refused.
    for (size_t bar = subject.find('|'); bar != std::string::npos; bar = subject.find('|', start)) {
        parts.push_back(subject.substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(subject.substr(start));
    if (parts.size() != 4 || (parts[1] != "1" && parts[1] != "2")) return std::nullopt;
    // An empty ocrBusinessId option accepts a reading from whichever business id.
    if (!options.ocrBusinessId.empty() && parts[0] != options.ocrBusinessId) return std::nullopt;
    return CardReading{parts[0], parts[1] == "1" ? 1 : 2, parts[2], parts[3]};
}

KVServerResponse submitRealPerson(KVLocalServer& server, const Installed& installed, const KVServerRequest& request) {
    const std::string mobile = memberMobile(server, request);
    if (mobile.empty()) return fail(kQVNetForcedLogoutCode, "登录已失效，请重新登录");
    const KVBrandIdentityOptions& options = installed.options;
    const nlohmann::json body = request.json();
    const auto verifyType = integerField(body, "verifyType");

    nlohmann::json record;
    // The check is counted before its result is known, so refused attempts count too. The copied
    // record is what the card reading is compared with below.
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& r = identityRecord(all, mobile);
        r["personChecks"] = r.value("personChecks", 0) + 1;
        record = r;
    });

    if (verifyType == 1) {
        const std::string token = stringField(body, "token");
        const auto subjectHex = OVKSProofSubjectHex(token, "live", options.verifyKitSecret);
        // The proof carries its subject in hex, so the configured id is converted for the
        // comparison. With no id configured, any subject signed with the secret will do.
        bool ok = subjectHex && (options.livenessBusinessId.empty() || *subjectHex == OVKSProofHex(options.livenessBusinessId));
        if (ok) {
            // Looking for the token and marking it as used happen in one update, so of two
            // requests with the same proof only one passes.
            server.updateState([&](nlohmann::json& all) {
                // Called for its side effect: it makes sure that the section, with "usedProofs" in
                // it, exists.
                identityRecord(all, mobile);
                nlohmann::json& used = all[kIdentityStateKey]["usedProofs"];
                if (used.contains(token)) ok = false;
                else used[token] = true;
            });
        }
        if (!ok) {
            writeLog(options, "face check refused for " + maskMobile(mobile));
            return fail(kQVNetShowMessageCode, "人脸核验未通过，请重试");
        }
    } else if (verifyType == 2) {
        const auto front = readCard(stringField(body, "frontPicture"), options);
        const auto back = readCard(stringField(body, "backPicture"), options);
        // Each picture must show its own side, so the same picture sent twice is refused.
        if (!front || !back || front->side != 1 || back->side != 2) {
            writeLog(options, "ID-card pictures refused for " + maskMobile(mobile));
            return fail(kQVNetShowMessageCode, "请上传清晰的身份证正反面照片");
        }
        // Without a stored name and number there is nothing to compare the card with, so the
        // real-name step has to come first for this kind of check.
        if (record.value("authStatus", 0) == 0) return fail(kQVNetShowMessageCode, "请先完成实名认证");
        if (front->name != record.value("idCardName", "") || front->number != record.value("idCardNo", "")) {
            writeLog(options, "ID-card reading " + maskIdNumber(front->number) + " does not match the real-name record of " +
                                  maskMobile(mobile));
            return fail(kQVNetShowMessageCode, "身份证信息与实名信息不一致");
        }
    } else {
        return fail(kQVNetShowMessageCode, "不支持的认证方式");
    }

    // Passing either kind of check sets status 1, also for a member who was waiting (2) or
    // rejected (3), and clears the old reason. The record is copied again so that updateMember()
    // gets these new values.
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& r = identityRecord(all, mobile);
        r["personPassed"] = true;
        r["authStatus"] = 1;
        r["failMsg"] = "";
        record = r;
    });
    writeLog(options, "real-person check passed for " + maskMobile(mobile));
    updateMember(server, mobile, 1, record);
    return KVServerResponse::envelope(nlohmann::json::object());
}

}  // namespace

void install(KVLocalServer& server, KVBrandIdentityOptions options) {
    // The handlers share one constant copy of the options, kept alive by the pointers they
    // capture. Changing the decision later therefore goes through the state and not through these
    // options.
    auto installed = std::make_shared<const Installed>(Installed{std::move(options)});
    KVLocalServer* s = &server;
    server.route(KVServerHost::API, "POST", "/xhr/front/user/getRealNameAuthInfo",
                 [s](const KVServerRequest& r) { return queryInfo(*s, r); });
    server.route(KVServerHost::API, "POST", "/xhr/front/user/realNameAuth",
                 [s, installed](const KVServerRequest& r) { return submitRealName(*s, *installed, r); });
    server.route(KVServerHost::API, "POST", "/xhr/front/user/realPersonAuth",
                 [s, installed](const KVServerRequest& r) { return submitRealPerson(*s, *installed, r); });
}

// Applies to later submissions of every member; records already decided keep their status. The
// value is stored as an integer, which submitRealName() casts back.
void setDecision(KVLocalServer& server, KVRealNameDecision decision) {
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& identity = all[kIdentityStateKey];
        if (!identity.is_object()) identity = {{"members", nlohmann::json::object()}, {"usedProofs", nlohmann::json::object()}};
        identity["decision"] = static_cast<int>(decision);
    });
}

// Sets the status directly, whatever it was before, and creates the record when the member has
// none. The account server's copy is updated afterwards, just as after a submission.
void decide(KVLocalServer& server, const std::string& mobile, int authStatus, const std::string& failMsg) {
    nlohmann::json record;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& r = identityRecord(all, mobile);
        r["authStatus"] = authStatus;
        r["failMsg"] = failMsg;
        record = r;
    });
    updateMember(server, mobile, authStatus, record);
}

// Answers null for a member without a record and, unlike queryInfo(), does not create one.
nlohmann::json record(KVLocalServer& server, const std::string& mobile) {
    nlohmann::json result;
    server.updateState([&](nlohmann::json& all) {
        const nlohmann::json& identity = all[kIdentityStateKey];
        if (!identity.is_object() || !identity.contains("members")) return;
        auto it = identity["members"].find(mobile);
        if (it != identity["members"].end()) result = *it;
    });
    return result;
}

// Keeps the first four and last three characters, so an 18-character number shows 11 stars between
// them. Text under 8 characters becomes stars throughout, as those seven would give all of it
// away.
std::string maskIdNumber(const std::string& idNumber) {
    if (idNumber.size() < 8) return std::string(idNumber.size(), '*');
    return idNumber.substr(0, 4) + std::string(idNumber.size() - 7, '*') + idNumber.substr(idNumber.size() - 3);
}

}  // namespace KVBrandIdentity
