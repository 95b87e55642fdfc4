// The cashier's three form requests to the payment host, and their answers.
#include <openssl/evp.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLSession.h"
#include "qvpaySdk/QVPaySettings.h"
#include "qvpaySdk/UnionPayViewController.h"
#include "qvpaySdk/UnionPayViewControllerState.h"
#include "qvpaySdk/XQAlgorithmSM4.h"

using qvpay_cashier::state;

namespace qvpay_cashier {

std::string escapeFormValue(const std::string& text) {
    static const std::string kReserved = "#=%<>[\\]^`{|}\"+&";
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // The form's own separators ("&", "=") and the characters a URL
        // cannot carry are encoded, so no value can add or split a pair.
        if (c >= 0x80 || c < 0x20 || c == 0x7F || kReserved.find(ch) != std::string::npos) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace qvpay_cashier

namespace {

using qvpay_cashier::escapeFormValue;

std::string timeStamp() {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, static_cast<uint64_t>(qvpay_cashier::now() * 1000));
    return text;
}

// inJson: string members in the given order, no spaces; quotes and
// backslashes in values are escaped as JSON, so a value cannot add members.
std::string inJson(std::initializer_list<std::pair<const char*, std::string>> members) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, value] : members) object[name] = value;
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool isSuccessStatus(long status) { return status >= 200 && status < 300; }

long statusOf(const std::shared_ptr<NSURLResponse>& response) {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    return http ? http->statusCode() : 0;
}

// The host's answer, read with the bounded reader: the value is copied and
// walked afterwards (its data goes on to the channel), which recurses once
// per level, so an answer nested past the reader's limit is no answer.
nlohmann::json readAnswer(const std::optional<NSData>& body) {
    if (!body) return nlohmann::json(nlohmann::json::value_t::discarded);
    return KVJSONParse(*body);
}

std::optional<std::string> answerCode(const nlohmann::json& answer) {
    if (!answer.is_object()) return std::nullopt;
    auto code = answer.find("code");
    if (code == answer.end() || !code->is_string()) return std::nullopt;
    return code->get<std::string>();
}

std::optional<std::string> answerCode(const std::optional<NSData>& body) { return answerCode(readAnswer(body)); }

NSMutableURLRequest postRequest(const std::string& url, const std::optional<std::string>& body) {
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
    request.setHTTPMethod("POST");
    if (body) {
        request.setHTTPBody(NSData(body->begin(), body->end()));
        request.setValue(std::string("application/x-www-form-urlencoded"), "Content-Type");
    }
    return request;
}

}  // namespace

std::optional<std::string> UnionPayViewController::md5String(const std::optional<std::string>& text) const {
    if (!text) return std::nullopt;
    const std::string input = *text + appKey_;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_md5(), nullptr) != 1) return std::nullopt;
    static const char* kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

void UnionPayViewController::reqPay(const std::string& tn, const std::string& payType) {
    const std::string stamp = timeStamp();
    const auto cipher = XQAlgorithmSM4::ecbSM4WithKey(appSecret_)->encryption(stamp);
    const std::string form = "appId=" + escapeFormValue(appId_) +
                             "&inJson=" + escapeFormValue(inJson({{"TN", tn}, {"PAY_CHANNEL", payType}})) +
                             "&securityID=" + md5String(tn + stamp).value_or("") +
                             "&cipherText=" + escapeFormValue(cipher.value_or(""));
    NSLog("qvpay: pay request to %s", payUrl.c_str());
    auto request = postRequest(payUrl, form);
    std::weak_ptr<UnionPayViewController> weak = wself_;
    dispatch_async(dispatch_get_global_queue(0), [request, weak, payType] {
        auto task = QVPaySession()->dataTaskWithRequest(
            request, [weak, payType](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response,
                                     const NSErrorPtr& error) {
                const long status = statusOf(response);
                const bool transportError = error != nullptr;
                // The answer is handled on the main thread: the cashier's
                // screen and state are the main thread's, and a busy
                // back-off waits there on a timer, not on the network thread.
                dispatch_async(dispatch_get_main_queue(), [weak, status, data, transportError, payType] {
                    if (auto cashier = weak.lock()) cashier->handlePayAnswer(status, data, transportError, payType);
                });
            });
        task->resume();
    });
}

namespace {

bool isNonEmptyText(const nlohmann::json& value) {
    return (value.is_string() && !value.get_ref<const std::string&>().empty()) || value.is_number();
}

// Whether a pay answer's data carries what the channel needs to start: the
// order string of the UnionPay and Alipay channels, the signed request of
// WeChat, the bank page's address. A null, empty or missing value hands the
// channel nothing it could pay with.
bool hasChannelPayData(const std::string& payType, const nlohmann::json& data) {
    if (!data.is_object()) return false;
    const auto it = data.find("AUTH_CODE");
    if (it == data.end()) return false;
    const nlohmann::json& code = *it;
    if (payType == "80" || payType == "70") return code.is_string() && !code.get_ref<const std::string&>().empty();
    if (payType == "81") return code.is_object() && code.contains("PageURL") && isNonEmptyText(code["PageURL"]);
    if (payType == "60") {
        if (!code.is_object()) return false;
        for (const char* member : {"appid", "partnerid", "prepayid", "nonceStr", "timeStamp", "package", "sign"})
            if (!code.contains(member) || !isNonEmptyText(code[member])) return false;
        return true;
    }
    return false;
}

}  // namespace

void UnionPayViewController::handlePayAnswer(long status, const std::optional<NSData>& body, bool transportError,
                                             const std::string& payType) {
    auto busyToast = [this] {
        std::optional<std::string> text;
        {
            std::lock_guard lock(state().mutex);
            text = state().msg429;
        }
        showToast(text);
    };
    if (!transportError && status == 429) {
        // Too many requests: keep the overlay 1 to 3 seconds more, then say so.
        static thread_local std::mt19937 random{std::random_device{}()};
        const int seconds = static_cast<int>(random() % 3) + 1;
        std::weak_ptr<UnionPayViewController> weak = self();
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, seconds * NSEC_PER_SEC), dispatch_get_main_queue(),
                       [weak, busyToast] {
                           if (auto cashier = weak.lock()) {
                               cashier->stopLoading();
                               busyToast();
                           }
                       });
        return;
    }
    stopLoading();
    if (transportError) {
        // No answer at all: nothing is known about the payment.
        NSLog("qvpay: pay request failed");
        busyToast();
        return;
    }
    // Any other status is read by its body's code: an error page that is no
    // answer of the host's fails the payment like any unknown answer.
    const auto answer = readAnswer(body);
    const auto code = answerCode(answer);
    NSLog("qvpay: pay answer %s (status %ld)", code.value_or("(not JSON)").c_str(), status);
    if (code == "200") {
        const auto data = answer.find("data");
        static const nlohmann::json kNoData;
        const nlohmann::json& payData = data != answer.end() ? *data : kNoData;
        // A channel handed nothing to pay with never calls back: the
        // payment fails now, as for any other bad answer.
        if (!hasChannelPayData(payType, payData)) {
            NSLog("qvpay: pay answer without the channel's pay data (channel %s)", payType.c_str());
            back(CashierResultCode::Failed);
            return;
        }
        state().requestPayFlag = true;
        handOff(payType, payData);
    } else if (code == "205") {
        back(CashierResultCode::Paid);
    } else if (code == "15091") {
        busyToast();
    } else {
        back(CashierResultCode::Failed);
    }
}

void UnionPayViewController::payResultNotice(const std::string& respCode, const std::string& respMsg) {
    const std::string stamp = timeStamp();
    const auto cipher = XQAlgorithmSM4::ecbSM4WithKey(appSecret_)->encryption(stamp);
    const std::string form =
        "cipherText=" + escapeFormValue(cipher.value_or("")) + "&appId=" + escapeFormValue(appId_) +
        "&inJson=" + escapeFormValue(inJson({{"TN", orderTn_}, {"RESP_CODE", respCode}, {"RESP_MSG", respMsg}})) +
        "&securityID=" + md5String(orderTn_ + stamp).value_or("");
    auto request = postRequest(noticeUrl, form);
    dispatch_async(dispatch_get_global_queue(0), [request] {
        auto task = QVPaySession()->dataTaskWithRequest(
            request, [](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response,
                        const NSErrorPtr& error) {
                if (error) NSLog("qvpay: notice failed");
                else NSLog("qvpay: notice answered %s", answerCode(data).value_or("(not JSON)").c_str());
            });
        task->resume();
    });
}

namespace {

// Seconds between the queries that confirm a channel's "paid": the channel's
// back end settles with the payment host on its own time, so the host may
// not know of the payment yet when the channel's app hands the member back.
// Five queries over ten seconds, then the outcome is reported as open.
constexpr double kConfirmRetryDelays[] = {1, 2, 3, 4};
constexpr int kConfirmRetries = static_cast<int>(std::size(kConfirmRetryDelays));

}  // namespace

void UnionPayViewController::queryPayResult() {
    startLoading();
    sendQuery(false, 0);
}

void UnionPayViewController::sendQuery(bool confirmsChannel, int attempt) {
    const std::string stamp = timeStamp();
    const auto cipher = XQAlgorithmSM4::ecbSM4WithKey(appSecret_)->encryption(stamp);
    const std::string url = queryUrl + "?cipherText=" + escapeFormValue(cipher.value_or("")) +
                            "&appId=" + escapeFormValue(appId_) +
                            "&inJson=" + escapeFormValue(inJson({{"TN", orderTn_}})) +
                            "&securityID=" + md5String(orderTn_ + stamp).value_or("");
    auto request = postRequest(url, std::nullopt);
    std::weak_ptr<UnionPayViewController> weak = wself_;
    auto task = QVPaySession()->dataTaskWithRequest(
        request,
        [weak, confirmsChannel, attempt](const std::optional<NSData>& data,
                                         const std::shared_ptr<NSURLResponse>& response, const NSErrorPtr& error) {
            // Paid only on the host's own 2xx answer saying so.
            const bool paid = !error && isSuccessStatus(statusOf(response)) && answerCode(data) == "200";
            NSLog("qvpay: query answered %s", paid ? "paid" : "not paid");
            dispatch_async(dispatch_get_main_queue(), [weak, paid, confirmsChannel, attempt] {
                auto cashier = weak.lock();
                if (!cashier) return;
                // The foreground query's "not yet" says nothing. A channel's
                // "paid" the host does not know of yet is asked again, unless
                // the order was reported meanwhile; still unknown after the
                // last query, the outcome is open.
                if (!paid && confirmsChannel && attempt < kConfirmRetries && !cashier->hasReported()) {
                    std::weak_ptr<UnionPayViewController> again = cashier;
                    dispatch_after(dispatch_time(DISPATCH_TIME_NOW,
                                                 static_cast<int64_t>(kConfirmRetryDelays[attempt] * NSEC_PER_SEC)),
                                   dispatch_get_main_queue(), [again, attempt] {
                                       auto c = again.lock();
                                       if (!c) return;
                                       if (c->hasReported())
                                           c->stopLoading();
                                       else
                                           c->sendQuery(true, attempt + 1);
                                   });
                    return;
                }
                cashier->stopLoading();
                if (paid)
                    cashier->back(CashierResultCode::Paid);
                else if (confirmsChannel)
                    cashier->back(CashierResultCode::Unknown);
            });
        });
    task->resume();
}

void UnionPayViewController::confirmPaidWithHost() {
    // One overlay for the whole confirmation, however many queries it takes.
    startLoading();
    sendQuery(true, 0);
}
