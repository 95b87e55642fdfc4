// Loads one pool of the mall and turns the answer into the category page's
// sections: the CDN copy first, the API host when the CDN call fails or its
// answer names no pool with an id; the API's outcome is final.
//
// A good answer (at least one pool with an id) replaces the pools and the
// sections; a banner section when the answer has a top banner (only the
// first is shown), a main section with the entries of type 1. Pools without
// an id are dropped, and of pools sharing an id only the first is kept, so
// the mall's segment bar never shows two segments of one pool. Anything
// else leaves the view model as it was.
//
// A request failure reports (false, "未检测到网络信号"); an answer that is not
// usable reports (false, no message). The callback runs at most once, on
// the main thread; a view model that is gone when its CDN answer arrives
// does not go on to the API.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryModel.h"
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategorySectionViewModel.h"

using QVMallLoadCallBack = std::function<void(bool success, const std::optional<std::string>& message)>;

class QVMallCategoryViewModel : public std::enable_shared_from_this<QVMallCategoryViewModel> {
public:
    static constexpr const char* kNoNetworkMessage = "未检测到网络信号";
    static constexpr size_t kPageSize = 20;

    explicit QVMallCategoryViewModel(std::optional<std::string> itemPoolSourceKey);
    // A property-by-property copy: it shares the section and cell models.
    QVMallCategoryViewModel(const QVMallCategoryViewModel&) = default;
    ~QVMallCategoryViewModel();

    void requestDataWithCallBack(QVMallLoadCallBack callBack);

    // The key sent in the path; unset: "0".
    const std::optional<std::string>& itemPoolSourceKey() const { return itemPoolSourceKey_; }
    const std::vector<QVMallCategoryCategoryItemModelPtr>& categoryList() const { return categoryList_; }
    const std::vector<QVMallCategorySectionViewModelPtr>& sectionViewModels() const { return sectionViewModels_; }
    const std::string& title() const { return title_; }

    // Takes one answer's data; the outcome the caller is told.
    bool processModel(const QVMallCategoryModelPtr& model);

private:
    void inner_requestDataWithIsCDN(bool isCDN, QVMallLoadCallBack callBack);
    void processFurtherModel(const QVMallCategoryModel& model);

    std::optional<std::string> itemPoolSourceKey_;
    std::vector<QVMallCategoryCategoryItemModelPtr> categoryList_;
    std::vector<QVMallCategorySectionViewModelPtr> sectionViewModels_;
    std::vector<QVMallCategorySectionViewModelPtr> mSectionViewModels_;
    std::string title_;
};
using QVMallCategoryViewModelPtr = std::shared_ptr<QVMallCategoryViewModel>;
