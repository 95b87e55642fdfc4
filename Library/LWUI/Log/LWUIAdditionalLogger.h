// The widget library's log hook, shared with the path matcher and the
// controller router. Nothing is formatted or reported until the app installs
// a callback with setBlock. Header-only: the target LWUILog gives it without
// the widgets.
#pragma once

#include "LWLogHook/LWLogHook.h"

class LWUIAdditionalLogger : public LWLogHook<LWUIAdditionalLogger> {};
