/*
 * Registers the gradient layer class, whose state is plain public data.
 */
#include "UIKit/CAGradientLayer.h"

OBJC_REGISTER(CAGradientLayer);
