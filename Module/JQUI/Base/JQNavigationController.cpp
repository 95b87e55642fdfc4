/*
 * Registers the class with the runtime; its behaviour is all inherited.
 */
#include "JQUI/Base/JQNavigationController.h"

OBJC_REGISTER(JQNavigationController);
