// The precompiled header of the libraries that reach the platform's UI
// (cmake/Korvane.cmake, kv_library): the standard and JSON headers and the
// platform headers nearly every screen parses.
#pragma once

#include "KorvanePrecompiled.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSURL.h"
#include "Graphics/NSAttributedString.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIKit.h"
