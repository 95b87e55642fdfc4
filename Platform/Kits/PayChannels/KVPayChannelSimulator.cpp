/*
 * Simulates a payment app taking over and answering later. A hand-off is logged, the app may go to
 * the background, and a delayed block on the main queue optionally posts a settlement before
 * delivering the answer. Delivery uses the direct block, a universal link or a URL, depending on
 * the script and on what the kit supplied. Scripts, the log and a generation number share one
 * mutex, and the generation lets a reset cancel answers that are still waiting.
 */
#include "Kits/PayChannels/KVPayChannelSimulator.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLSession.h"
#include "UIKit/NSUserActivity.h"
#include "UIKit/UIApplication.h"

namespace {

const char* channelName(KVPayChannel channel) {
    switch (channel) {
        case KVPayChannel::Alipay: return "alipay";
        case KVPayChannel::UnionPay: return "unionpay";
        case KVPayChannel::WeChat: return "wechat";
    }
    return "unknown";
}

}  // namespace

KVPayChannelSimulator& KVPayChannelSimulator::shared() {
    // Never destroyed, so delayed blocks that captured `this` cannot outlive it.
    static auto* simulator = new KVPayChannelSimulator;
    return *simulator;
}

void KVPayChannelSimulator::setScript(KVPayChannel channel, KVPayChannelScript script) {
    std::lock_guard lock(mutex_);
    scripts_[channel] = std::move(script);
}

KVPayChannelScript KVPayChannelSimulator::script(KVPayChannel channel) const {
    std::lock_guard lock(mutex_);
    auto it = scripts_.find(channel);
    // A channel without a script gets the defaults: installed, Success after one second, nothing
    // settled.
    return it == scripts_.end() ? KVPayChannelScript{} : it->second;
}

std::vector<KVPayChannelHandOff> KVPayChannelSimulator::handOffs() const {
    std::lock_guard lock(mutex_);
    return handOffs_;
}

void KVPayChannelSimulator::reset() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
    handOffs_.clear();
    // Blocks already queued cannot be withdrawn, so they compare this number when they run and
    // drop out if it has moved on.
    ++generation_;
}

void KVPayChannelSimulator::handOff(KVPayChannelHandOff handOff, Answer answer) {
    // Read before the lock below, since script() takes the same non-recursive mutex. This copy
    // also serves the delayed answer, so a later setScript affects only later hand-offs.
    const KVPayChannelScript current = script(handOff.channel);
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        handOffs_.push_back(handOff);
        generation = generation_;
    }
    // Without a direct block the app goes to the background even when the channel's app is not
    // installed.
    const bool leavesApp = current.installed || !answer.direct;
    if (leavesApp) {
        if (auto app = UIApplication::sharedApplication()) app->enterBackground();
    }
    // Seconds to nanoseconds: 0.5 becomes 500000000.
    const auto delay = static_cast<int64_t>(current.answerDelaySeconds * NSEC_PER_SEC);
    // The lambda is mutable so that the final deliver can move the captured hand-off and answer
    // out.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, delay), dispatch_get_main_queue(),
                   [this, generation, handOff = std::move(handOff), current, answer = std::move(answer)]() mutable {
                       {
                           std::lock_guard lock(mutex_);
                           // A hand-off made under generation 0 is dropped once reset() has raised
                           // it to 1.
                           if (generation != generation_) return;  // reset since
                       }
                       if (current.outcome == KVPayChannelOutcome::Success && !current.settlementURL.empty()) {
                           // The channel's back end settles with the payment host before the app hears of it.
                           auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(current.settlementURL));
                           request.setHTTPMethod("POST");
                           const std::string body =
                               nlohmann::json{{"channel", channelName(handOff.channel)}, {"payData", handOff.payData}}.dump();
                           request.setHTTPBody(NSData(body.begin(), body.end()));
                           request.setValue(std::string("application/json"), "Content-Type");
                           auto task = NSURLSession::sharedSession()->dataTaskWithRequest(
                               request, [this, handOff, current, answer](const std::optional<NSData>&,
                                                                        const std::shared_ptr<NSURLResponse>&,
                                                                        const NSErrorPtr& error) {
                                   if (error) NSLog("pay channel %s: settlement failed", channelName(handOff.channel));
                                   // Hops back to the main queue because delivery drives the
                                   // UIApplication. A failed settlement is only logged; the app
                                   // still receives the scripted Success.
                                   dispatch_async(dispatch_get_main_queue(),
                                                  [this, handOff, current, answer] { deliver(handOff, current, answer); });
                               });
                           task->resume();
                           return;
                       }
                       deliver(std::move(handOff), current, std::move(answer));
                   });
}

void KVPayChannelSimulator::deliver(KVPayChannelHandOff handOff, KVPayChannelScript script, Answer answer) {
    // The exact opposite of leavesApp in handOff: an app that was not sent to the background is
    // not brought forward either.
    if (!script.installed && answer.direct) {
        answer.direct(script.outcome);
        return;
    }
    auto app = UIApplication::sharedApplication();
    if (app) app->enterForeground();
    // Checked after the return to the foreground, so with NoAnswer the member is back in the app
    // but no callback is opened.
    if (script.outcome == KVPayChannelOutcome::NoAnswer || !app) return;
    if (answer.universalLink) {
        const std::string link = answer.universalLink(script.outcome);
        // An empty link falls through to the plain URL, if the kit gave one.
        if (!link.empty()) {
            auto activity = std::make_shared<NSUserActivity>("NSUserActivityTypeBrowsingWeb");
            activity->webpageURL = link;
            app->continueUserActivity(activity);
            return;
        }
    }
    if (answer.url) {
        if (auto url = NSURL::URLWithString(answer.url(script.outcome))) app->openURL(url);
    }
}
