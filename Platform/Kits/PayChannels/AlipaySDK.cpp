/*
 * Plays the Alipay kit on top of the channel simulator. A payment is handed over with two ways to
 * answer, a callback URL and a direct block, and the simulator picks one when the answer is due.
 * The app passes a callback URL back in here, where its status is unpacked into the same
 * dictionary shape the direct block delivers.
 */
#include "Kits/PayChannels/AlipaySDK.h"

#include "Foundation/NSURL.h"
#include "Kits/PayChannels/KVPayChannelQuery.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"

namespace {

const char* resultStatus(KVPayChannelOutcome outcome) {
    switch (outcome) {
        case KVPayChannelOutcome::Success: return "9000";
        case KVPayChannelOutcome::Failure: return "4000";
        case KVPayChannelOutcome::Cancel: return "6001";
        case KVPayChannelOutcome::Processing: return "8000";
        case KVPayChannelOutcome::NetworkError: return "6002";
        // NoAnswer has no status: the direct block skips it, and the simulator returns before
        // building a URL for it.
        case KVPayChannelOutcome::NoAnswer: return "";
    }
    return "";
}

}  // namespace

AlipaySDK& AlipaySDK::defaultService() {
    static auto* service = new AlipaySDK;
    return *service;
}

void AlipaySDK::payOrder(const std::string& orderString, const std::string& fromScheme, CompletionBlock completion) {
    KVPayChannelSimulator::Answer answer;
    answer.url = [fromScheme](KVPayChannelOutcome outcome) {
        return fromScheme + "://safepay/?resultStatus=" + resultStatus(outcome);
    };
    answer.direct = [completion](KVPayChannelOutcome outcome) {
        if (completion && outcome != KVPayChannelOutcome::NoAnswer) {
            completion(nlohmann::json{{"resultStatus", resultStatus(outcome)}, {"memo", ""}});
        }
    };
    KVPayChannelSimulator::shared().handOff({KVPayChannel::Alipay, orderString, fromScheme}, std::move(answer));
}

void AlipaySDK::processOrderWithPaymentResult(const std::shared_ptr<NSURL>& resultUrl, CompletionBlock completion) {
    if (!resultUrl || resultUrl->host() != "safepay" || !completion) return;
    // A safepay URL without a resultStatus member leaves the completion uncalled; one with an
    // empty value passes on "".
    if (auto status = KVPayChannelQueryValue(resultUrl->absoluteString(), "resultStatus")) {
        completion(nlohmann::json{{"resultStatus", *status}, {"memo", ""}});
    }
}

void AlipaySDK::processAuth_V2Result(const std::shared_ptr<NSURL>& resultUrl, CompletionBlock completion) {
    // The stand-in has no authorisation flow; payment callbacks carry no auth result.
}
