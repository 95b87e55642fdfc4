// The host center's log hook: nothing is formatted or reported until a block
// is set.
#pragma once

#include "LWLogHook/LWLogHook.h"

class JQHOSTCENTERAdditionalLogger : public LWLogHook<JQHOSTCENTERAdditionalLogger> {};
