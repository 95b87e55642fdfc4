// Views a collection view reuses: its cells and supplementary views.
#pragma once

#include <string>

#include "UIKit/UIView.h"

// A view that remembers the identifier it was dequeued under, so that the collection view can pool
// it by that name; prepareForReuse is an empty hook that subclasses can override.
class UICollectionReusableView : public UIView {
    OBJC_CLASS(UICollectionReusableView, UIView)
public:
    UICollectionReusableView() = default;
    explicit UICollectionReusableView(CGRect frame) : UIView(frame) {}
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void kvSetReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    virtual void prepareForReuse() {}

private:
    std::string reuseIdentifier_;
};
