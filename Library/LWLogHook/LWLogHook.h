// The one template of the in-house libraries' log hooks. A library does not
// depend on the log library: it hands its records to a block that the app
// installs at launch, and until a block is installed nothing is formatted or
// reported. Each library declares its own hook class from it:
//
//   class JQKeychainLogger : public LWLogHook<JQKeychainLogger> {};
#pragma once

#include <cstdarg>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Formats a printf-style message (shared by every hook).
std::string LWLogHookFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

template <class Hook>
class LWLogHook {
public:
    // Level (1 most verbose to 5 error), source file, line, prefix, message.
    using LogBlock = std::function<void(int level, const char* file, int line, const char* prefix,
                                        const std::string& message)>;

    static std::shared_ptr<Hook> sharedInstance() {
        static const std::shared_ptr<Hook> instance = std::make_shared<Hook>();
        return instance;
    }

    // Replaces the installed block; an empty block removes it.
    static void setBlock(LogBlock block) { sharedInstance()->setLogBlock(std::move(block)); }
    static LogBlock block() { return sharedInstance()->logBlock(); }

    // printf-style format and arguments; formatted only when a block is set.
    static void logWithLevel(int level, const char* file, int line, const char* prefix, const char* format, ...)
        __attribute__((format(printf, 5, 6))) {
        LogBlock callback = block();
        if (!callback) return;
        va_list args;
        va_start(args, format);
        std::string message = LWLogHookFormat(format, args);
        va_end(args);
        callback(level, file, line, prefix, message);
    }

    LogBlock logBlock() const {
        std::lock_guard lock(mutex_);
        return logBlock_;
    }
    void setLogBlock(LogBlock block) {
        std::lock_guard lock(mutex_);
        logBlock_ = std::move(block);
    }

private:
    mutable std::mutex mutex_;
    LogBlock logBlock_;
};
