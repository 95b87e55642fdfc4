// The cashier's result text: {"code":"…","message":"…"}, code first, no spaces.
#pragma once

#include <optional>
#include <string>

#include "qvpaySdk/QVPayExport.h"

struct QVPAY_EXPORT CashierResult {
    std::string code;
    std::string message;

    std::string text() const;
    // The pair of a result text; nothing for text that is not one.
    static std::optional<CashierResult> parse(const std::string& text);
};

namespace CashierResultCode {
inline const CashierResult Paid{"200", "支付成功"};
inline const CashierResult LeftCashier{"15010", "用户在收银台返回，取消支付"};
inline const CashierResult Cancelled{"15020", "取消支付"};
inline const CashierResult Failed{"15097", "支付失败"};
inline const CashierResult NoAppId{"15097", "支付失败（appId）"};
// A merchant secret that cannot key the request cipher (not 16 characters).
inline const CashierResult BadAppSecret{"15097", "支付失败（appSecret）"};
inline const CashierResult Unknown{"15099", "支付结果未知"};
inline const CashierResult NetworkError{"15401", "网络异常"};
inline const CashierResult NoAmount{"15101", "金额不能为空"};
inline const CashierResult NoTN{"15110", "交易订单号不能为空"};
inline const CashierResult TNTooLong{"15111", "交易订单号超长"};
inline const CashierResult NoSalesId{"15120", "订单号不能为空"};
inline const CashierResult SalesIdTooLong{"15121", "订单号超长"};
inline const CashierResult ExtInfoTooLong{"15131", "拓展信息超长"};
}  // namespace CashierResultCode
