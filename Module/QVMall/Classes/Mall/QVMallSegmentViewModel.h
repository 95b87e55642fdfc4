// The mall's pool bar: one item per pool, in the order of the pool list.
// The item whose key is the start key is selected, else the first; an empty
// list has no items and no selection (-1).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics/UIFont.h"
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryModel.h"

class QVMallSegmentItemViewModel {
public:
    static constexpr const char* kDefaultTitle = "选项";
    std::string itemPoolSourceKey;
    std::string title;
    bool selected = false;
    bool isSelected() const { return selected; }
};
using QVMallSegmentItemViewModelPtr = std::shared_ptr<QVMallSegmentItemViewModel>;

class QVMallSegmentViewModel {
public:
    QVMallSegmentViewModel() = default;
    // Pools without an id are left out; a pool without a name is titled "选项".
    QVMallSegmentViewModel(const std::string& initialItemPoolSourceKey,
                           const std::vector<QVMallCategoryCategoryItemModelPtr>& categoryList);

    std::vector<QVMallSegmentItemViewModelPtr> itemViewModels;

    // The first selected item's index; -1 when none is.
    long selectedIndex() const;
    std::vector<std::string> segmentTitles() const;
    // Selects the item at the index and unselects the others; out of range: nothing.
    void selectIndex(unsigned long index);
    // The bar's width: the titles' widths in the font plus a gap of 89/750 of
    // the screen between titles, at most the screen's width.
    CGFloat estimatedWidthForFont(const UIFont& font) const;
};
using QVMallSegmentViewModelPtr = std::shared_ptr<QVMallSegmentViewModel>;
