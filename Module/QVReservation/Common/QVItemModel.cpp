/*
 * Converts a reservable item from and to JSON under the same key names. Ids, texts and the price
 * are read as optional text that may also arrive as a number, while counts, limits and the flag
 * are plain values.
 */
#include "QVReservation/Common/QVItemModel.h"

#include "JQFoundation/JQJSONField.h"
#include "QVReservation/Common/QVReservationJSON.h"

OBJC_REGISTER(QVItemModel);

using namespace qvreservation;

std::shared_ptr<QVItemModel> QVItemModel::modelWithJSON(const nlohmann::json& o) {
    // Null, arrays and scalars give nullptr, so callers have to check the result.
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVItemModel>();
    m->itemId = jqfield::optTextOrNumber(o, "itemId");
    m->title = jqfield::optTextOrNumber(o, "title");
    m->picUrl = jqfield::optTextOrNumber(o, "picUrl");
    // A price sent as a number keeps its decimal text as the server wrote it.
    m->price = jqfield::optTextOrNumber(o, "price");
    m->count = jqfield::integer(o, "count");
    m->inventory = jqfield::integer(o, "inventory");
    m->areaLimit = jqfield::integer(o, "areaLimit");
    m->areaLimitTag = jqfield::boolean(o, "areaLimitTag");
    m->unitId = jqfield::optTextOrNumber(o, "unitId");
    m->unitName = jqfield::optTextOrNumber(o, "unitName");
    return m;
}

nlohmann::json QVItemModel::toJSON() const {
    nlohmann::json o = nlohmann::json::object();
    put(o, "itemId", itemId);
    put(o, "title", title);
    put(o, "picUrl", picUrl);
    put(o, "price", price);
    // These four have no unset state and are written even at 0 or false.
    o["count"] = count;
    o["inventory"] = inventory;
    o["areaLimit"] = areaLimit;
    o["areaLimitTag"] = areaLimitTag;
    put(o, "unitId", unitId);
    put(o, "unitName", unitName);
    return o;
}
