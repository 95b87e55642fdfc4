// The payment channels' apps, as tests and demo runs script them. A kit
// (AlipaySDK, UPPaymentControl, WXApi) hands the payment over; the simulator
// puts the app in the background as the channel's app comes to the front,
// and after a while answers the way that app would: it brings the app back
// to the foreground and opens the app's URL (or universal link) with the
// result. A channel whose back end settles the payment first reports it to
// `settlementURL` (the payment host's stand-in), over HTTP, before answering.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class NSURL;
class NSUserActivity;

enum class KVPayChannel { Alipay, UnionPay, WeChat };

enum class KVPayChannelOutcome {
    Success,
    Failure,
    Cancel,
    Processing,    // Alipay only: the outcome is still open
    NetworkError,  // Alipay only
    NoAnswer,      // the member comes back to the app by hand: no callback at all
};

struct KVPayChannelScript {
    KVPayChannelOutcome outcome = KVPayChannelOutcome::Success;
    // false: the channel's app is not on the device (WeChat refuses, Alipay
    // pays in its own page and answers through the kit's callback block).
    bool installed = true;
    // Seconds (KVClock) the member spends in the channel's app.
    double answerDelaySeconds = 1;
    // Where a successful payment is settled before the app is told; empty:
    // nothing is settled (the payment host never learns of it).
    std::string settlementURL;
};

struct KVPayChannelHandOff {
    KVPayChannel channel;
    nlohmann::json payData;  // what the kit was given (string or object)
    std::string returnScheme;
};

class KVPayChannelSimulator {
public:
    static KVPayChannelSimulator& shared();

    void setScript(KVPayChannel channel, KVPayChannelScript script);
    KVPayChannelScript script(KVPayChannel channel) const;
    std::vector<KVPayChannelHandOff> handOffs() const;
    // Scripts back to their defaults, the log emptied; answers still due are dropped.
    void reset();

    // For the kits: records the hand-off and schedules the answer. `url`
    // builds the app URL for an outcome (nullptr: no URL answer);
    // `activity` the universal-link activity instead, when set; `direct`
    // answers through the kit itself when the app is not installed.
    struct Answer {
        std::function<std::string(KVPayChannelOutcome)> url;
        std::function<std::string(KVPayChannelOutcome)> universalLink;
        std::function<void(KVPayChannelOutcome)> direct;
    };
    void handOff(KVPayChannelHandOff handOff, Answer answer);

private:
    KVPayChannelSimulator() = default;
    void deliver(KVPayChannelHandOff handOff, KVPayChannelScript script, Answer answer);
    mutable std::mutex mutex_;
    std::map<KVPayChannel, KVPayChannelScript> scripts_;
    std::vector<KVPayChannelHandOff> handOffs_;
    uint64_t generation_ = 0;
};
