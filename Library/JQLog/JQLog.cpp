/*
 * Connects the app to the KV logging framework: one function attaches a file logger built from the
 * config, the other filters, formats and forwards each record. The mask and tag are read on every
 * call, so a change takes effect at once, while file size and count are read only at setup.
 */
#include "JQLog/JQLog.h"

#include <cstdarg>

#include "JQLog/JQLogFileManager.h"
#include "JQLog/JQLogFormatter.h"
#include "Logging/KVFileLogger.h"
#include "Foundation/NSString.h"

void JQLog::initLogSystemWithConfig(const std::shared_ptr<JQLogConfig>& config) {
    if (!config || config->fileLoggerNum() <= 0) return;
    auto manager = JQLogFileManager::sharedInstance();
    auto fileLogger = std::make_shared<KVFileLogger>(manager);
    fileLogger->setFormatter(std::make_shared<JQLogFormatter>());
    const int64_t size = config->fileLoggerSize();
    // Casting a negative size would give a huge unsigned limit, so -1 becomes 0 here.
    fileLogger->setMaximumFileSize(size > 0 ? static_cast<uint64_t>(size) : 0);
    fileLogger->setRollingFrequency(0);
    manager->setMaximumNumberOfLogFiles(static_cast<uint64_t>(config->fileLoggerNum()));
    KVLog::add(std::move(fileLogger));
}

void JQLogWrite(uint32_t flag, const char* file, const char* function, unsigned long line, const char* format, ...) {
    auto config = JQLogConfig::sharedInstance();
    const uint64_t mask = config->commenLogLevel();
    if ((flag & mask) == 0) return;
    va_list args;
    va_start(args, format);
    std::string message = NSStringFormatV(format, args);
    va_end(args);
    const std::string tag = config->logModuleName();
    KVLog::log(flag != KVLogFlagError, mask, flag, 0, file, function, line, tag.c_str(), std::move(message));
}
