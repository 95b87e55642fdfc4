// Rounded corners from a list of radii kept on the view under
// "jqRoundCorners": top-left, top-right, bottom-right, bottom-left.
#pragma once

#include <optional>
#include <vector>

#include "UIKit/UIView.h"

std::optional<std::vector<double>> jqRoundCorners(const UIView& view);
void setJqRoundCorners(UIView& view, std::optional<std::vector<double>> radii);
// Masks the view's bounds with the corners whose entry is above 0, all with
// the radius of the last such entry; with fewer than four entries, or none
// above 0, nothing happens.
void addCorner(UIView& view);
// Removes the layer's mask.
void removeCorner(UIView& view);

// +[UIView addRoundedCorners:withRadii:] counterpart used here: masks the
// view's bounds with those corners (a UIRectCorner mask) and radii.
void JQUI_addRoundedCorners(UIView& view, unsigned corners, CGSize radii);
