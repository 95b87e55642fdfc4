// The logging framework: records, the central dispatcher, loggers, the file
// logger and its log-file manager.
#pragma once

#include "Logging/KVFileLogger.h"
#include "Logging/KVLog.h"
#include "Logging/KVLogFileManager.h"
#include "Logging/KVLogFileManagerDefault.h"
#include "Logging/KVLogFormatter.h"
#include "Logging/KVLogMessage.h"
#include "Logging/KVLogger.h"
