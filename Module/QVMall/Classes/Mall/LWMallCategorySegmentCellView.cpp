/*
 * Sets up the text cell's fonts, colours and alignment in config(), which create() calls once the
 * cell is constructed; a cell made through the constructor alone lacks these settings, so cells
 * should come from create().
 */
#include "QVMall/Classes/Mall/LWMallCategorySegmentCellView.h"

#include "JQFoundation/UIColor+JQHex.h"

OBJC_REGISTER(LWMallCategorySegmentCellView);

LWMallCategorySegmentCellView::LWMallCategorySegmentCellView(CGRect frame) : LWStringSegmentsCell(frame) {}

std::shared_ptr<LWMallCategorySegmentCellView> LWMallCategorySegmentCellView::create(CGRect frame) {
    auto cell = std::make_shared<LWMallCategorySegmentCellView>(frame);
    cell->config();
    return cell;
}

void LWMallCategorySegmentCellView::config() {
    setNormalfont(UIFont::systemFontOfSize(18));
    setSelectedFont(UIFont::systemFontOfSizeWeight(20, UIFontWeightSemibold));
    setTextColor(UIColor_colorWithHexString("7F7F7F", 1));
    setSelectedTextColor(UIColor_colorWithHexString("333333", 1));
    label()->setTextAlignment(NSTextAlignmentCenter);
}
