/*
 * Keeps a list of corner radii on a view and turns it into a shape mask on the view's layer.
 * Storing the list draws nothing by itself: addCorner has to be called afterwards, and again when
 * the bounds change, because the mask is cut from the bounds of that moment.
 */
#include "JQUI/Views/UIView+JQRoundCorner.h"

#include <any>

#include "UIKit/CALayer.h"
#include "Graphics/UIBezierPath.h"
#include "UIKit/CAShapeLayer.h"

namespace {
const char* const kJqRoundCornersKey = "jqRoundCorners";
}

std::optional<std::vector<double>> jqRoundCorners(const UIView& view) {
    std::any value = view.associatedObject(kJqRoundCornersKey);
    if (const auto* radii = std::any_cast<std::vector<double>>(&value)) return *radii;
    return std::nullopt;
}

void setJqRoundCorners(UIView& view, std::optional<std::vector<double>> radii) {
    // An empty any reads back as nullopt, so passing nullopt clears the list.
    view.setAssociatedObject(kJqRoundCornersKey, radii ? std::any(std::move(*radii)) : std::any(),
                             objc::AssociationPolicy::RetainNonatomic);
}

void addCorner(UIView& view) {
    auto radii = jqRoundCorners(view);
    if (!radii || radii->size() < 4) return;
    // Entries in order: top-left, top-right, bottom-right, bottom-left.
    static constexpr unsigned kCorners[4] = {UIRectCornerTopLeft, UIRectCornerTopRight, UIRectCornerBottomRight,
                                             UIRectCornerBottomLeft};
    unsigned corners = 0;
    double radius = 0;
    for (size_t i = 0; i < 4; ++i) {
        if ((*radii)[i] > 0) {
            corners |= kCorners[i];
            // Later entries overwrite the radius: {8, 0, 12, 0} rounds top-left and bottom-right,
            // both by 12.
            radius = (*radii)[i];
        }
    }
    // Without a positive entry an earlier mask stays in place; removeCorner takes it off.
    if (corners) JQUI_addRoundedCorners(view, corners, CGSizeMake(radius, radius));
}

void removeCorner(UIView& view) { view.layer()->setMask(nullptr); }

void JQUI_addRoundedCorners(UIView& view, unsigned corners, CGSize radii) {
    auto mask = CAShapeLayer::layer();
    mask->setFrame(view.bounds());
    mask->path = UIBezierPath::bezierPathWithRoundedRectByRoundingCornersCornerRadii(view.bounds(), corners, radii).CGPath();
    view.layer()->setMask(mask);
}
