/*
 * Supplies UIView with a gradient layer from both constructors, so gradientLayer needs only a
 * checked downcast.
 */
#include "JQFoundation/JQGradientView.h"

OBJC_REGISTER(JQGradientView);

JQGradientView::JQGradientView() : UIView(CAGradientLayer::layer()) {}
JQGradientView::JQGradientView(CGRect frame) : UIView(CAGradientLayer::layer(), frame) {}
std::shared_ptr<CAGradientLayer> JQGradientView::gradientLayer() const {
    return std::dynamic_pointer_cast<CAGradientLayer>(layer());
}
