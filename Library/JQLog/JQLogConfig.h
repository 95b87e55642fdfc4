// The app-wide logging settings: the severity mask every log call tests, the
// tag of the modules' records and the size, number and folder of log files.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class JQLogConfig {
public:
    // The one shared instance, created on first use.
    static std::shared_ptr<JQLogConfig> sharedInstance();

    // A config with the defaults (the shared one is made this way).
    JQLogConfig();

    // Severity mask (error 1, warning 2, info 4, debug 8, verbose 16). Default 7.
    uint64_t commenLogLevel() const { return commenLogLevel_; }
    void setCommenLogLevel(uint64_t mask) { commenLogLevel_ = mask; }

    // Default: "<Library>/JQLogs" of the app container.
    std::string fileLoggerDirectory() const;
    void setFileLoggerDirectory(std::string directory);

    // Size at which a log file is closed and a new one started. Default 1 MiB.
    int64_t fileLoggerSize() const { return fileLoggerSize_; }
    void setFileLoggerSize(int64_t bytes) { fileLoggerSize_ = bytes; }

    // Number of log files kept; 0 or less means no file logging. Default 5.
    int64_t fileLoggerNum() const { return fileLoggerNum_; }
    void setFileLoggerNum(int64_t count) { fileLoggerNum_ = count; }

    // Tag written into the records of the modules' log calls. Default "brisval".
    std::string logModuleName() const;
    void setLogModuleName(std::string name);

    // Switches for an outside crash-report service; nothing reads them.
    bool fabricEnable() const { return fabricEnable_; }
    void setFabricEnable(bool enable) { fabricEnable_ = enable; }
    bool fabricEnableInDebugMode() const { return fabricEnableInDebugMode_; }
    void setFabricEnableInDebugMode(bool enable) { fabricEnableInDebugMode_ = enable; }

private:
    std::atomic<uint64_t> commenLogLevel_{7};
    std::atomic<int64_t> fileLoggerSize_{1048576};
    std::atomic<int64_t> fileLoggerNum_{5};
    std::atomic<bool> fabricEnable_{true};
    std::atomic<bool> fabricEnableInDebugMode_{false};
    mutable std::mutex mutex_;
    std::string fileLoggerDirectory_;
    std::string logModuleName_ = "brisval";
};
