// The recommendation feed's models: one recommended good, a category, and
// the data of a popular-goods page.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QVCommodityItemModel {
public:
    std::string itemCode;  // the code of the last item held is the paging cursor
    std::string itemName;
    std::string pictureUrl;
    std::string priceStringWithYuan;  // the currency sign, then the amount
    std::string unitName;
    std::string unitId;
    std::string outPrice;  // the price as the server wrote it, as exact decimal text; not shown
    std::string categoryId;
    std::string categoryName;
    std::string jumpUrl;
    bool isLeft = false;  // set when rows are built: the left column

    static std::shared_ptr<QVCommodityItemModel> modelWithJSON(const nlohmann::json& object);
};
using QVCommodityItemModelPtr = std::shared_ptr<QVCommodityItemModel>;

struct QVCategorySimpleModel {
    std::string id;
    std::string name;
};

class QVCommodityQueryListModel {
public:
    // nullopt: the reply had no item list at all.
    std::optional<std::vector<QVCommodityItemModelPtr>> itemList;
    std::vector<std::string> allItemCodeList;
    std::vector<QVCategorySimpleModel> categoryList;
    bool hasMore = false;

    static std::shared_ptr<QVCommodityQueryListModel> modelWithJSON(const nlohmann::json& object);
};
using QVCommodityQueryListModelPtr = std::shared_ptr<QVCommodityQueryListModel>;
