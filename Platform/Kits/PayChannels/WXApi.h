// The WeChat kit's calls the cashier relies on, over the channel simulator:
// registration with a universal link, pay requests, and the callbacks that
// come back as URLs or universal-link activities.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// Any other answer (sharing, for one), which a pay flow ignores.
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
    // Pay requests and mini-program launches. The completion says whether the
    // request was handed to WeChat: not when the kit is unregistered, WeChat is
    // not installed, or (a launch) no mini program is named.
    static void sendReq(const std::shared_ptr<BaseReq>& req, std::function<void(bool success)> completion);

    // Callbacks: "<appid>://pay/?ret=…" URLs, or universal links
    // "<universal link><appid>/pay/?ret=…". Answer whether it was the kit's.
    static bool handleOpenURL(const std::shared_ptr<NSURL>& url, WXApiDelegate* delegate);
    static bool handleOpenUniversalLink(const std::shared_ptr<NSUserActivity>& userActivity, WXApiDelegate* delegate);
};
