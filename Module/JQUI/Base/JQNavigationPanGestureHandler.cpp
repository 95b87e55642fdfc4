/*
 * Registers the class with the runtime; its behaviour is all inherited.
 */
#include "JQUI/Base/JQNavigationPanGestureHandler.h"

OBJC_REGISTER(JQNavigationPanGestureHandler);
