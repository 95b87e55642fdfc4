// Items of bars: what bar button items and tab bar items share.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Graphics/NSAttributedString.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

// Holds the values that bar items share and tells the bar when one that affects its layout
// changes. Setters store the new value first and then call changed, which asks the owner for
// another layout pass; the tag and the accessibility label are stored without that. The owner is
// held weakly, so an item does not keep its bar alive.
class UIBarItem : public NSObject {
    OBJC_CLASS(UIBarItem, NSObject)
public:
    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title) { title_ = std::move(title); changed(); }
    std::shared_ptr<UIImage> image() const { return image_; }
    virtual void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); changed(); }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; changed(); }
    UIEdgeInsets imageInsets() const { return imageInsets_; }
    void setImageInsets(UIEdgeInsets insets) { imageInsets_ = insets; changed(); }
    void setTitleTextAttributes(std::optional<NSAttributes> attributes, unsigned state);
    std::optional<NSAttributes> titleTextAttributesForState(unsigned state) const;
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    // The bar showing the item is told to lay out again.
    void kvSetOwner(const std::shared_ptr<UIView>& owner) { owner_ = owner; }

protected:
    void changed();

private:
    std::string title_;
    std::shared_ptr<UIImage> image_;
    long tag_ = 0;
    bool enabled_ = true;
    UIEdgeInsets imageInsets_{};
    // Keyed by control state. A state with no entry yields nullopt; there is no fallback to the
    // normal state here, unlike in UIButton.
    std::map<unsigned, NSAttributes> titleAttributes_;
    std::string accessibilityLabel_;
    std::weak_ptr<UIView> owner_;
};
