// The row model of a product card (kind 106) and the product entries it
// holds. As with picture cards, every row is its own model of the whole card.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVHome/Data/QVHomePageCardModel.h"
#include "Runtime/Runtime.h"

// The product itself, nested in an entry. A field the server leaves out stays at its default, so
// an empty text can mean absent.
class QVHomePageOneProductModel : public NSObject {
    OBJC_CLASS(QVHomePageOneProductModel, NSObject)
public:
    std::string categoryId;
    std::string categoryName;
    std::string itemCode;
    std::string itemName;
    int64_t outPrice = 0;
    std::string pictureUrl;
    std::string priceStringWithYuan;
    std::string unitId;
    std::string unitName;

    static std::shared_ptr<QVHomePageOneProductModel> modelWithJSON(const nlohmann::json& object);
};

// One place in the product card. It has its own pictureUrl, read separately from the one in item;
// neither is filled from the other.
class QVHomePageOuterProductModel : public NSObject {
    OBJC_CLASS(QVHomePageOuterProductModel, NSObject)
public:
    double aspectRatio = 0;
    std::string desc;
    std::shared_ptr<QVHomePageOneProductModel> item;  // nullptr when absent
    int64_t jumpType = 0;
    std::string jumpUrl;
    std::string pictureUrl;

    static std::shared_ptr<QVHomePageOuterProductModel> modelWithJSON(const nlohmann::json& object);
};
using QVHomePageOuterProductModelPtr = std::shared_ptr<QVHomePageOuterProductModel>;

// A sibling of QVHomePageCardModel, not a subclass: a cell that casts its row to the picture card
// type gets null for this one.
class QVHomePageProductModel : public QVHomePageRowModel {
    OBJC_CLASS(QVHomePageProductModel, QVHomePageRowModel)
public:
    // localMediaIndex selects the entry a row shows and must be checked against the size.
    std::vector<QVHomePageOuterProductModelPtr> mediaUrls;
    std::vector<std::string> subTitles;
    std::string tipTitle;
    std::string tipUrl;
    std::string title;
    // A negative number from the server is stored as 0.
    uint64_t type = 0;

    static std::shared_ptr<QVHomePageProductModel> modelWithJSON(const nlohmann::json& object);
};
using QVHomePageProductModelPtr = std::shared_ptr<QVHomePageProductModel>;
