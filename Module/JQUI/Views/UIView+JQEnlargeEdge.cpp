#include "JQUI/Views/UIView+JQEnlargeEdge.h"

#include <any>
#include <optional>

#include "LWHook/LWHook.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"

namespace {

const char* const kWidthNameKey = "widthNameKey";
const char* const kHeightNameKey = "heightNameKey";

std::optional<float> extra(const UIView& view, const char* key) {
    std::any value = view.associatedObject(key);
    if (const auto* f = std::any_cast<float>(&value)) return *f;
    return std::nullopt;
}

// The platform's sizeToFit, kept when it is exchanged for adaptSizeThatFits.
objc::IMP& platformSizeToFit() {
    static objc::IMP imp;
    return imp;
}

// Exchanges sizeToFit of every view for adaptSizeThatFits, once. Tried at
// load time and again before the first extra is stored, so the exchange
// happens even when this library's load-time code runs before the view
// class has set up its method table.
bool installAdaptSizeThatFits() {
    static bool installed = false;
    if (installed) return true;
    const objc::IMP body = objc::IMP::of<void()>([](NSObject* self) { adaptSizeThatFits(*static_cast<UIView*>(self)); });
    objc::IMP platform;
    if (LWReplaceMethodImplementation(UIView::class_(), false, "sizeToFit", body, &platform)) {
        platformSizeToFit() = platform;
        installed = true;
    }
    return installed;
}

const bool kInstalledAtLoad = installAdaptSizeThatFits();

}  // namespace

void setEnlargeEdgeWithWidth(UIView& view, CGFloat width, CGFloat height) {
    (void)kInstalledAtLoad;
    installAdaptSizeThatFits();
    view.setAssociatedObject(kWidthNameKey, static_cast<float>(width), objc::AssociationPolicy::RetainNonatomic);
    view.setAssociatedObject(kHeightNameKey, static_cast<float>(height), objc::AssociationPolicy::RetainNonatomic);
}

void setEnlargeEdge(UIView& view, CGSize size) { setEnlargeEdgeWithWidth(view, size.width, size.height); }

CGRect enlargedRect(const UIView& view) {
    if (const auto* button = dynamic_cast<const UIButton*>(&view)) return enlargedRect(*button);
    CGRect rect = view.bounds();
    auto width = extra(view, kWidthNameKey);
    auto height = extra(view, kHeightNameKey);
    if (width && height) {
        rect.size.width += *width;
        rect.size.height += *height;
    }
    return rect;
}

void adaptSizeThatFits(UIView& view) {
    if (const objc::IMP& platform = platformSizeToFit()) {
        objc::callIMP<void()>(platform, &view);
    } else {
        CGRect frame = view.frame();
        frame.size = view.sizeThatFits(view.bounds().size);
        view.setFrame(frame);
    }
    auto width = extra(view, kWidthNameKey);
    auto height = extra(view, kHeightNameKey);
    if (!width && !height) return;
    CGRect frame = view.frame();
    if (width) frame.size.width += *width;
    if (height) frame.size.height += *height;
    view.setFrame(frame);
}
