// One record row of the reservation records, as the choose screen reads it,
// and a shop group of the choose screen. Both flip their chosen state on a tap.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

class QVReserveListChooseModelProtocol {
public:
    virtual ~QVReserveListChooseModelProtocol() = default;
    virtual void chooseStateChange() = 0;
};

class QVReserveListItemModel : public NSObject, public QVReserveListChooseModelProtocol {
    OBJC_CLASS(QVReserveListItemModel, NSObject)
public:
    int64_t reservationId = 0;
    std::optional<std::string> shopId;
    std::optional<std::string> shopName;
    std::optional<std::string> itemName;
    std::optional<std::string> itemPicUrl;
    std::optional<std::string> price;
    int64_t count = 0;
    int64_t reservationTime = 0;  // ms
    int64_t status = 0;
    double orderEndTimeCountDown = 0;
    bool isChoosed = false;
    bool isHead = false;
    bool isTail = false;

    // "￥" (U+FFE5) and the price as the server wrote it.
    std::string priceText() const { return "￥" + price.value_or(""); }
    void chooseStateChange() override { isChoosed = !isChoosed; }

    static std::shared_ptr<QVReserveListItemModel> modelWithJSON(const nlohmann::json& object);
};

class QVReservationChooseModel : public NSObject, public QVReserveListChooseModelProtocol {
    OBJC_CLASS(QVReservationChooseModel, NSObject)
public:
    std::optional<std::string> shopId;
    std::optional<std::string> shopName;
    std::vector<std::shared_ptr<QVReserveListItemModel>> items;
    bool isChoosed = false;
    bool isAllChoosed = false;

    // Sets the group's flags and every record's chosen state.
    void setIsChoosed(bool chosen);
    void chooseStateChange() override { setIsChoosed(!isChoosed); }
};

// Exact money: a price text in hundredths. Text that does not start with a
// number counts 0; digits beyond the second decimal round half up.
int64_t QVReservationPriceCents(const std::optional<std::string>& price);
// "1234.50" from hundredths.
std::string QVReservationFormatCents(int64_t cents);
