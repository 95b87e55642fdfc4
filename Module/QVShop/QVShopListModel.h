// The data of a shop list answer: the province, whether the server ranked
// the shops, the shops and the session's items.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVShop/QVCityModel.h"
#include "QVShop/QVShopInfoModel.h"

struct QVShopCityGroup {
    QVCityModelPtr city;
    std::vector<QVShopInfoModelPtr> shops;
};

class QVShopListModel {
public:
    int64_t province = 0;
    std::string provinceName;
    bool isRanked = false;
    int64_t validTime = 0;
    std::vector<QVShopInfoModelPtr> shops;
    std::vector<std::shared_ptr<QVItemModel>> items;

    // nullptr unless `object` is an object.
    static std::shared_ptr<QVShopListModel> modelWithJSON(const nlohmann::json& object);

    // Feeds each shop its record from the shops file and drops the shops
    // that have none, keeping the server's order.
    void synchShopsData();
    // The shops of that city in list order; empty for an empty name.
    std::vector<QVShopInfoModelPtr> shopsGroupedByCityName(const std::string& cityName) const;
    std::shared_ptr<QVItemModel> itemWithId(const std::string& itemId) const;
    // Computed on first use and kept.
    const std::vector<std::string>& shopIds();
    // City code -> its group, each group's shops nearest first; computed on
    // first use and kept.
    const std::map<int64_t, QVShopCityGroup>& shopsGroupedByCityMap();

private:
    std::optional<std::vector<std::string>> shopIds_;
    std::optional<std::map<int64_t, QVShopCityGroup>> groups_;
};

using QVShopListModelPtr = std::shared_ptr<QVShopListModel>;
