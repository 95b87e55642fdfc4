// One reservation made: the element of the per-member records list (the
// same JSON form the page bridge reads) and of a reserve answer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

class QVReservationResultModel : public NSObject {
    OBJC_CLASS(QVReservationResultModel, NSObject)
public:
    std::optional<std::string> itemId;
    int64_t reservationId = 0;
    int64_t sessionId = 0;
    std::optional<std::string> shopId;

    static std::shared_ptr<QVReservationResultModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
};
