// The logging framework: records, the central dispatcher, loggers, the file
// logger and its log-file manager.
#pragma once

#include "Logging/KVFileLogger.h"
#include "Logging/KVLog.h"
