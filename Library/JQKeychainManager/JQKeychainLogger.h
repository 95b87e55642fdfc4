// The keychain store's log hook. Nothing is formatted or reported until a
// callback is installed with setBlock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class JQKeychainLogger {
public:
    using LogBlock = std::function<void(int level, const char* file, int line, const char* prefix,
                                        const std::string& message)>;

    static std::shared_ptr<JQKeychainLogger> sharedInstance();

    static void setBlock(LogBlock block);
    static LogBlock block();

    // printf-style format and arguments; formatted only when a callback is set.
    static void logWithLevel(int level, const char* file, int line, const char* prefix, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    LogBlock logBlock() const;
    void setLogBlock(LogBlock block);

private:
    mutable std::mutex mutex_;
    LogBlock logBlock_;
};

// Logs a record of the store with the statement's file and line.
#define JQKeychainLog(level, ...) \
    JQKeychainLogger::logWithLevel((level), __FILE__, __LINE__, "JQKeychain", __VA_ARGS__)
