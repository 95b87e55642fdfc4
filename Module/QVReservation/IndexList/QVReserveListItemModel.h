// One reservation record ("申购单") as the records screen shows it and the
// choose screen reads it, with the texts derived from it, and a shop group of
// the choose screen. Both flip their chosen state on a tap.
//
// Status: 0 waiting for the draw, 1 not won, 2 won (unpaid while
// orderEndTimeCountDown > 0), 3 and 4 won. Records are mapped and written
// back under their property names; fields the app does not know are ignored.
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
    std::optional<std::string> itemId;
    std::optional<std::string> shopId;
    std::optional<std::string> itemName;
    std::optional<std::string> itemPicUrl;
    std::optional<std::string> price;
    int64_t count = 0;
    int64_t reservationTime = 0;  // ms
    int64_t status = 0;
    double orderEndTimeCountDown = 0;
    int64_t reserveStartTime = 0;  // ms, start of the record's session
    std::optional<std::string> sessionName;
    int64_t sessionType = 0;  // 2: the session's name is shown as a tag
    bool isChoosed = false;
    bool isHead = false;
    bool isTail = false;

    // "￥" (U+FFE5) and the price as the server wrote it.
    std::string priceText() const { return "￥" + price.value_or(""); }
    void chooseStateChange() override { isChoosed = !isChoosed; }

    // "预约时间：" and the session's day.
    std::string timeText() const;
    // "yyyy-MM-dd" of ms / 1000 in the device's time zone.
    static std::string getTimeFromTimestamp(int64_t ms);
    std::string statusText() const;
    std::string tagSessionName() const;
    // The session label of a tagged session: its name, else "HH:mm场".
    std::string getTimeName() const;
    bool isUnpaidWon() const { return status == 2 && orderEndTimeCountDown > 0; }

    static std::shared_ptr<QVReserveListItemModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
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
