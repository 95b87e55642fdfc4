/*
 * Copies a row description through its getters and setters, so the copy can be given another
 * identifier, tag or height without touching the source.
 */
#include "QVStaticTableCellData/QVStaticTableCellData.h"

OBJC_REGISTER(QVStaticTableCellData);

// A field added to this class or its base needs a line here too, else copies carry its default.
std::shared_ptr<QVStaticTableCellData> QVStaticTableCellData::copy() const {
    auto copy = std::make_shared<QVStaticTableCellData>();
    copy->setCellClass(cellClass());
    copy->setCellCustomSEL(cellCustomSEL());
    copy->setCellSelectSEL(cellSelectSEL());
    copy->setCellHeight(cellHeight());
    copy->setModel(model());
    copy->setCellIdentifier(cellIdentifier());
    copy->setTag(tag());
    copy->setSectionHeaderHeight(sectionHeaderHeight());
    copy->setSectionFooterHeight(sectionFooterHeight());
    copy->setDidSelModel(didSelModel());
    copy->setCornerType(cornerType());
    return copy;
}
