/*
 * Registers UNNotification with the runtime; the class itself is plain data.
 */
#include "UIKit/UNNotification.h"

OBJC_REGISTER(UNNotification);
