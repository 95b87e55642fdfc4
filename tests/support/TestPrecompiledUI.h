// The precompiled headers of test programs that link the platform's UI
// (cmake/Korvane.cmake, kv_test): the common ones and the UI headers most
// of them parse.
#pragma once

#include "support/TestPrecompiled.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPathUtilities.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
