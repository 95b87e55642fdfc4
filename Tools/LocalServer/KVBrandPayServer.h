// The payment host of the local brand server: the three form requests the
// cashier sends, and the channels' settlement.
//
//   POST /settle-api-server/anon/pay/requestPay      form: appId, inJson {"TN","PAY_CHANNEL"},
//                                                    securityID, cipherText
//   POST /settle-api-server/anon/pay/payResultNotice form: cipherText, appId,
//                                                    inJson {"TN","RESP_CODE","RESP_MSG"}, securityID
//   POST /settle-api-server/anon/pay/payResultQry    the same four fields in the query, no body
//
// Every request is checked as the real host checks it: the app id is the
// merchant's, cipherText is the millisecond time stamp under SM4-ECB with the
// merchant's secret (within five minutes of now), and securityID is
// md5(TN + stamp + key). A request that fails the check answers 15093.
// Answers are {"code","message","data"}:
//   requestPay: "200" with data.AUTH_CODE, the channel's pay data (80: a
//     string; 81: {"PageURL"}; 60: {"appid","partnerid","prepayid","nonceStr",
//     "timeStamp","package","sign"}; 70: an order string); "205" when the
//     order is paid already; "15091" while busy; "15094" for an unknown
//     order; "15095" for an unknown channel; HTTP 429 beyond
//     `requestsPerSecond` requests for one order within a second.
//   payResultQry: "200" when the order is paid, else "15096".
//   payResultNotice: "200"; the notice is recorded.
//   POST /settle-api-server/local/settle   {"channel","payData"}: a channel's
//     back end settling a payment (the channel stand-ins call it); "200".
//   GET  /settle-api-server/bank/page?tn=&outcome=   the bank's cashier page:
//     it settles (outcome "success", the default) and posts {"code","message"}
//     to the page's "qvpay" script handler. It asks for HTTP basic
//     authentication (401 with a "bank" realm) unless the options name no user.
// State lives under "pay" in the server's state object.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

struct KVBrandPayMerchant {
    std::string appKey;
    std::string appSecret;
};

struct KVBrandPayOptions {
    // The development merchants by app id: the app's debug and release sets
    // (its settings default to the same values).
    std::map<std::string, KVBrandPayMerchant> merchants = {
        {"TEST", {"KvDevSecret12345", "KvDevSecret12345"}},
        {"QV804IOS", {"6B764465765265C5A1B2C3D4E5F60718", "4B76446576536563"}},
    };
    int requestsPerSecond = 5;
    // The bank page asks for HTTP basic authentication with these (the
    // framework's development default); an empty user asks for none.
    std::string bankPageUser = "kvbank";
    std::string bankPagePassword = "kvbank-dev";
};

namespace KVBrandPay {

void install(KVLocalServer& server, KVBrandPayOptions options = {});

// An order the cashier may pay (amount as decimal text).
void addOrder(KVLocalServer& server, const std::string& tn, const std::string& amount);
bool isPaid(KVLocalServer& server, const std::string& tn);
void markPaid(KVLocalServer& server, const std::string& tn);
// While set, pay requests answer "15091".
void setBusy(KVLocalServer& server, bool busy);
// The next pay request gets this answer instead (one time): status and body.
void setNextPayAnswer(KVLocalServer& server, int status, const nlohmann::json& body);
// A settlement that reaches the host late: the next `queries` result queries
// for the order answer "15096" (not paid) whatever the order's state.
void setQueriesBeforeSettled(KVLocalServer& server, const std::string& tn, int queries);
// Notices received, in order: {"TN","RESP_CODE","RESP_MSG"}.
std::vector<nlohmann::json> notices(KVLocalServer& server);
// Requests whose check failed, by endpoint name ("requestPay", …).
std::vector<std::string> rejected(KVLocalServer& server);

}  // namespace KVBrandPay
