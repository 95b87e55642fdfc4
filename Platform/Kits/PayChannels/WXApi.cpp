/*
 * Plays the WeChat kit on top of the channel simulator. Registration stores the appid and
 * universal link that later calls depend on: sending uses them to build the answer's address, and
 * the two handlers use them to recognise answers. A request is sorted by its type, checked, turned
 * into JSON and handed off; its completion reports only whether it was handed over, while the
 * result reaches the delegate later through a URL or universal link. Payment and share answers are
 * told apart by host or path.
 */
#include "Kits/PayChannels/WXApi.h"

#include <mutex>
#include <optional>

#include "Foundation/NSURL.h"
#include "Kits/PayChannels/KVPayChannelQuery.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"
#include "UIKit/NSUserActivity.h"
#include "UIKit/UIImage.h"

namespace {

// One registration for the whole process. The mutex guards every field, and callers copy out what
// they need so that the lock is not held during a hand-off or a delegate call.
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
        // Processing and NetworkError have no code of their own here and become -1, like Failure.
        default: return -1;
    }
}

int shareErrCodeFor(KVPayChannelOutcome outcome) {
    switch (outcome) {
        case KVPayChannelOutcome::Success: return WXSuccess;
        case KVPayChannelOutcome::Cancel: return WXErrCodeUserCancel;
        default: return WXErrCodeSentFail;
    }
}

int retOf(const std::string& url) {
    try {
        // A missing value reads as -1. Text that is no number, or one too large for int, makes
        // stoi throw and becomes WXErrCodeCommon.
        return std::stoi(KVPayChannelQueryValue(url, "ret").value_or("-1"));
    } catch (...) {
        return WXErrCodeCommon;
    }
}

bool answerShare(const std::string& url, WXApiDelegate* delegate) {
    // The return value tells whether the link was a share answer, not whether the share worked; it
    // is true even when there is no delegate to inform.
    if (!KVPayChannelQueryValue(url, "ret")) return false;
    auto resp = std::make_shared<SendMessageToWXResp>();
    resp->errCode = retOf(url);
    if (resp->errCode == WXErrCodeUserCancel) resp->errStr = "用户点击取消并返回";
    else if (resp->errCode != WXSuccess) resp->errStr = "发送失败";
    if (delegate) delegate->onResp(resp);
    return true;
}

// What WeChat was given, as the simulator's hand-off log keeps it; nullopt
// for a message WeChat refuses.
std::optional<nlohmann::json> messageData(const SendMessageToWXReq& req) {
    nlohmann::json data = {{"kind", "message"}, {"scene", req.scene}, {"bText", req.bText}};
    // A text message needs only its text; the media part is not looked at.
    if (req.bText) {
        if (req.text.empty()) return std::nullopt;
        data["text"] = req.text;
        return data;
    }
    if (!req.message || !req.message->mediaObject) return std::nullopt;
    // A thumbnail of exactly the limit still passes.
    if (req.message->thumbData.size() > kWXThumbDataLimit) return std::nullopt;
    data["title"] = req.message->title;
    data["description"] = req.message->description;
    // Thumbnails and images are logged by length, which keeps their bytes out of the hand-off log.
    data["thumbDataLength"] = req.message->thumbData.size();
    // The kind of media object decides which fields are needed: a page must have a URL, an image
    // must have data, and any other kind is refused.
    if (auto page = std::dynamic_pointer_cast<WXWebpageObject>(req.message->mediaObject)) {
        if (page->webpageUrl.empty()) return std::nullopt;
        data["webpageUrl"] = page->webpageUrl;
    } else if (auto image = std::dynamic_pointer_cast<WXImageObject>(req.message->mediaObject)) {
        if (image->imageData.empty()) return std::nullopt;
        data["imageDataLength"] = image->imageData.size();
    } else {
        return std::nullopt;
    }
    return data;
}

bool answerPay(const std::string& url, WXApiDelegate* delegate) {
    const auto ret = KVPayChannelQueryValue(url, "ret");
    // Without a ret member the link is not taken as a payment answer, and the caller learns that
    // from false.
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

void WXMediaMessage::setThumbImage(const std::shared_ptr<UIImage>& image) {
    // If the image cannot be encoded as JPEG, the earlier thumbnail data stays in place.
    if (auto jpeg = UIImageJPEGRepresentation(image, 1.0)) thumbData.assign(jpeg->begin(), jpeg->end());
}

// Follows the simulator's script, so WeChat counts as installed until a script says otherwise.
bool WXApi::isWXAppInstalled() { return KVPayChannelSimulator::shared().script(KVPayChannel::WeChat).installed; }

void WXApi::startLogByLevel(WXLogLevel, std::function<void(const std::string& log)> logBlock) {
    std::lock_guard lock(registration().mutex);
    registration().log = std::move(logBlock);
}

bool WXApi::registerApp(const std::string& appid, const std::string& universalLink) {
    std::lock_guard lock(registration().mutex);
    registration().appid = appid;
    registration().universalLink = universalLink;
    // Runs with the mutex held, so the block must not call back into WXApi methods that take it.
    // It has to be set through startLogByLevel before registering to see this line.
    if (registration().log) registration().log("registerApp " + appid);
    return !appid.empty();
}

std::pair<std::string, std::string> WXApi::kvRegistration() {
    std::lock_guard lock(registration().mutex);
    // Both values are read under one lock, so they come from the same registerApp call.
    return {registration().appid, registration().universalLink};
}

void WXApi::sendReq(const std::shared_ptr<BaseReq>& req, std::function<void(bool success)> completion) {
    // Copies of the registration: the lock is released before completions run, and the answer
    // builders can outlive this call.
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
    if (auto message = std::dynamic_pointer_cast<SendMessageToWXReq>(req)) {
        auto data = messageData(*message);
        const auto script = KVPayChannelSimulator::shared().script(KVPayChannel::WeChat);
        // A scripted Failure shows up here, as completion(false) and no hand-off. Cancel is handed
        // over and comes back as an answer instead.
        if (!data || appid.empty() || !script.installed || script.outcome == KVPayChannelOutcome::Failure) {
            if (completion) completion(false);
            return;
        }
        KVPayChannelSimulator::Answer answer;
        // Exactly one address form is set: the universal link when one was registered, otherwise
        // the appid used as a URL scheme.
        if (!universalLink.empty()) {
            answer.universalLink = [universalLink, appid](KVPayChannelOutcome outcome) {
                return universalLink + appid + "/sendmessage/?ret=" + std::to_string(shareErrCodeFor(outcome));
            };
        } else {
            answer.url = [appid](KVPayChannelOutcome outcome) {
                return appid + "://sendmessage/?ret=" + std::to_string(shareErrCodeFor(outcome));
            };
        }
        KVPayChannelSimulator::shared().handOff({KVPayChannel::WeChat, std::move(*data), appid}, std::move(answer));
        if (completion) completion(true);
        return;
    }
    auto pay = std::dynamic_pointer_cast<PayReq>(req);
    // A null request or an unsupported type fails all three casts and is refused here.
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
    if (!url) return false;
    if (url->host() == "pay") return answerPay(url->absoluteString(), delegate);
    if (url->host() == "sendmessage") {
        std::string appid;
        {
            std::lock_guard lock(registration().mutex);
            appid = registration().appid;
        }
        // Only answers addressed to this app's registration.
        if (appid.empty() || url->scheme() != appid) return false;
        return answerShare(url->absoluteString(), delegate);
    }
    return false;
}

bool WXApi::handleOpenUniversalLink(const std::shared_ptr<NSUserActivity>& userActivity, WXApiDelegate* delegate) {
    if (!userActivity) return false;
    std::string universalLink;
    {
        std::lock_guard lock(registration().mutex);
        universalLink = registration().universalLink;
    }
    const std::string& link = userActivity->webpageURL;
    // rfind from position 0 is a prefix test. The empty check comes first because an empty prefix
    // would match every link.
    if (universalLink.empty() || link.rfind(universalLink, 0) != 0) return false;
    // Here the kind of answer sits in the path, after the appid, matching the links sendReq
    // builds.
    if (link.find("/pay/") != std::string::npos) return answerPay(link, delegate);
    if (link.find("/sendmessage/") != std::string::npos) return answerShare(link, delegate);
    return false;
}
