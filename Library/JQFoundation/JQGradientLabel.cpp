/*
 * Gives UILabel a gradient layer at construction; gradientLayer returns nullptr if layer() is of
 * another type.
 */
#include "JQFoundation/JQGradientLabel.h"

OBJC_REGISTER(JQGradientLabel);

JQGradientLabel::JQGradientLabel() : UILabel(CAGradientLayer::layer()) {}
JQGradientLabel::JQGradientLabel(CGRect frame) : UILabel(CAGradientLayer::layer(), frame) {}
std::shared_ptr<CAGradientLayer> JQGradientLabel::gradientLayer() const {
    return std::dynamic_pointer_cast<CAGradientLayer>(layer());
}
