/*
 * Turns the pool list into bar items and keeps the selection as a flag on each item, so the
 * selected index is searched for when asked and is not stored anywhere.
 */
#include "QVMall/Classes/Mall/QVMallSegmentViewModel.h"

#include <algorithm>

#include "QVFoundation/NSString+QVTextSize.h"
#include "UIKit/UIScreen.h"

QVMallSegmentViewModel::QVMallSegmentViewModel(const std::string& initialItemPoolSourceKey,
                                               const std::vector<QVMallCategoryCategoryItemModelPtr>& categoryList) {
    for (const auto& category : categoryList) {
        if (!category || !category->id) continue;
        auto item = std::make_shared<QVMallSegmentItemViewModel>();
        item->itemPoolSourceKey = *category->id;
        item->title = category->name.empty() ? QVMallSegmentItemViewModel::kDefaultTitle : category->name;
        item->selected = item->itemPoolSourceKey == initialItemPoolSourceKey;
        itemViewModels.push_back(std::move(item));
    }
    // Runs once all keys have been compared: a start key "7" with the pools "0" and "10" selects
    // "0".
    if (!itemViewModels.empty() && selectedIndex() < 0) itemViewModels.front()->selected = true;
}

long QVMallSegmentViewModel::selectedIndex() const {
    for (size_t i = 0; i < itemViewModels.size(); ++i)
        if (itemViewModels[i]->selected) return static_cast<long>(i);
    return -1;
}

std::vector<std::string> QVMallSegmentViewModel::segmentTitles() const {
    std::vector<std::string> titles;
    for (const auto& item : itemViewModels) titles.push_back(item->title);
    return titles;
}

void QVMallSegmentViewModel::selectIndex(unsigned long index) {
    if (index >= itemViewModels.size()) return;
    for (size_t i = 0; i < itemViewModels.size(); ++i) itemViewModels[i]->selected = i == index;
}

CGFloat QVMallSegmentViewModel::estimatedWidthForFont(const UIFont& font) const {
    const CGFloat screen = UIScreen::mainScreen()->bounds().size.width;
    if (itemViewModels.empty()) return 0;
    CGFloat width = 0;
    for (const auto& item : itemViewModels) width += qv_widthWithFont(item->title, font, font.lineHeight());
    // There is one gap fewer than titles: on a 375-point screen three titles add 2 * 375 * 89 /
    // 750 = 89 points. The early return above keeps size() - 1 from wrapping on an empty list.
    width += static_cast<CGFloat>(itemViewModels.size() - 1) * screen * 89 / 750;
    return std::min(width, screen);
}
