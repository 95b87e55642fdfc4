/*
 * Registers the reusable view class with the runtime through its registration macro.
 */
#include "UIKit/UICollectionReusableView.h"

OBJC_REGISTER(UICollectionReusableView);
