#pragma once

#include <any>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace objc {

// Raised for a message no class in the chain answers and no forwarding took,
// and for a message sent with the wrong signature.
class NSException : public std::runtime_error {
public:
    NSException(std::string name, std::string reason, std::map<std::string, std::any> userInfo = {})
        : std::runtime_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)),
          userInfo_(std::move(userInfo)) {}
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const std::map<std::string, std::any>& userInfo() const { return userInfo_; }

private:
    std::string name_, reason_;
    std::map<std::string, std::any> userInfo_;
};

inline const char* const NSInvalidArgumentException = "NSInvalidArgumentException";

}  // namespace objc
