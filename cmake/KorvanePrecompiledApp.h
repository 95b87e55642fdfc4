// The precompiled header of the libraries that reach the app's base screens
// (cmake/Korvane.cmake, kv_library): the platform's UI, the routers, the base
// controller and the base request, which every screen module parses.
#pragma once

#include "KorvanePrecompiledUI.h"

#include "JQPlatform/JQAppLifecycle.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/LWNavigationController.h"
#include "QVNetworking/QVBaseRequest.h"
