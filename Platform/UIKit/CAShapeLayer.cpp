/*
 * Registers the shape layer class; its properties are public header fields.
 */
#include "UIKit/CAShapeLayer.h"

OBJC_REGISTER(CAShapeLayer);
