/*
 * Keeps one process-wide log callback behind a mutex and sends formatted keychain messages to it.
 * The static calls reach the shared instance.
 */
#include "JQKeychainLogger.h"

#include "NSString.h"

#include <cstdarg>

std::shared_ptr<JQKeychainLogger> JQKeychainLogger::sharedInstance() {
    static const auto instance = std::make_shared<JQKeychainLogger>();
    return instance;
}

void JQKeychainLogger::setBlock(LogBlock block) { sharedInstance()->setLogBlock(std::move(block)); }

JQKeychainLogger::LogBlock JQKeychainLogger::block() { return sharedInstance()->logBlock(); }

JQKeychainLogger::LogBlock JQKeychainLogger::logBlock() const {
    std::lock_guard lk(mutex_);
    return logBlock_;
}

void JQKeychainLogger::setLogBlock(LogBlock block) {
    std::lock_guard lk(mutex_);
    logBlock_ = std::move(block);
}

void JQKeychainLogger::logWithLevel(int level, const char* file, int line, const char* prefix, const char* format,
                                    ...) {
    // The callback is copied under the lock but called after its release, so it may log or replace
    // the block itself without deadlocking.
    LogBlock callback = block();
    if (!callback) return;
    va_list args;
    va_start(args, format);
    std::string message = NSStringFormatV(format, args);
    va_end(args);
    callback(level, file, line, prefix, message);
}
