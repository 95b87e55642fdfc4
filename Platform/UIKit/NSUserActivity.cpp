/*
 * Registers the activity class with the runtime; its members are inline.
 */
#include "UIKit/NSUserActivity.h"

OBJC_REGISTER(NSUserActivity);
