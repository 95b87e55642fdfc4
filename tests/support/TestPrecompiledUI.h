// The precompiled headers of test programs that link the platform's UI
// (cmake/Korvane.cmake, kv_test): the common ones, the UI headers the UI
// libraries precompile too, and what the tests drive the UI with.
#pragma once

#include "support/TestPrecompiled.h"

#include "../../cmake/KorvanePrecompiledUI.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "UIKit/KVTestDriver.h"
