// One load of the mall: the category view model loads the start pool (whose
// answer names every pool and carries the start pool's content); on success
// the pool bar's items are built from the pool list with the start pool
// selected (the first pool when the start key names none).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryViewModel.h"
#include "QVMall/Classes/Mall/QVMallSegmentViewModel.h"

class QVMallViewModel : public std::enable_shared_from_this<QVMallViewModel> {
public:
    explicit QVMallViewModel(std::string itemPoolSourceKey);

    void requestDataWithCallBack(QVMallLoadCallBack callBack);

    const std::string& itemPoolSourceKey() const { return itemPoolSourceKey_; }
    const QVMallCategoryViewModelPtr& categoryViewModel() const { return categoryViewModel_; }
    // Absent until a load succeeds.
    const QVMallSegmentViewModelPtr& segmentViewModel() const { return segmentViewModel_; }
    bool isCategoryViewModelConsumed() const { return isCategoryViewModelConsumed_; }
    void setIsCategoryViewModelConsumed(bool consumed) { isCategoryViewModelConsumed_ = consumed; }

private:
    std::string itemPoolSourceKey_;
    QVMallCategoryViewModelPtr categoryViewModel_;
    QVMallSegmentViewModelPtr segmentViewModel_;
    bool isCategoryViewModelConsumed_ = false;
};
using QVMallViewModelPtr = std::shared_ptr<QVMallViewModel>;
