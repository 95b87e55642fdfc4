// A small holder of two numeric settings, the host environment and the
// project configuration (both 3 until set), and the kit's log hook.
#pragma once

#include "LWLogHook/LWLogHook.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class JQHostCenterSingleton {
public:
    static std::shared_ptr<JQHostCenterSingleton> sharedInstance();

    uint64_t configuration() const { return configuration_; }
    void setConfiguration(uint64_t value) { configuration_ = value; }
    uint64_t hostEnv() const { return hostEnv_; }
    void setHostEnv(uint64_t value) { hostEnv_ = value; }

private:
    std::atomic<uint64_t> configuration_{3};
    std::atomic<uint64_t> hostEnv_{3};
};

class JQHostCenter {
public:
    static uint64_t hostEnv();
    static uint64_t configuration();
    static void configureBaseURLWithEnv(uint64_t env);
    static void configureProjectConfigurations(uint64_t configuration);
};

// The kit's log hook: nothing is formatted or reported until a block is set.
class JQHOSTCENTERAdditionalLogger : public LWLogHook<JQHOSTCENTERAdditionalLogger> {};
