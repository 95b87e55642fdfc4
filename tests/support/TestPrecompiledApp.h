// The precompiled header of the test programs that reach the app's base
// screens (cmake/Korvane.cmake, kv_test): the UI programs' header and the
// routers, base controller, base request and URL session their tests parse.
#pragma once

#include "support/TestPrecompiledUI.h"

#include "JQPlatform/JQAppLifecycle.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/LWNavigationController.h"
#include "Net/NSURLSession.h"
#include "QVNetworking/QVBaseRequest.h"
