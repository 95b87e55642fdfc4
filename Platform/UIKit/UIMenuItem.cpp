/*
 * Registers the UIMenuItem class, whose methods are inline, with the runtime.
 */
#include "UIKit/UIMenuItem.h"

OBJC_REGISTER(UIMenuItem);
