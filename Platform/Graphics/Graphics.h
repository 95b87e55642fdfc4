// The whole drawing layer in one include.
#pragma once

#include "CGContext.h"
#include "CGGeometry.h"
#include "CGImage.h"
#include "CGPath.h"
#include "ImageIO.h"
#include "KVDrawing.h"
#include "KVTextLayout.h"
#include "NSAttributedString.h"
#include "NSRange.h"
#include "UIBezierPath.h"
#include "UIColor.h"
#include "UIFont.h"
