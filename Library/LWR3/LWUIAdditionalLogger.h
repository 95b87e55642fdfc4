// The widget library's log hook. Nothing is formatted or reported until the
// app installs a callback with setBlock.
#pragma once

#include "LWLogHook/LWLogHook.h"

class LWUIAdditionalLogger : public LWLogHook<LWUIAdditionalLogger> {};
