// A section of the category page: its rows' cell models. The two kinds are
// the top banner section (one banner row) and the main section (the
// products); at most one of each, the banner first.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryCellModel.h"

class QVMallCategorySectionViewModel {
public:
    explicit QVMallCategorySectionViewModel(std::vector<QVMallCategoryCellModelPtr> cellModels)
        : cellModels(std::move(cellModels)) {}
    virtual ~QVMallCategorySectionViewModel() = default;
    std::vector<QVMallCategoryCellModelPtr> cellModels;
};
using QVMallCategorySectionViewModelPtr = std::shared_ptr<QVMallCategorySectionViewModel>;

class QVMallCategoryTopBannerSectionViewModel : public QVMallCategorySectionViewModel {
public:
    using QVMallCategorySectionViewModel::QVMallCategorySectionViewModel;
};

class QVMallCategoryMainSectionViewModel : public QVMallCategorySectionViewModel {
public:
    using QVMallCategorySectionViewModel::QVMallCategorySectionViewModel;
};
