// The one door through which the statistics engine writes diagnostic lines:
// a block the app installs (level, file, line, prefix "OVS", message). Without
// a block nothing is formatted or written.
#pragma once

#include "LWLogHook/LWLogHook.h"

class OVSAdditionalLogger : public LWLogHook<OVSAdditionalLogger> {};

#define OVSLog(level, ...) OVSAdditionalLogger::logWithLevel(level, __FILE__, __LINE__, "OVS", __VA_ARGS__)
