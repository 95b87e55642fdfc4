// Slider helpers.
#pragma once

#include "Graphics/CGGeometry.h"
#include "UIKit/UISlider.h"

// Where the thumb sits for the slider's value, computed from the bounds and
// the current thumb image's size: its centre at the value's fraction of the
// bounds' width, vertically centred. An empty value range puts the centre
// at x 0.
CGRect thumbFrame(const UISlider& slider);
