/*
 * Plays the UnionPay control on top of the channel simulator. Starting a payment hands over the
 * pay string with a URL builder as its sole way to answer; the resulting callback URL is later
 * read back here into a code and an empty data object.
 */
#include "Kits/PayChannels/UPPaymentControl.h"

#include "Foundation/NSURL.h"
#include "Kits/PayChannels/KVPayChannelQuery.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"

UPPaymentControl& UPPaymentControl::defaultControl() {
    static auto* control = new UPPaymentControl;
    return *control;
}

bool UPPaymentControl::startPay(const std::string& tn, const std::string& schemeStr, const std::string& mode,
                                const std::shared_ptr<UIViewController>& viewController) {
    // Refused before any hand-off, so false means no answer will follow.
    if (tn.empty() || schemeStr.empty()) return false;
    KVPayChannelSimulator::Answer answer;
    answer.url = [schemeStr](KVPayChannelOutcome outcome) {
        // Whatever is neither Success nor Cancel, such as Processing, is reported as "fail".
        const char* code = outcome == KVPayChannelOutcome::Success  ? "success"
                           : outcome == KVPayChannelOutcome::Cancel ? "cancel"
                                                                    : "fail";
        return schemeStr + "://uppayresult?code=" + code;
    };
    KVPayChannelSimulator::shared().handOff({KVPayChannel::UnionPay, tn, schemeStr}, std::move(answer));
    return true;
}

void UPPaymentControl::handlePaymentResult(const std::shared_ptr<NSURL>& url, UPPaymentResultBlock completionBlock) {
    if (!url || !completionBlock || url->absoluteString().find("uppayresult") == std::string::npos) return;
    // A callback with no code member counts as "fail", so the block still runs.
    completionBlock(KVPayChannelQueryValue(url->absoluteString(), "code").value_or("fail"), nlohmann::json::object());
}
