#include "JQUI/Views/UIButton+JQEnlargeEdge.h"

#include <any>
#include <optional>

#include "LWHook/LWHook.h"

namespace {

// The keys under which the four reaches live on the button.
const char* const kTopNameKey = "topNameKey";
const char* const kRightNameKey = "rightNameKey";
const char* const kBottomNameKey = "bottomNameKey";
const char* const kLeftNameKey = "leftNameKey";

void storeReach(UIButton& button, const char* key, CGFloat value) {
    button.setAssociatedObject(key, static_cast<float>(value), objc::AssociationPolicy::RetainNonatomic);
}

std::optional<float> reach(const UIButton& button, const char* key) {
    std::any value = button.associatedObject(key);
    if (const auto* f = std::any_cast<float>(&value)) return *f;
    return std::nullopt;
}

struct Reaches {
    float top, right, bottom, left;
};

std::optional<Reaches> reaches(const UIButton& button) {
    auto top = reach(button, kTopNameKey);
    auto right = reach(button, kRightNameKey);
    auto bottom = reach(button, kBottomNameKey);
    auto left = reach(button, kLeftNameKey);
    if (!top || !right || !bottom || !left) return std::nullopt;
    return Reaches{*top, *right, *bottom, *left};
}

using HitTestSig = std::shared_ptr<UIView>(CGPoint, UIEvent*);

// The platform's hit test of buttons, kept when every button's is replaced
// by the one that honours the touch area.
objc::IMP& platformHitTest() {
    static objc::IMP imp;
    return imp;
}

// Replaces the hit test of every button, once. Tried at load time and again
// when a reach is stored, so the replacement happens even when this
// library's load-time code runs before the button class has set up its
// method table (until a reach is set the two tests agree anyway).
bool installEnlargedHitTest() {
    static bool installed = false;
    if (installed) return true;
    const objc::IMP body = objc::IMP::of<HitTestSig>([](NSObject* self, CGPoint point, UIEvent* event) {
        return UIButton_jq_hitTest(*static_cast<UIButton*>(self), point, event);
    });
    objc::IMP platform;
    if (LWReplaceMethodImplementation(UIButton::class_(), false, "hitTest:withEvent:", body, &platform)) {
        platformHitTest() = platform;
        installed = true;
    }
    return installed;
}

const bool kInstalledAtLoad = installEnlargedHitTest();

}  // namespace

void setEnlargeEdge(UIButton& button, CGFloat size) { setEnlargeEdgeWithTop(button, size, size, size, size); }

void setEnlargeEdgeWithTop(UIButton& button, CGFloat top, CGFloat right, CGFloat bottom, CGFloat left) {
    (void)kInstalledAtLoad;
    installEnlargedHitTest();
    storeReach(button, kTopNameKey, top);
    storeReach(button, kRightNameKey, right);
    storeReach(button, kBottomNameKey, bottom);
    storeReach(button, kLeftNameKey, left);
}

void setCustomTouchInset(UIButton& button, UIEdgeInsets insets) {
    setEnlargeEdgeWithTop(button, insets.top, insets.right, insets.bottom, insets.left);
}

UIEdgeInsets customTouchInset(const UIButton& button) {
    auto r = reaches(button);
    if (!r) return UIEdgeInsetsZero;
    return UIEdgeInsetsMake(r->top, r->left, r->bottom, r->right);
}

CGRect enlargedRect(const UIButton& button) {
    const CGRect b = button.bounds();
    auto r = reaches(button);
    if (!r) return b;
    return CGRectMake(b.origin.x - r->left, b.origin.y - r->top, b.size.width + r->left + r->right,
                      b.size.height + r->top + r->bottom);
}

std::shared_ptr<UIView> UIButton_jq_hitTest(UIButton& button, CGPoint point, UIEvent* event) {
    if (button.isHidden()) return nullptr;
    const CGRect rect = enlargedRect(button);
    if (CGRectEqualToRect(rect, button.bounds())) {
        if (const objc::IMP& platform = platformHitTest()) return objc::callIMP<HitTestSig>(platform, &button, point, event);
        return button.UIView::hitTest(point, event);
    }
    if (!CGRectContainsPoint(rect, point)) return nullptr;
    return KVSharedFromRaw(static_cast<UIView*>(&button));
}
