// The Alipay kit's calls the cashier relies on, over the channel simulator.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class NSURL;

// The kit's result: a dictionary whose "resultStatus" is a string.
using CompletionBlock = std::function<void(const nlohmann::json& resultDic)>;

class AlipaySDK {
public:
    static AlipaySDK& defaultService();

    // Hands the order string to the Alipay app, which answers through the
    // app URL "<scheme>://safepay/?resultStatus=…". Without the app the kit
    // pays in its own page and answers through `completion` instead.
    void payOrder(const std::string& orderString, const std::string& fromScheme, CompletionBlock completion);

    // Reads a "safepay" callback URL; `completion` gets its result
    // dictionary. A URL that is no such callback gets nothing.
    void processOrderWithPaymentResult(const std::shared_ptr<NSURL>& resultUrl, CompletionBlock completion);
    void processAuth_V2Result(const std::shared_ptr<NSURL>& resultUrl, CompletionBlock completion);
};
