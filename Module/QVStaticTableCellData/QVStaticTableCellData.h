// The app's static row description (the same fields as
// JQStaticTableViewCellData) that can be copied: a copy is always of this
// class, shares the model and the selection object, and has its own
// identifier.
#pragma once

#include <cfloat>
#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/LWStaticTableViewCellData.h"

class QVStaticTableCellData : public LWStaticTableViewCellData {
    OBJC_CLASS(QVStaticTableCellData, LWStaticTableViewCellData)
public:
    QVStaticTableCellData() = default;

    // -copyWithZone:
    std::shared_ptr<QVStaticTableCellData> copy() const;

    const std::optional<std::string>& cellIdentifier() const { return cellIdentifier_; }
    void setCellIdentifier(std::optional<std::string> identifier) { cellIdentifier_ = std::move(identifier); }
    long long tag() const { return tag_; }
    void setTag(long long tag) { tag_ = tag; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double h) { sectionHeaderHeight_ = h; }
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double h) { sectionFooterHeight_ = h; }
    const id& didSelModel() const { return didSelModel_; }
    void setDidSelModel(id model) { didSelModel_ = std::move(model); }
    unsigned long long cornerType() const { return cornerType_; }
    void setCornerType(unsigned long long type) { cornerType_ = type; }

private:
    std::optional<std::string> cellIdentifier_;
    long long tag_ = 0;
    // The smallest positive normal double: the table shows no header/footer.
    double sectionHeaderHeight_ = DBL_MIN;
    double sectionFooterHeight_ = DBL_MIN;
    id didSelModel_;
    unsigned long long cornerType_ = 0;
};
