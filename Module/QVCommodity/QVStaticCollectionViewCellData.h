// A row descriptor for collection views: which cell class draws the row,
// its reuse identifier, its size and its model.
#pragma once

#include <any>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"

struct QVStaticCollectionViewCellData {
    objc::Class* cellClass = nullptr;
    std::string cellCustomSEL;
    std::string cellSelectSEL;
    CGSize cellSize{0, 0};
    std::any model;
    std::string cellIdentifier;
    long tag = 0;
    double sectionHeaderHeight = 0;
    double sectionFooterHeight = 0;
    std::any didSelModel;
};
