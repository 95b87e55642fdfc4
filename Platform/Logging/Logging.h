// The logging framework: records, the central dispatcher, loggers, the file
// logger and its log-file manager.
#pragma once

#include "KVFileLogger.h"
#include "KVLog.h"
