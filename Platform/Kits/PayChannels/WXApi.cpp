#include "Kits/PayChannels/WXApi.h"

#include <mutex>

#include "Foundation/NSURL.h"
#include "Kits/PayChannels/KVPayChannelQuery.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"
#include "UIKit/NSUserActivity.h"

namespace {

struct Registration {
    std::mutex mutex;
    std::string appid;
    std::string universalLink;
    std::function<void(const std::string&)> log;
};

Registration& registration() {
    static auto* r = new Registration;
    return *r;
}

int errCodeFor(KVPayChannelOutcome outcome) {
    switch (outcome) {
        case KVPayChannelOutcome::Success: return 0;
        case KVPayChannelOutcome::Cancel: return -2;
        default: return -1;
    }
}

bool answerPay(const std::string& url, WXApiDelegate* delegate) {
    const auto ret = KVPayChannelQueryValue(url, "ret");
    if (!ret) return false;
    auto resp = std::make_shared<PayResp>();
    try {
        resp->errCode = std::stoi(*ret);
    } catch (...) {
        resp->errCode = -1;
    }
    resp->returnKey = KVPayChannelQueryValue(url, "returnKey").value_or("");
    if (delegate) delegate->onResp(resp);
    return true;
}

}  // namespace

bool WXApi::isWXAppInstalled() { return KVPayChannelSimulator::shared().script(KVPayChannel::WeChat).installed; }

void WXApi::startLogByLevel(WXLogLevel, std::function<void(const std::string& log)> logBlock) {
    std::lock_guard lock(registration().mutex);
    registration().log = std::move(logBlock);
}

bool WXApi::registerApp(const std::string& appid, const std::string& universalLink) {
    std::lock_guard lock(registration().mutex);
    registration().appid = appid;
    registration().universalLink = universalLink;
    if (registration().log) registration().log("registerApp " + appid);
    return !appid.empty();
}

void WXApi::sendReq(const std::shared_ptr<BaseReq>& req, std::function<void(bool success)> completion) {
    std::string appid, universalLink;
    {
        std::lock_guard lock(registration().mutex);
        appid = registration().appid;
        universalLink = registration().universalLink;
    }
    if (auto launch = std::dynamic_pointer_cast<WXLaunchMiniProgramReq>(req)) {
        if (launch->userName.empty() || appid.empty() || !isWXAppInstalled()) {
            if (completion) completion(false);
            return;
        }
        // WeChat comes to the front with the mini program; the member comes
        // back to the app by hand after the script's delay, with no answer URL.
        nlohmann::json launchData = {{"userName", launch->userName},
                                     {"path", launch->path},
                                     {"miniProgramType", launch->miniProgramType}};
        KVPayChannelSimulator::shared().handOff({KVPayChannel::WeChat, std::move(launchData), appid}, {});
        if (completion) completion(true);
        return;
    }
    auto pay = std::dynamic_pointer_cast<PayReq>(req);
    if (!pay || appid.empty() || !isWXAppInstalled()) {
        if (completion) completion(false);
        return;
    }
    KVPayChannelSimulator::Answer answer;
    if (!universalLink.empty()) {
        answer.universalLink = [universalLink, appid, prepay = pay->prepayId](KVPayChannelOutcome outcome) {
            return universalLink + appid + "/pay/?ret=" + std::to_string(errCodeFor(outcome)) + "&returnKey=" + prepay;
        };
    } else {
        answer.url = [appid, prepay = pay->prepayId](KVPayChannelOutcome outcome) {
            return appid + "://pay/?ret=" + std::to_string(errCodeFor(outcome)) + "&returnKey=" + prepay;
        };
    }
    nlohmann::json payData = {{"partnerId", pay->partnerId}, {"prepayId", pay->prepayId}, {"nonceStr", pay->nonceStr},
                              {"timeStamp", pay->timeStamp},  {"package", pay->package},   {"sign", pay->sign}};
    KVPayChannelSimulator::shared().handOff({KVPayChannel::WeChat, std::move(payData), appid}, std::move(answer));
    if (completion) completion(true);
}

bool WXApi::handleOpenURL(const std::shared_ptr<NSURL>& url, WXApiDelegate* delegate) {
    if (!url || url->host() != "pay") return false;
    return answerPay(url->absoluteString(), delegate);
}

bool WXApi::handleOpenUniversalLink(const std::shared_ptr<NSUserActivity>& userActivity, WXApiDelegate* delegate) {
    if (!userActivity) return false;
    std::string universalLink;
    {
        std::lock_guard lock(registration().mutex);
        universalLink = registration().universalLink;
    }
    const std::string& link = userActivity->webpageURL;
    if (universalLink.empty() || link.rfind(universalLink, 0) != 0) return false;
    if (link.find("/pay/") == std::string::npos) return false;
    return answerPay(link, delegate);
}
