/*
 * Registers the shortcut item class with the runtime through its registration macro.
 */
#include "UIKit/UIApplicationShortcutItem.h"

OBJC_REGISTER(UIApplicationShortcutItem);
