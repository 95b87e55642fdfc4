/*
 * The class adds only its factory, so just its registration remains here.
 */
#include "JQUI/Media/JQAssetItem.h"

OBJC_REGISTER(JQAssetItem);
