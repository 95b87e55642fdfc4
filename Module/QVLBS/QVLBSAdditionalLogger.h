// The location library's log hook (prefix "QVLBS"). Nothing is formatted or
// reported until the app installs a block.
#pragma once

#include "LWLogHook/LWLogHook.h"

class QVLBSAdditionalLogger : public LWLogHook<QVLBSAdditionalLogger> {};
