/*
 * Registers the container class; its behaviour is all inline in the header.
 */
#include "JQWebViewKit/JQWeakContainer.h"

OBJC_REGISTER(JQWeakContainer);
