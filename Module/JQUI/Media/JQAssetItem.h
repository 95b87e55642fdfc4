// The item class of the picker pages' asset grid: one tile's asset, its
// selection state and number and its thumbnail size, as the widget
// library's tile item has them. The photo and video picker pages make their
// grids' tiles of this class (the camera tile stays the library's own).
#pragma once

#include <memory>

#include "LWUI/Assets/LWAssetItem.h"

class JQAssetItem : public LWAssetItem {
    OBJC_CLASS(JQAssetItem, LWAssetItem)
public:
    // The grid's item factory for this class.
    static LWAssetItemPtr make() { return std::make_shared<JQAssetItem>(); }
};
