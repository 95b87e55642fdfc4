/*
 * Hands a new gradient layer to the UIButton constructor, which is why gradientLayer can cast
 * layer() back.
 */
#include "JQFoundation/JQGradientButton.h"

OBJC_REGISTER(JQGradientButton);

JQGradientButton::JQGradientButton() : UIButton(CAGradientLayer::layer()) {}
JQGradientButton::JQGradientButton(CGRect frame) : UIButton(CAGradientLayer::layer(), frame) {}
std::shared_ptr<CAGradientLayer> JQGradientButton::gradientLayer() const {
    return std::dynamic_pointer_cast<CAGradientLayer>(layer());
}
