// The description of one row of a static table (or one item of a
// collection): which cell class to make (its name is the reuse identifier),
// which operations fill the cell and handle a tap, the row height and the
// model. The record never makes cells nor calls the operations itself.
//
// Operations are named entries of the owner's (or the cell's) method table
// taking two objects: LWStaticTableCellSig.
#pragma once

#include <memory>
#include <string>

#include "Runtime/Runtime.h"

using LWStaticTableCellSig = void(const id& first, const id& second);

class LWStaticTableViewCellData : public NSObject {
    OBJC_CLASS(LWStaticTableViewCellData, NSObject)
public:
    LWStaticTableViewCellData() = default;

    objc::Class* cellClass() const { return cellClass_; }
    void setCellClass(objc::Class* cls) { cellClass_ = cls; }
    // The reuse identifier: the cell class's name ("" without a class).
    std::string cellReuseIdentifier() const { return cellClass_ ? cellClass_->name() : std::string(); }
    const SEL& cellCustomSEL() const { return cellCustomSEL_; }
    void setCellCustomSEL(SEL sel) { cellCustomSEL_ = std::move(sel); }
    const SEL& cellSelectSEL() const { return cellSelectSEL_; }
    void setCellSelectSEL(SEL sel) { cellSelectSEL_ = std::move(sel); }
    double cellHeight() const { return cellHeight_; }
    void setCellHeight(double h) { cellHeight_ = h; }
    const id& model() const { return model_; }
    void setModel(id model) { model_ = std::move(model); }

private:
    objc::Class* cellClass_ = nullptr;
    SEL cellCustomSEL_;
    SEL cellSelectSEL_;
    double cellHeight_ = 0;
    id model_;
};
