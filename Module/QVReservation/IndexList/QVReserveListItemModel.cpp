#include "QVReservation/IndexList/QVReserveListItemModel.h"

#include <cctype>

#include "Foundation/NSDateFormatter.h"
#include "Foundation/NSString.h"
#include "JQFoundation/JQJSONField.h"
#include "QVReservation/Common/QVReservationJSON.h"

OBJC_REGISTER(QVReserveListItemModel);
OBJC_REGISTER(QVReservationChooseModel);

using namespace qvreservation;

std::shared_ptr<QVReserveListItemModel> QVReserveListItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReserveListItemModel>();
    m->reservationId = jqfield::integer(o, "reservationId");
    m->itemId = jqfield::optTextOrNumber(o, "itemId");
    m->shopId = jqfield::optTextOrNumber(o, "shopId");
    m->itemName = jqfield::optTextOrNumber(o, "itemName");
    m->itemPicUrl = jqfield::optTextOrNumber(o, "itemPicUrl");
    // A price sent as a fractional number is written in exact hundredths,
    // never through the binary float the number was parsed into.
    if (const auto* price = jqfield::member(o, "price"); price && price->is_number_float())
        m->price = QVReservationFormatCents(QVReservationPriceCents(price->dump()));
    else
        m->price = jqfield::optTextOrNumber(o, "price");
    m->count = jqfield::integer(o, "count");
    m->reservationTime = jqfield::integer(o, "reservationTime");
    m->status = jqfield::integer(o, "status");
    m->orderEndTimeCountDown = jqfield::real(o, "orderEndTimeCountDown");
    m->reserveStartTime = jqfield::integer(o, "reserveStartTime");
    m->sessionName = jqfield::optTextOrNumber(o, "sessionName");
    m->sessionType = jqfield::integer(o, "sessionType");
    m->isChoosed = jqfield::boolean(o, "isChoosed");
    m->isHead = jqfield::boolean(o, "isHead");
    m->isTail = jqfield::boolean(o, "isTail");
    return m;
}

nlohmann::json QVReserveListItemModel::toJSON() const {
    nlohmann::json o = nlohmann::json::object();
    o["reservationId"] = reservationId;
    put(o, "itemId", itemId);
    put(o, "shopId", shopId);
    put(o, "itemName", itemName);
    put(o, "itemPicUrl", itemPicUrl);
    put(o, "price", price);
    o["count"] = count;
    o["status"] = status;
    o["reservationTime"] = reservationTime;
    o["reserveStartTime"] = reserveStartTime;
    put(o, "sessionName", sessionName);
    o["sessionType"] = sessionType;
    o["orderEndTimeCountDown"] = orderEndTimeCountDown;
    o["isChoosed"] = isChoosed;
    o["isHead"] = isHead;
    o["isTail"] = isTail;
    return o;
}

std::string QVReserveListItemModel::getTimeFromTimestamp(int64_t ms) {
    NSDateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd");
    return formatter.stringFromDate(static_cast<double>(ms / 1000));
}

std::string QVReserveListItemModel::timeText() const {
    return "预约时间：" + getTimeFromTimestamp(reserveStartTime);
}

std::string QVReserveListItemModel::statusText() const {
    switch (status) {
        case 0: return "静候申购结果";
        case 1: return "申购失败";
        case 2:
        case 3:
        case 4: return "申购成功";
        default: return "";
    }
}

std::string QVReserveListItemModel::tagSessionName() const {
    return sessionType == 2 ? sessionName.value_or("") : std::string();
}

std::string QVReserveListItemModel::getTimeName() const {
    if (sessionType != 2) return "";
    if (sessionName && !sessionName->empty()) return *sessionName;
    if (reserveStartTime == 0) return "";
    // The hour and minute of the session's start, read from the date
    // itself rather than cut out of a text formatted for the device's clock.
    NSDateFormatter formatter;
    formatter.setDateFormat("HH:mm");
    return formatter.stringFromDate(static_cast<double>(reserveStartTime / 1000)) + "场";
}

void QVReservationChooseModel::setIsChoosed(bool chosen) {
    isChoosed = chosen;
    isAllChoosed = chosen;
    for (const auto& item : items) item->isChoosed = chosen;
}

int64_t QVReservationPriceCents(const std::optional<std::string>& price) {
    if (!price) return 0;
    const std::string& s = *price;
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[i])) ||
                           (s[i] == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))))
        return 0;
    int64_t whole = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        if (whole > INT64_MAX / 1000) return 0;  // beyond any price
        whole = whole * 10 + (s[i] - '0');
    }
    int64_t fraction = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        int digits = 0;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, ++digits) {
            if (digits < 2) fraction = fraction * 10 + (s[i] - '0');
            else if (digits == 2 && s[i] >= '5') fraction += 1;
        }
        if (digits == 1) fraction *= 10;
    }
    const int64_t cents = whole * 100 + fraction;
    return negative ? -cents : cents;
}

std::string QVReservationFormatCents(int64_t cents) {
    const bool negative = cents < 0;
    const int64_t a = negative ? -cents : cents;
    return NSStringFormat("%s%lld.%02lld", negative ? "-" : "", static_cast<long long>(a / 100),
                          static_cast<long long>(a % 100));
}
