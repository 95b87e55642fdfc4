// The precompiled header of the test programs that reach the app's base
// screens (cmake/Korvane.cmake, kv_test): the UI programs' header, the app
// headers the screen libraries precompile too, and the lifecycle manager and
// URL session their tests parse.
#pragma once

#include "support/TestPrecompiledUI.h"

#include "../../cmake/KorvanePrecompiledApp.h"

#include "JQPlatform/JQLifecycleManager.h"
#include "Net/NSURLSession.h"
