/*
 * Passes the load on to the category view model and rebuilds the bar's items before the caller's
 * callback runs, so that callback can already read them.
 */
#include "QVMall/Classes/Mall/QVMallViewModel.h"

QVMallViewModel::QVMallViewModel(std::string itemPoolSourceKey)
    : itemPoolSourceKey_(std::move(itemPoolSourceKey)),
      categoryViewModel_(std::make_shared<QVMallCategoryViewModel>(itemPoolSourceKey_)) {}

void QVMallViewModel::requestDataWithCallBack(QVMallLoadCallBack callBack) {
    std::weak_ptr<QVMallViewModel> weak = weak_from_this();
    categoryViewModel_->requestDataWithCallBack([weak, callBack](bool success, const std::optional<std::string>& message) {
        auto self = weak.lock();
        // If this object is gone by then, the caller's callback is not run either.
        if (!self) return;
        if (success)
            self->segmentViewModel_ =
                std::make_shared<QVMallSegmentViewModel>(self->itemPoolSourceKey_, self->categoryViewModel_->categoryList());
        if (callBack) callBack(success, message);
    });
}
