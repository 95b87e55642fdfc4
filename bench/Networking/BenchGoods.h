// The goods list the networking benchmarks fetch: its route on the local
// server, the data it answers (in the app's envelope), the plain model the
// main pipeline maps it to and the main pipeline's request for it (each
// program registers the request class once: OBJC_REGISTER(kvbench::GoodsRequest)).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"

namespace kvbench {

inline constexpr const char* kGoodsPath = "/xhr/front/bench/goods";
inline constexpr size_t kGoodsCount = 20;

struct Goods {
    struct Item {
        int64_t id = 0;
        std::string name;
        double price = 0;
    };
    std::vector<Item> items;
    int64_t total = 0;
};

inline void from_json(const nlohmann::json& j, Goods::Item& item) {
    j.at("id").get_to(item.id);
    j.at("name").get_to(item.name);
    j.at("price").get_to(item.price);
}

inline void from_json(const nlohmann::json& j, Goods& goods) {
    j.at("items").get_to(goods.items);
    j.at("total").get_to(goods.total);
}

// {"items": [{"id", "name", "price"} x kGoodsCount], "total"}: about 1 KB.
inline nlohmann::json goodsData() {
    nlohmann::json items = nlohmann::json::array();
    for (size_t i = 0; i < kGoodsCount; ++i)
        items.push_back({{"id", i}, {"name", "商品 " + std::to_string(i)}, {"price", 19.9 + static_cast<double>(i)}});
    return {{"items", items}, {"total", kGoodsCount}};
}

class GoodsRequest : public QVBaseRequest {
    OBJC_CLASS(GoodsRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kGoodsPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<Goods>(); }
};

}  // namespace kvbench
