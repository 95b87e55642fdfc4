/*
 * Plays the payment host: it hands out pay data per channel, marks orders paid and answers whether
 * they are. The pay, notice and query routes share one signature check and log the endpoint name
 * when it fails. Settling works backwards: the client returns the pay data it was given, and the
 * transaction number is recovered from it. Orders, notices, rejections and test switches sit under
 * "pay" in the server state and are touched inside updateState callbacks. An order has to be in
 * that state, usually through addOrder, before it can be requested or settled.
 */
#include "LocalServer/KVBrandPayServer.h"

#include <openssl/evp.h>

#include <cmath>

#include "LocalServer/KVServerSupport.h"

namespace {

using kvserver::base64;
using kvserver::md5Hex;
using kvserver::param;
using kvserver::realNowSeconds;

constexpr const char* kPayStateKey = "pay";
constexpr const char* kPayPath = "/settle-api-server/anon/pay/requestPay";
constexpr const char* kNoticePath = "/settle-api-server/anon/pay/payResultNotice";
constexpr const char* kQueryPath = "/settle-api-server/anon/pay/payResultQry";
constexpr const char* kSettlePath = "/settle-api-server/local/settle";
constexpr const char* kBankPagePath = "/settle-api-server/bank/page";

// Fills in the defaults on first use, so callers can index "orders" or "busy" at once.
// "nextAnswer" and "settlementLag" are not among them and exist only after their setters ran, so
// readers must test for them. The result refers into the state passed in; use it inside the
// updateState callback.
nlohmann::json& payState(nlohmann::json& all) {
    nlohmann::json& pay = all[kPayStateKey];
    if (!pay.is_object()) {
        pay = {{"orders", nlohmann::json::object()}, {"notices", nlohmann::json::array()},
               {"rejected", nlohmann::json::array()}, {"busy", false}, {"recent", nlohmann::json::object()}};
    }
    return pay;
}

// The payment host answers in a shape of its own: the code as text, the message and the data.
KVServerResponse payAnswer(const std::string& code, const std::string& message, nlohmann::json data = nullptr) {
    return KVServerResponse::json({{"code", code}, {"message", message}, {"data", std::move(data)}});
}

// Characters outside the base64 alphabet, such as line breaks, are dropped before the length is
// checked. Empty input or a length that is not a multiple of four gives nothing.
std::optional<std::string> base64Decode(const std::string& text) {
    std::string clean;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=') clean += c;
    }
    if (clean.empty() || clean.size() % 4 != 0) return std::nullopt;
    std::string out(clean.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) return std::nullopt;
    size_t padding = 0;
    for (size_t i = clean.size(); i > 0 && clean[i - 1] == '='; --i) ++padding;
    // EVP_DecodeBlock counts padding as zero bytes, so they are cut off here: "QUI=" decodes to
    // three bytes, less one for the "=", leaving "AB".
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

// The time stamp inside cipherText (SM4-ECB, PKCS#7) under the secret.
std::optional<std::string> decryptStamp(const std::string& cipherText, const std::string& secret) {
    // SM4 takes a 128-bit key, and OpenSSL reads 16 bytes from the pointer without knowing the
    // string's length.
    if (secret.size() != 16) return std::nullopt;
    const auto bytes = base64Decode(cipherText);
    if (!bytes || bytes->empty() || bytes->size() % 16 != 0) return std::nullopt;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The extra block is room that OpenSSL may need while decrypting; the string is cut to the
    // written length at the end.
    std::string plain(bytes->size() + 16, '\0');
    int written = 0, last = 0;
    // The steps are chained so that a failure stops the rest. The final step also fails when the
    // padding is wrong, which is how a wrong secret usually shows.
    bool ok = EVP_DecryptInit_ex(ctx, EVP_sm4_ecb(), nullptr, reinterpret_cast<const unsigned char*>(secret.data()),
                                 nullptr) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &written,
                                reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size())) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    plain.resize(static_cast<size_t>(written + last));
    return plain;
}

// What a passed check hands on: the parsed request body and its transaction number, already known
// to be a string.
struct Checked {
    nlohmann::json inJson;
    std::string tn;
};

// The four fields' check; nothing when any of it fails.
std::optional<Checked> check(const KVServerRequest& request, const KVBrandPayOptions& options) {
    const auto merchant = options.merchants.find(param(request, "appId"));
    if (merchant == options.merchants.end()) return std::nullopt;
    const auto stamp = decryptStamp(param(request, "cipherText"), merchant->second.appSecret);
    // The stamp must be digits alone, so that stod below reads the whole text as one number.
    if (!stamp || stamp->empty() || stamp->find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // The stamp is in milliseconds and the clock in seconds: "1700000000000" becomes 1700000000
    // and passes while the server's clock is within 300 seconds of it, either way.
    if (std::fabs(std::stod(*stamp) / 1000 - realNowSeconds()) > 300) return std::nullopt;
    // Parsing with exceptions off gives a discarded value for broken JSON, which the is_object
    // test then turns away.
    nlohmann::json inJson = nlohmann::json::parse(param(request, "inJson"), nullptr, false);
    if (!inJson.is_object() || !inJson.contains("TN") || !inJson["TN"].is_string()) return std::nullopt;
    const std::string tn = inJson["TN"].get<std::string>();
    // The signature covers the transaction number, the stamp text exactly as decrypted, and the
    // merchant's appKey, joined in that order without separators.
    if (param(request, "securityID") != md5Hex(tn + *stamp + merchant->second.appKey)) return std::nullopt;
    return Checked{std::move(inJson), tn};
}

void reject(KVLocalServer& server, const std::string& endpoint) {
    server.updateState([&](nlohmann::json& all) { payState(all)["rejected"].push_back(endpoint); });
}

// Works byte by byte, so a UTF-8 character becomes several escapes. A "/" is 0x2F: the high half
// picks "2", the low half "F", giving "%2F".
std::string percentEncode(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Each shape must stay readable by orderOfPayData, or settling will not find the order. Channel 81
// is the exception: it gives a page address, and that page settles with the number itself.
// Whatever is not 80, 70 or 81 gets the last shape, so requestPay turns away unsupported channels
// before calling this.
nlohmann::json payData(KVLocalServer& server, const std::string& channel, const std::string& tn) {
    if (channel == "80") return "up-" + tn;
    if (channel == "70") return "alipay_sdk=kv-local&tn=" + percentEncode(tn);
    if (channel == "81") {
        return {{"PageURL", server.baseURL(KVServerHost::Pay) + kBankPagePath + "?tn=" + percentEncode(tn)}};
    }
    const std::string stamp = std::to_string(static_cast<long long>(realNowSeconds()));
    return {{"appid", "wxkvlocal"},  {"partnerid", "kvpartner"}, {"prepayid", "wx-" + tn},
            {"nonceStr", md5Hex(tn + stamp).substr(0, 16)}, {"timeStamp", stamp},
            {"package", "Sign=WXPay"}, {"sign", md5Hex("wxkvlocal" + tn + stamp)}};
}

// The order a channel's pay data names.
std::string orderOfPayData(const nlohmann::json& data) {
    auto strip = [](const std::string& text, const std::string& prefix) {
        return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : std::string();
    };
    if (data.is_string()) {
        const std::string text = data.get<std::string>();
        if (auto tn = strip(text, "up-"); !tn.empty()) return tn;
        const auto at = text.find("tn=");
        if (at != std::string::npos) {
            // Everything after "tn=" is taken as the number, so payData has to keep that field
            // last.
            std::string encoded = text.substr(at + 3), decoded;
            for (size_t i = 0; i < encoded.size(); ++i) {
                if (encoded[i] == '%' && i + 2 < encoded.size()) {
                    decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    decoded += encoded[i];
                }
            }
            return decoded;
        }
        return {};
    }
    if (data.is_object()) {
        // The form the bank page sends; it holds the number as it is, without a prefix.
        if (data.contains("tn") && data["tn"].is_string()) return data["tn"].get<std::string>();
        // Both spellings of the key are accepted. The first one that holds a string decides, and
        // without the "wx-" prefix the result is empty.
        for (const char* key : {"prepayid", "prepayId"}) {
            if (data.contains(key) && data[key].is_string()) return strip(data[key].get<std::string>(), "wx-");
        }
    }
    return {};
}

// Decides in a fixed order: a preset answer, the signature, the request rate, the busy switch, the
// order's state, and last the channel. A paid order therefore answers 205 even for an unsupported
// channel.
KVServerResponse requestPay(KVLocalServer& server, const KVBrandPayOptions& options, const KVServerRequest& request) {
    std::optional<KVServerResponse> forced;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& pay = payState(all);
        if (pay.contains("nextAnswer")) {
            // Copied before the erase, which would destroy the value a reference pointed to.
            // Erasing makes the preset answer good for one request, and that request is neither
            // checked nor counted.
            const nlohmann::json next = pay["nextAnswer"];
            pay.erase("nextAnswer");
            forced = KVServerResponse::json(next["body"], next["status"].get<int>());
        }
    });
    if (forced) return *forced;

    const auto checked = check(request, options);
    if (!checked) {
        reject(server, "requestPay");
        return payAnswer("15093", "签名校验失败");
    }
    const std::string channel = checked->inJson.value("PAY_CHANNEL", "");
    std::optional<KVServerResponse> result;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& pay = payState(all);
        // The times of recent requests are kept per transaction number, so one order's requests do
        // not use up another's allowance.
        nlohmann::json& recent = pay["recent"][checked->tn];
        if (!recent.is_array()) recent = nlohmann::json::array();
        const double now = realNowSeconds();
        nlohmann::json kept = nlohmann::json::array();
        for (const auto& at : recent) {
            if (now - at.get<double>() < 1) kept.push_back(at);
        }
        kept.push_back(now);
        // Stored before the limit is tested, so refused requests count as well. With a limit of 2
        // and requests at 0.0, 0.4, 0.8 and 1.2 s, the third is refused, and so is the fourth, as
        // 0.4 and 0.8 are still inside its second.
        recent = kept;
        if (static_cast<int>(kept.size()) > options.requestsPerSecond) {
            result = KVServerResponse::text("Too Many Requests", "text/plain;charset=UTF-8", 429);
            return;
        }
        if (pay["busy"].get<bool>()) {
            result = payAnswer("15091", "系统繁忙");
            return;
        }
        // Indexing adds a null entry for an unknown number, so being an object, not merely being
        // present, is what makes an order known.
        const nlohmann::json& order = pay["orders"][checked->tn];
        if (!order.is_object()) {
            result = payAnswer("15094", "订单不存在");
        } else if (order.value("paid", false)) {
            result = payAnswer("205", "订单已支付");
        }
    });
    if (result) return *result;
    if (channel != "80" && channel != "81" && channel != "60" && channel != "70") {
        return payAnswer("15095", "不支持的支付方式");
    }
    return payAnswer("200", "成功", {{"AUTH_CODE", payData(server, channel, checked->tn)}});
}

}  // namespace

namespace KVBrandPay {

// The routes hold their own copies of the options, so changing the caller's options after
// installing has no effect.
void install(KVLocalServer& server, KVBrandPayOptions options) {
    server.route(KVServerHost::Pay, "POST", kPayPath, [&server, options](const KVServerRequest& request) {
        return requestPay(server, options, request);
    });
    server.route(KVServerHost::Pay, "POST", kNoticePath, [&server, options](const KVServerRequest& request) {
        const auto checked = check(request, options);
        if (!checked) {
            reject(server, "payResultNotice");
            return payAnswer("15093", "签名校验失败");
        }
        // A notice is recorded and nothing more; what the client reports does not make the order
        // paid.
        server.updateState([&](nlohmann::json& all) {
            payState(all)["notices"].push_back({{"TN", checked->tn},
                                                {"RESP_CODE", checked->inJson.value("RESP_CODE", "")},
                                                {"RESP_MSG", checked->inJson.value("RESP_MSG", "")}});
        });
        return payAnswer("200", "成功");
    });
    server.route(KVServerHost::Pay, "POST", kQueryPath, [&server, options](const KVServerRequest& request) {
        const auto checked = check(request, options);
        if (!checked) {
            reject(server, "payResultQry");
            return payAnswer("15093", "签名校验失败");
        }
        // The lag makes an order look unpaid for a set number of checked queries, whether or not
        // it is paid. With 2 set, the first query answers unpaid and leaves 1, the second answers
        // unpaid and removes the entry, and the third gets the real state.
        bool lagging = false;
        server.updateState([&](nlohmann::json& all) {
            nlohmann::json& pay = payState(all);
            const auto found = pay.find("settlementLag");
            if (found == pay.end() || !found->is_object() || !found->contains(checked->tn)) return;
            nlohmann::json& lag = *found;
            const int left = lag[checked->tn].get<int>();
            lagging = left > 0;
            if (left <= 1)
                lag.erase(checked->tn);
            else
                lag[checked->tn] = left - 1;
        });
        if (lagging) return payAnswer("15096", "未支付");
        // isPaid opens its own updateState, so it is called after the one above has returned, not
        // inside it.
        return isPaid(server, checked->tn) ? payAnswer("200", "已支付") : payAnswer("15096", "未支付");
    });
    // Stands for the payment itself, so it takes plain JSON with the pay data and no signature.
    server.route(KVServerHost::Pay, "POST", kSettlePath, [&server](const KVServerRequest& request) {
        const nlohmann::json body = request.json();
        const std::string tn = body.is_object() ? orderOfPayData(body.value("payData", nlohmann::json())) : "";
        bool known = false;
        server.updateState([&](nlohmann::json& all) {
            nlohmann::json& order = payState(all)["orders"][tn];
            known = !tn.empty() && order.is_object();
            // The lookup above adds a null entry when the number is unknown; the other branch
            // removes it again, so a failed settlement leaves no trace among the orders.
            if (known) order["paid"] = true;
            else payState(all)["orders"].erase(tn);
        });
        return known ? payAnswer("200", "成功") : payAnswer("15094", "订单不存在");
    });
    server.route(KVServerHost::Pay, "GET", kBankPagePath, [options](const KVServerRequest& request) {
        // Login is asked for only when a bank page user is configured.
        if (!options.bankPageUser.empty() &&
            request.header("Authorization") != "Basic " + base64(options.bankPageUser + ":" + options.bankPagePassword)) {
            auto refused = KVServerResponse::text(
                "<!doctype html><html><head><title>401</title></head><body>401</body></html>", "text/html;charset=UTF-8", 401);
            // This header is what makes a web view ask for a user name and password instead of
            // just showing the 401 page.
            refused.headers.emplace_back("WWW-Authenticate", "Basic realm=\"bank\"");
            return refused;
        }
        const std::string tn = param(request, "tn");
        // No outcome means success; another text than "success" plays a failed payment, which
        // leaves the order as it was.
        const std::string outcome = param(request, "outcome").empty() ? "success" : param(request, "outcome");
        const nlohmann::json result = outcome == "success" ? nlohmann::json{{"code", "200"}, {"message", "支付成功"}}
                                                           : nlohmann::json{{"code", "15097"}, {"message", "支付失败"}};
        // The settle route reads payData alone from this body and takes the order from its "tn".
        const nlohmann::json settle = {{"channel", "bank"}, {"payData", {{"tn", tn}}}};
        std::string page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>银行收银台</title></head><body>"
                           "<p>银行收银台</p><script>\n";
        // JSON text is also a valid JavaScript expression, so the dumped object can stand directly
        // in the script.
        page += "const result = " + result.dump() + ";\n";
        page += "const report = () => window.webkit.messageHandlers.qvpay.postMessage(result);\n";
        if (outcome == "success") {
            // Settling comes before reporting, so the app can query the order as soon as it hears
            // the result. Passing report twice sends the message even when the request fails. The
            // reported result is fixed when the page is built; the query route gives the order's
            // real state.
            page += "fetch('" + std::string(kSettlePath) + "', {method: 'POST', headers: {'Content-Type': "
                    "'application/json'}, body: JSON.stringify(" + settle.dump() + ")}).then(report, report);\n";
        } else {
            page += "report();\n";
        }
        page += "</script></body></html>";
        return KVServerResponse::text(page, "text/html;charset=UTF-8");
    });
}

// Adding a number again replaces the order and makes it unpaid.
void addOrder(KVLocalServer& server, const std::string& tn, const std::string& amount) {
    server.updateState([&](nlohmann::json& all) { payState(all)["orders"][tn] = {{"amount", amount}, {"paid", false}}; });
}

// An unknown number counts as unpaid. Using find instead of indexing keeps the question from
// adding an entry.
bool isPaid(KVLocalServer& server, const std::string& tn) {
    bool paid = false;
    server.updateState([&](nlohmann::json& all) {
        const nlohmann::json& orders = payState(all)["orders"];
        auto it = orders.find(tn);
        paid = it != orders.end() && it->is_object() && it->value("paid", false);
    });
    return paid;
}

// Needs no earlier addOrder: for an unknown number, indexing creates an order that has just the
// paid flag, and requestPay then answers 205 for it.
void markPaid(KVLocalServer& server, const std::string& tn) {
    server.updateState([&](nlohmann::json& all) { payState(all)["orders"][tn]["paid"] = true; });
}

void setBusy(KVLocalServer& server, bool busy) {
    server.updateState([&](nlohmann::json& all) { payState(all)["busy"] = busy; });
}

// Holds one answer at a time; a second call before the next pay request replaces the first.
void setNextPayAnswer(KVLocalServer& server, int status, const nlohmann::json& body) {
    server.updateState([&](nlohmann::json& all) { payState(all)["nextAnswer"] = {{"status", status}, {"body", body}}; });
}

// Counts answers, not time. Zero or less has no effect on the answers, as the next query just
// drops the entry.
void setQueriesBeforeSettled(KVLocalServer& server, const std::string& tn, int queries) {
    server.updateState([&](nlohmann::json& all) { payState(all)["settlementLag"][tn] = queries; });
}

// Gives copies in the order the notices came in; reading does not clear them.
std::vector<nlohmann::json> notices(KVLocalServer& server) {
    std::vector<nlohmann::json> result;
    server.updateState([&](nlohmann::json& all) {
        for (const auto& notice : payState(all)["notices"]) result.push_back(notice);
    });
    return result;
}

// One endpoint name per failed check, oldest first, so a repeated failure shows up repeatedly.
std::vector<std::string> rejected(KVLocalServer& server) {
    std::vector<std::string> result;
    server.updateState([&](nlohmann::json& all) {
        for (const auto& name : payState(all)["rejected"]) result.push_back(name.get<std::string>());
    });
    return result;
}

}  // namespace KVBrandPay
