#include "QVReservation/QVReserveListItemModel.h"

#include <cctype>

#include "Foundation/NSString.h"
#include "QVReservation/QVReservationJSON.h"

OBJC_REGISTER(QVReserveListItemModel);
OBJC_REGISTER(QVReservationChooseModel);

using namespace qvreservation;

std::shared_ptr<QVReserveListItemModel> QVReserveListItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReserveListItemModel>();
    m->reservationId = int64(o, "reservationId");
    m->shopId = str(o, "shopId");
    m->shopName = str(o, "shopName");
    m->itemName = str(o, "itemName");
    m->itemPicUrl = str(o, "itemPicUrl");
    m->price = str(o, "price");
    if (!m->price) {
        if (auto it = o.find("price"); it != o.end() && it->is_number()) m->price = it->dump();
    }
    m->count = int64(o, "count");
    m->reservationTime = int64(o, "reservationTime");
    m->status = int64(o, "status");
    m->orderEndTimeCountDown = number(o, "orderEndTimeCountDown");
    return m;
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
