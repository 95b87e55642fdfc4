// The common-utility library's log hook (prefix "LWCU"). Nothing is formatted
// or reported until the app installs a block.
#pragma once

#include "LWLogHook/LWLogHook.h"

class LWCUAdditionalLogger : public LWLogHook<LWCUAdditionalLogger> {};
