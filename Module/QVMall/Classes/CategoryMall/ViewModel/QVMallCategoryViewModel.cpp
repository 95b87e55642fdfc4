/*
 * Runs up to two requests through one helper, inner_requestDataWithIsCDN(), where the callback of
 * the first decides whether the second follows. Both answers go through processModel(), which
 * checks the pools before it touches a member, builds the sections in mSectionViewModels_ with
 * processFurtherModel() and then publishes them in one assignment. The requests hold the view
 * model weakly, so a shared_ptr must own it before a load starts.
 */
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryViewModel.h"

#include <set>

#include "QVLog/QVLogger.h"
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryListRequest.h"

QVMallCategoryViewModel::QVMallCategoryViewModel(std::optional<std::string> itemPoolSourceKey)
    : itemPoolSourceKey_(std::move(itemPoolSourceKey)) {}

QVMallCategoryViewModel::~QVMallCategoryViewModel() { QVLog(2, "QVMall", "QVMallCategoryViewModel dealloc"); }

void QVMallCategoryViewModel::requestDataWithCallBack(QVMallLoadCallBack callBack) {
    std::weak_ptr<QVMallCategoryViewModel> weak = weak_from_this();
    inner_requestDataWithIsCDN(true, [weak, callBack](bool success, const std::optional<std::string>& message) {
        auto self = weak.lock();
        if (!self) return;
        if (success) {
            if (callBack) callBack(true, message);
            return;
        }
        // The message of the failed CDN call is dropped here; the caller's callback goes along
        // unchanged and hears the API's outcome.
        self->inner_requestDataWithIsCDN(false, callBack);
    });
}

void QVMallCategoryViewModel::inner_requestDataWithIsCDN(bool isCDN, QVMallLoadCallBack callBack) {
    std::shared_ptr<QVMallCategoryListBaseRequest> request;
    if (isCDN)
        request = std::make_shared<QVMallCategoryListCDNRequest>();
    else
        request = std::make_shared<QVMallCategoryListRequest>();
    request->itemPoolSourceKey = itemPoolSourceKey_;
    request->size = kPageSize;
    std::weak_ptr<QVMallCategoryViewModel> weak = weak_from_this();
    request->startWithSuccess(
        [weak, callBack](const auto&, const auto&, const std::any& data) {
            auto self = weak.lock();
            // A view model that is gone counts as a failure, but the callback still runs.
            const bool success = self && self->processModel(QVDataObject<QVMallCategoryModel>(data));
            if (callBack) callBack(success, std::nullopt);
        },
        [callBack](const auto&, const auto&) {
            if (callBack) callBack(false, std::string(kNoNetworkMessage));
        });
}

bool QVMallCategoryViewModel::processModel(const QVMallCategoryModelPtr& model) {
    if (!model) return false;
    std::vector<QVMallCategoryCategoryItemModelPtr> categories;
    std::set<std::string> seen;
    // insert().second is true for the first use of an id only: ids "10", "3", "10" leave "10", "3"
    // in that order.
    for (const auto& category : model->categoryList)
        if (category && category->id && seen.insert(*category->id).second) categories.push_back(category);
    // Returning before the first member changes is what keeps the earlier pools and sections after
    // an unusable answer.
    if (categories.empty()) return false;

    mSectionViewModels_.clear();
    categoryList_ = std::move(categories);
    if (!model->topBanner.empty() && model->topBanner.front()) {
        auto banner = std::make_shared<QVMallCategoryBannerCellModel>();
        banner->itemModel = model->topBanner.front();
        mSectionViewModels_.push_back(
            std::make_shared<QVMallCategoryTopBannerSectionViewModel>(std::vector<QVMallCategoryCellModelPtr>{banner}));
    }
    processFurtherModel(*model);
    sectionViewModels_ = mSectionViewModels_;
    return true;
}

void QVMallCategoryViewModel::processFurtherModel(const QVMallCategoryModel& model) {
    std::vector<QVMallCategoryCellModelPtr> cells;
    // A type 1 entry with a null product is skipped as well. With no product left there is no main
    // section, yet the load still counts as a success.
    for (const auto& entry : model.itemList)
        if (entry && entry->type == 1 && entry->listItem) cells.push_back(std::make_shared<QVMallCategoryCommonCellModel>(entry->listItem));
    if (!cells.empty()) mSectionViewModels_.push_back(std::make_shared<QVMallCategoryMainSectionViewModel>(std::move(cells)));
}
