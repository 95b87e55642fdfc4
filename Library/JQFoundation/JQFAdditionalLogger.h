// The foundation library's log hook (prefix "JQF"). Nothing is formatted or
// reported until the app installs a block at launch.
#pragma once

#include "LWLogHook/LWLogHook.h"

class JQFAdditionalLogger : public LWLogHook<JQFAdditionalLogger> {};
