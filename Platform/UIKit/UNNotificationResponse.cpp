/*
 * Registers UNNotificationResponse with the runtime; it holds only data fields.
 */
#include "UIKit/UNNotificationResponse.h"

OBJC_REGISTER(UNNotificationResponse);
