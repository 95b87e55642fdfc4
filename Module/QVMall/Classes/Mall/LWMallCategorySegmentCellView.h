// A segment of the mall's pool bar: the text cell with the mall's looks
// (18-point regular grey, 20-point semibold dark when selected, centred).
#pragma once

#include <memory>

#include "LWUI/Segments/LWStringSegmentsCell.h"
#include "QVMall/Classes/Mall/QVMallSegmentViewModel.h"

class LWMallCategorySegmentCellView : public LWStringSegmentsCell {
    OBJC_CLASS(LWMallCategorySegmentCellView, LWStringSegmentsCell)
public:
    explicit LWMallCategorySegmentCellView(CGRect frame);
    static std::shared_ptr<LWMallCategorySegmentCellView> create(CGRect frame);

    // Declared beside the cell; the mall sets neither.
    QVMallSegmentItemViewModelPtr viewModel;
    std::shared_ptr<UILabel> titleLabel;

private:
    void config();
};
