// The region-picker module's log hook: the host app may install a block that
// receives the module's log lines; without one nothing is formatted.
#pragma once

#include "LWLogHook/LWLogHook.h"

class JQAdditionalLogger : public LWLogHook<JQAdditionalLogger> {};
