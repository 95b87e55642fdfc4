// The WeChat kit's calls the app relies on, over the channel simulator:
// registration with a universal link, pay requests, mini-program launches,
// messages shared to a chat or to moments, and the callbacks that come back
// as URLs or universal-link activities. The simulator's WeChat script steers
// it: installed or not, and the outcome (success, cancel, failure).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class NSURL;
class NSUserActivity;

class BaseReq {
public:
    virtual ~BaseReq() = default;
};

class PayReq : public BaseReq {
public:
    std::string partnerId;
    std::string prepayId;
    std::string nonceStr;
    uint32_t timeStamp = 0;
    std::string package;
    std::string sign;
};

class BaseResp {
public:
    virtual ~BaseResp() = default;
    int errCode = 0;
    std::string errStr;
};

// Opens a mini program inside WeChat: `userName` is its account id, `path` the
// page inside it, `miniProgramType` 0 for the released version.
class WXLaunchMiniProgramReq : public BaseReq {
public:
    static std::shared_ptr<WXLaunchMiniProgramReq> object() { return std::make_shared<WXLaunchMiniProgramReq>(); }
    std::string userName;
    std::string path;
    int miniProgramType = 0;
};

// The answer to a pay request: errCode 0 paid, -1 failed, -2 cancelled.
class PayResp : public BaseResp {
public:
    std::string returnKey;
};

// What a message shows in WeChat besides its title: a web page or a picture.
class WXMediaObject {
public:
    virtual ~WXMediaObject() = default;
};

class WXWebpageObject : public WXMediaObject {
public:
    static std::shared_ptr<WXWebpageObject> object() { return std::make_shared<WXWebpageObject>(); }
    std::string webpageUrl;
};

class WXImageObject : public WXMediaObject {
public:
    static std::shared_ptr<WXImageObject> object() { return std::make_shared<WXImageObject>(); }
    std::vector<uint8_t> imageData;
};

class UIImage;

class WXMediaMessage {
public:
    static std::shared_ptr<WXMediaMessage> message() { return std::make_shared<WXMediaMessage>(); }
    std::string title;
    std::string description;
    // JPEG bytes of the preview WeChat shows; it refuses more than kWXThumbDataLimit.
    std::vector<uint8_t> thumbData;
    std::shared_ptr<WXMediaObject> mediaObject;
    // thumbData becomes the image as JPEG (quality 1); nothing for no image.
    void setThumbImage(const std::shared_ptr<UIImage>& image);
};

inline constexpr size_t kWXThumbDataLimit = 64 * 1024;

enum WXScene { WXSceneSession = 0, WXSceneTimeline = 1 };

// Answer codes of WeChat's responses.
enum WXErrCode { WXSuccess = 0, WXErrCodeCommon = -1, WXErrCodeUserCancel = -2, WXErrCodeSentFail = -3 };

// A message for a chat (scene 0) or moments (scene 1): text alone when bText,
// else the media message.
class SendMessageToWXReq : public BaseReq {
public:
    static std::shared_ptr<SendMessageToWXReq> object() { return std::make_shared<SendMessageToWXReq>(); }
    bool bText = false;
    std::string text;
    std::shared_ptr<WXMediaMessage> message;
    int scene = WXSceneSession;
};

// The answer to a shared message: errCode 0 sent, -2 the member cancelled in
// WeChat, -3 WeChat could not send it.
class SendMessageToWXResp : public BaseResp {};

class WXApiDelegate {
public:
    virtual ~WXApiDelegate() = default;
    virtual void onReq(const std::shared_ptr<BaseReq>& req) {}
    virtual void onResp(const std::shared_ptr<BaseResp>& resp) {}
};

enum class WXLogLevel { Normal = 0, Detail = 1 };

class WXApi {
public:
    static bool isWXAppInstalled();
    static void startLogByLevel(WXLogLevel level, std::function<void(const std::string& log)> logBlock);
    // Remembers the app id and universal link the answers come back to.
    static bool registerApp(const std::string& appid, const std::string& universalLink);
    // Tests: what was registered last (app id, universal link).
    static std::pair<std::string, std::string> kvRegistration();
    // Pay requests, mini-program launches and shared messages. The completion
    // (called before sendReq returns) says whether the request was handed to
    // WeChat: not when the kit is unregistered, WeChat is not installed, (a
    // launch) no mini program is named, or (a message) it is empty, its
    // preview is over kWXThumbDataLimit or the script's outcome is Failure.
    static void sendReq(const std::shared_ptr<BaseReq>& req, std::function<void(bool success)> completion);

    // Callbacks: "<appid>://pay/?ret=…" and "<appid>://sendmessage/?ret=…"
    // URLs, or universal links "<universal link><appid>/pay/?ret=…" (and
    // "/sendmessage/"). Answer whether it was the kit's; the delegate gets a
    // PayResp or a SendMessageToWXResp.
    static bool handleOpenURL(const std::shared_ptr<NSURL>& url, WXApiDelegate* delegate);
    static bool handleOpenUniversalLink(const std::shared_ptr<NSUserActivity>& userActivity, WXApiDelegate* delegate);
};
