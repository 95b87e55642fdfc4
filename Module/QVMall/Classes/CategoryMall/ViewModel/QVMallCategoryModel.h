// The answer of the mall's list call (the CDN copy and the live API answer
// are the same JSON): the item pools shown as the mall's segments, an
// optional top banner and the pool's content entries.
//
// Fields are read the tolerant way the models' mapper reads them: a field of
// the wrong kind reads as unset, a number may come as its text, and entries
// that are not objects are skipped, so a malformed answer maps to a model
// the view models judge (no pool with an id, no product) instead of failing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// A pool of the mall: `id` is its key ("10" is the reservation page), absent
// when the entry carries none.
class QVMallCategoryCategoryItemModel {
public:
    std::optional<std::string> id;
    std::string name;
    static std::shared_ptr<QVMallCategoryCategoryItemModel> modelWithJSON(const nlohmann::json& object);
};
using QVMallCategoryCategoryItemModelPtr = std::shared_ptr<QVMallCategoryCategoryItemModel>;

class QVMallCategoryTopBannerItemModel {
public:
    std::string picUrl;
    std::string targetJump;
    static std::shared_ptr<QVMallCategoryTopBannerItemModel> modelWithJSON(const nlohmann::json& object);
};
using QVMallCategoryTopBannerItemModelPtr = std::shared_ptr<QVMallCategoryTopBannerItemModel>;

class QVMallCategoryBannerItemModel {
public:
    std::string picUrl;
    std::string targetJump;
    std::string processedJumpUrl() const;
    static std::shared_ptr<QVMallCategoryBannerItemModel> modelWithJSON(const nlohmann::json& object);
};
using QVMallCategoryBannerItemModelPtr = std::shared_ptr<QVMallCategoryBannerItemModel>;

// A product of the pool.
class QVMallCategoryCommonItemModel {
public:
    std::string itemCode;
    std::string itemName;
    std::string pictureUrl;
    std::string jumpUrl;
    double outPrice = 0;  // yuan
    std::string unitName;
    std::string priceStringWithYuan;
    std::string unitId;
    std::string categoryId;
    std::string categoryName;
    static std::shared_ptr<QVMallCategoryCommonItemModel> modelWithJSON(const nlohmann::json& object);
};
using QVMallCategoryCommonItemModelPtr = std::shared_ptr<QVMallCategoryCommonItemModel>;

// A content entry: type 1 is a product (`listItem`); other types are skipped.
class QVMallCategoryItemModel {
public:
    int64_t type = 0;
    QVMallCategoryCommonItemModelPtr listItem;
    std::vector<QVMallCategoryBannerItemModelPtr> listBanners;
    static std::shared_ptr<QVMallCategoryItemModel> modelWithJSON(const nlohmann::json& object);
};
using QVMallCategoryItemModelPtr = std::shared_ptr<QVMallCategoryItemModel>;

class QVMallCategoryModel {
public:
    std::vector<std::string> allItemCodeList;
    std::vector<QVMallCategoryCategoryItemModelPtr> categoryList;
    std::vector<QVMallCategoryTopBannerItemModelPtr> topBanner;
    std::vector<QVMallCategoryItemModelPtr> itemList;
    std::string title;
    bool hasMore = false;
    static std::shared_ptr<QVMallCategoryModel> modelWithJSON(const nlohmann::json& object);
};
using QVMallCategoryModelPtr = std::shared_ptr<QVMallCategoryModel>;

// Declared beside the list models; no screen reads it.
class QVMallCategoryShopCartViewModel {
public:
    unsigned long count = 0;
};

// The link a tap opens: a web address ("http…") goes to the web page route
// "zuderezado://webview?url=<the whole link form-encoded>"; any other link
// (an app address) is used as it is.
std::string QVMallProcessedJumpUrl(const std::string& link);
