// The holder of the host center's two numeric settings, the host environment
// and the project configuration (both 3 until set). Safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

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
