// The whole drawing layer in one include.
#pragma once

#include "Graphics/CGContext.h"
#include "Graphics/CGGeometry.h"
#include "Graphics/CGImage.h"
#include "Graphics/CGPath.h"
#include "Graphics/ImageIO.h"
#include "Graphics/KVDrawing.h"
#include "Graphics/KVTextLayout.h"
#include "Graphics/NSAttributedString.h"
#include "Graphics/NSRange.h"
#include "Graphics/UIBezierPath.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"
