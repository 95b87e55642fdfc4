/*
 * Turns a cashier result into JSON text and back, so that code and message travel as one string.
 */
#include "qvpaySdk/CashierResultCode.h"

#include <nlohmann/json.hpp>

#include "Foundation/KVJSONReading.h"

std::string CashierResult::text() const {
    nlohmann::ordered_json result;
    result["code"] = code;
    result["message"] = message;
    // Replace mode substitutes U+FFFD for invalid UTF-8, where the default handler would throw.
    return result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<CashierResult> CashierResult::parse(const std::string& text) {
    const auto json = KVJSONParse(text);
    if (!json.is_object()) return std::nullopt;
    auto code = json.find("code");
    auto message = json.find("message");
    // Only the code is required, and as a string: {"code":"200"} parses with an empty message,
    // {"code":200} does not.
    if (code == json.end() || !code->is_string()) return std::nullopt;
    return CashierResult{code->get<std::string>(),
                         message != json.end() && message->is_string() ? message->get<std::string>() : ""};
}
