// The product search's reply: one product (QVSearchListItemModel), one card
// of the reply (QVSearchCardModel) and the reply's data
// (QVSearchQueryListModel). Fields are read tolerantly: a field of the wrong
// type reads as unset, numbers may come as text; an element that is not an
// object is left out of its list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QVSearchListItemModel {
public:
    std::string categoryId;
    std::string categoryName;
    std::string itemCode;  // the code of the last result held is the paging cursor
    std::string itemName;
    std::string jumpUrl;
    double outPrice = 0;
    std::string pictureUrl;
    std::string priceStringWithYuan;
    std::string unitId;
    std::string unitName;

    static std::shared_ptr<QVSearchListItemModel> modelWithJSON(const nlohmann::json& object);
};
using QVSearchListItemModelPtr = std::shared_ptr<QVSearchListItemModel>;

class QVSearchCardModel {
public:
    QVSearchListItemModelPtr listItemVO;  // nullptr when the card carries no product
    int64_t type = 0;

    static std::shared_ptr<QVSearchCardModel> modelWithJSON(const nlohmann::json& object);
};
using QVSearchCardModelPtr = std::shared_ptr<QVSearchCardModel>;

class QVSearchQueryListModel {
public:
    // nullopt: the reply had no such array.
    std::optional<std::vector<QVSearchCardModelPtr>> cardVOList;
    std::optional<std::vector<QVSearchCardModelPtr>> hotCardVOList;
    bool hasMore = false;

    static std::shared_ptr<QVSearchQueryListModel> modelWithJSON(const nlohmann::json& object);
};
using QVSearchQueryListModelPtr = std::shared_ptr<QVSearchQueryListModel>;
