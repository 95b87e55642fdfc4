// The settings of the SMS-code login that the app shares with the server:
// the code request's signature constant.
#pragma once

#include <optional>
#include <string>

class QVLoginSettings {
public:
    QVLoginSettings() = delete;

    // The built-in value of the code request's signature constant.
    static constexpr const char* kDefaultCodeSignConstant = "7c4a8d09ca3762af61e59520943dc264";

    // The constant in force: set here, else the environment's
    // KV_VCODE_SIGN_CONSTANT, else the built-in value. A value that is not
    // 32 lowercase hex digits is refused (the previous one stays).
    static std::string codeSignConstant();
    static bool setCodeSignConstant(std::optional<std::string> constant);

    // md5(constant + mobile + timestamp), lowercase hex.
    static std::string signature(const std::string& constant, const std::string& mobile,
                                 const std::string& timestamp);
};
