#pragma once

#include <optional>
#include <string>

// Where the launch configuration's password lives: a NUL-terminated string
// of the executable whose address the executable's own "__JQLOL" section
// (8 bytes) holds.
class JQLifecycleSecurity {
public:
    // The password, or nullopt when the image has no such section or it is
    // shorter than a pointer.
    static std::optional<std::string> readEncryptorPwd();
};

// The section name, shared with the place that defines the password.
inline constexpr const char* kJQLifecycleSecuritySection = "__JQLOL";

// Places the password's address in the section; used once, in the program's
// own sources, with the build's password setting:
//   JQ_LIFECYCLE_PASSWORD(KV_LAUNCH_CONFIG_PASSWORD);
#define JQ_LIFECYCLE_PASSWORD(text)                                                        \
    static const char kJQLifecyclePasswordText[] = text;                                   \
    extern "C" __attribute__((used, section("__JQLOL"))) const char* const kJQLifecycleLOL = \
        kJQLifecyclePasswordText
