#include "UIKit/CALayer.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"

namespace {

char buttonStyleCodeKey;

}  // namespace

void JQStyleSpec::setButtonStyleWithCode(const std::shared_ptr<UIButton>& button, const std::string& code) {
    if (!button) return;
    if (auto font = fontWithCode(code)) button->titleLabel()->setFont(*font);
    button->setTitleColor(colorWithCode(code), UIControlStateNormal);
}

void JQStyleSpec::setLayerStyleWithCode(const std::shared_ptr<UIView>& view, const std::string& colorCode) {
    if (view) view->setBackgroundColor(colorWithColorCode(colorCode));
}

void JQStyleSpec::setViewStyleWithCode(const std::shared_ptr<UIView>& view, const std::string& code) {
    if (auto label = std::dynamic_pointer_cast<UILabel>(view)) {
        setLabelStyleWithCode(label, code);
    } else if (auto button = std::dynamic_pointer_cast<UIButton>(view)) {
        setButtonStyleWithCode(button, code);
    }
}

std::shared_ptr<CAGradientLayer> JQStyleSpec::gradientLayerOfBounds(CGRect frame, const JQGradientColorConfig& config) {
    auto layer = CAGradientLayer::layer();
    layer->setFrame(frame);
    layer->startPoint = config.startPoint;
    layer->endPoint = config.endPoint;
    if (config.startColor) {
        layer->colors.push_back(config.startColor->CGColor());
        if (config.endColor) layer->colors.push_back(config.endColor->CGColor());
    }
    return layer;
}

void setStyleCode(const std::shared_ptr<UIButton>& button, const std::string& code) {
    if (!button) return;
    JQStyleSpec::setButtonStyleWithCode(button, code);
    if (code.empty()) {
        button->setAssociatedObject(&buttonStyleCodeKey, std::any{});
    } else {
        button->setAssociatedObject(&buttonStyleCodeKey, code);
    }
}

std::string styleCode(const UIButton& button) {
    const std::any value = button.associatedObject(&buttonStyleCodeKey);
    if (const auto* code = std::any_cast<std::string>(&value)) return *code;
    return {};
}
