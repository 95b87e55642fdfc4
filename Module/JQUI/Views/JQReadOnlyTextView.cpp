/*
 * Registers the text view class; its one override is in the header.
 */
#include "JQUI/Views/JQReadOnlyTextView.h"

OBJC_REGISTER(JQReadOnlyTextView);
