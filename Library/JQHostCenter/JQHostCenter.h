// The host environment and the project configuration, kept by
// JQHostCenterSingleton (both 3 until set).
#pragma once

#include <cstdint>

class JQHostCenter {
public:
    static uint64_t hostEnv();
    static uint64_t configuration();
    static void configureBaseURLWithEnv(uint64_t env);
    static void configureProjectConfigurations(uint64_t configuration);
};
