// A flow layout whose lines are filled from the leading edge: the lines
// break as the flow layout breaks them, but every item of a line follows the
// one before it at exactly the minimum inter-item spacing, the first at the
// section's left inset, instead of spreading the spare room between the
// gaps (or centring a lone item). Tag clouds and keyword lists use it.
// Only the vertical direction is aligned; a horizontal layout is left as the
// flow layout makes it.
#pragma once

#include <memory>

#include "UIKit/UICollectionViewFlowLayout.h"

class UICollectionViewLeftAlignedLayout : public UICollectionViewFlowLayout {
    OBJC_CLASS(UICollectionViewLeftAlignedLayout, UICollectionViewFlowLayout)
public:
    static std::shared_ptr<UICollectionViewLeftAlignedLayout> layout() {
        return std::make_shared<UICollectionViewLeftAlignedLayout>();
    }

    void prepareLayout() override;
};
