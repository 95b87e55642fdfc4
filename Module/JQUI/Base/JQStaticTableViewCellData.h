// A static row description with the fields the app's screens add: an
// identifier, a tag, the section's header and footer heights (read from the
// section's first row), the object used on selection and the corner position
// of the cell in a rounded group.
#pragma once

#include <cfloat>
#include <optional>
#include <string>

#include "JQUI/Base/LWStaticTableViewCellData.h"

// Corner positions: 0 none, 1 top, 2 middle, 3 bottom, 4 single.
using JQCellCornerType = unsigned long long;

// The smallest positive normal double: a header or footer height the table
// treats as none (0 would give the standard height).
inline constexpr double JQStaticSectionNoHeight = DBL_MIN;

class JQStaticTableViewCellData : public LWStaticTableViewCellData {
    OBJC_CLASS(JQStaticTableViewCellData, LWStaticTableViewCellData)
public:
    JQStaticTableViewCellData() = default;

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
    JQCellCornerType cornerType() const { return cornerType_; }
    void setCornerType(JQCellCornerType type) { cornerType_ = type; }

private:
    std::optional<std::string> cellIdentifier_;
    long long tag_ = 0;
    double sectionHeaderHeight_ = JQStaticSectionNoHeight;
    double sectionFooterHeight_ = JQStaticSectionNoHeight;
    id didSelModel_;
    JQCellCornerType cornerType_ = 0;
};
