// The UI layer's log hook: nothing is formatted until the app installs a block.
#pragma once

#include "LWLogHook/LWLogHook.h"

class JQUIAdditionalLogger : public LWLogHook<JQUIAdditionalLogger> {};
