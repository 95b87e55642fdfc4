// The stores of the nearby-shops screen: every store of the shops file in
// one province and city, nearest first when the member is located.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "QVShop/QVShopInfoModel.h"

struct QVNearbyShopItemViewModel {
    QVNearbyShopItemViewModel(QVShopInfoModelPtr model, bool nearest, bool locationSuccess)
        : model(std::move(model)), nearest(nearest), locationSuccess(locationSuccess) {}
    QVShopInfoModelPtr model;
    bool nearest = false;
    bool locationSuccess = false;
    bool isNearest() const { return nearest; }
    bool isLocationSuccess() const { return locationSuccess; }

    std::string tagText() const;        // the first tag, else "到店自提"
    std::string timeText() const;       // "营业时间：%@-%@", "未知" for a missing time
    std::string enterShopText() const { return "进店选购"; }
    std::string distanceText() const;   // "距离%.1fkm"
};

using QVNearbyShopItemViewModelPtr = std::shared_ptr<QVNearbyShopItemViewModel>;

class QVNearbyShopViewModel {
public:
    std::vector<QVNearbyShopItemViewModelPtr> itemViewModels;
    std::string provinceName, cityName;

    // The city of the province's nearest store, listed as located; nothing
    // changes when the province has no store.
    void generateItemViewModelsWithProvinceName(const std::string& provinceName);
    void generateItemViewModelsWithProvinceNameCityNameIsLocationSuccess(const std::string& provinceName,
                                                                         const std::string& cityName,
                                                                         bool isLocationSuccess);
};
