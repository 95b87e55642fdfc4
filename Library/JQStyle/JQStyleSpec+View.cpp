/*
 * Applies style codes to buttons, labels and plain views, and paints gradients as view
 * backgrounds. A gradient becomes a layer, the layer is drawn into an image, and the image becomes
 * a pattern colour for the view. A button's style code is also stored on the button, so that it
 * can be read back later.
 */
#include "UIKit/CALayer.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/KVViewRenderer.h"

#include <algorithm>

namespace {

// Only the address matters, as the key of the associated value; the content is never read.
char buttonStyleCodeKey;

}  // namespace

void JQStyleSpec::setButtonStyleWithCode(const std::shared_ptr<UIButton>& button, const std::string& code) {
    if (!button) return;
    // A code that yields no font leaves the current one in place, while the title colour is set in
    // either case.
    if (auto font = fontWithCode(code)) button->titleLabel()->setFont(*font);
    button->setTitleColor(colorWithCode(code), UIControlStateNormal);
}

void JQStyleSpec::setLayerStyleWithCode(const std::shared_ptr<UIView>& view, const std::string& colorCode) {
    if (view) view->setBackgroundColor(colorWithColorCode(colorCode));
}

void JQStyleSpec::setViewStyleWithCode(const std::shared_ptr<UIView>& view, const std::string& code) {
    // Views that are neither labels nor buttons are left untouched.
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
    // The end colour counts only beside a start colour: without a start the layer has no colours,
    // and without an end it has one.
    if (config.startColor) {
        layer->colors.push_back(config.startColor->CGColor());
        if (config.endColor) layer->colors.push_back(config.endColor->CGColor());
    }
    return layer;
}

std::shared_ptr<UIImage> JQStyleSpec::imageFromLayer(const std::shared_ptr<CALayer>& layer) {
    if (!layer) return nullptr;
    const CGRect frame = layer->frame();
    if (frame.size.width <= 0 || frame.size.height <= 0) return nullptr;
    // The renderer draws views: the layer is lent to a host view of its
    // size for the drawing, then put back where it was.
    const auto parent = layer->superlayer();
    // The position among the siblings is noted before the layer is taken out, so that the drawing
    // order can be restored.
    size_t index = 0;
    if (parent) {
        const auto& siblings = parent->sublayers();
        index = static_cast<size_t>(std::find(siblings.begin(), siblings.end(), layer) - siblings.begin());
    }
    auto host = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    layer->removeFromSuperlayer();
    // Moved to the origin to fill the host: a frame of (10, 20, 100, 40) is drawn as (0, 0, 100,
    // 40), where the old offset would push part of it out of the image.
    layer->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    host->layer()->addSublayer(layer);
    // Passing false for opaque keeps transparent areas. At a screen scale of 2, a 100 by 40 layer
    // gives 200 by 80 pixels.
    UIGraphicsBeginImageContextWithOptions(frame.size, false, UIScreen::mainScreen()->scale());
    KVDrawViewInContext(UIGraphicsGetCurrentContext(), host);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    // Must pair with the begin call above, and only after the image has been taken.
    UIGraphicsEndImageContext();
    layer->removeFromSuperlayer();
    layer->setFrame(frame);
    // With siblings a, L, b the index is 1; taking L out leaves a, b, and inserting at 1 gives a,
    // L, b again.
    if (parent) parent->insertSublayer(layer, index);
    return image;
}

void setStyleCode(const std::shared_ptr<UIButton>& button, const std::string& code) {
    if (!button) return;
    JQStyleSpec::setButtonStyleWithCode(button, code);
    // An empty code stores an empty value, which styleCode reads back as an empty string.
    if (code.empty()) {
        button->setAssociatedObject(&buttonStyleCodeKey, std::any{});
    } else {
        button->setAssociatedObject(&buttonStyleCodeKey, code);
    }
}

std::string styleCode(const UIButton& button) {
    const std::any value = button.associatedObject(&buttonStyleCodeKey);
    // The pointer form of any_cast gives null for an empty or differently typed value instead of
    // throwing.
    if (const auto* code = std::any_cast<std::string>(&value)) return *code;
    return {};
}

std::optional<UIColor> JQStyleSpec::gradientPatternColor(CGRect bounds, const JQGradientColorConfig& config) {
    const auto image = imageFromLayer(gradientLayerOfBounds(bounds, config));
    if (!image) return std::nullopt;
    return UIColor::colorWithPatternImage(image->CGImage(), image->size());
}

void JQStyleSpec::setView(const std::shared_ptr<UIView>& view, CGRect bounds, const JQGradientColorConfig& config) {
    if (!view) return;
    // Bounds without a positive width and height give no image, and the view then keeps its
    // background.
    if (auto colour = gradientPatternColor(bounds, config)) view->setBackgroundColor(*colour);
}
