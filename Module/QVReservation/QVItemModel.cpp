#include "QVReservation/QVItemModel.h"

#include "QVReservation/QVReservationJSON.h"

OBJC_REGISTER(QVItemModel);

using namespace qvreservation;

std::shared_ptr<QVItemModel> QVItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVItemModel>();
    m->itemId = str(o, "itemId");
    m->title = str(o, "title");
    m->picUrl = str(o, "picUrl");
    m->price = str(o, "price");
    if (!m->price) {
        // A price sent as a number keeps its decimal text as the server wrote it.
        if (auto it = o.find("price"); it != o.end() && it->is_number()) m->price = it->dump();
    }
    m->count = int64(o, "count");
    m->inventory = int64(o, "inventory");
    m->areaLimit = int64(o, "areaLimit");
    m->areaLimitTag = boolean(o, "areaLimitTag");
    m->unitId = str(o, "unitId");
    m->unitName = str(o, "unitName");
    return m;
}

nlohmann::json QVItemModel::toJSON() const {
    nlohmann::json o = nlohmann::json::object();
    put(o, "itemId", itemId);
    put(o, "title", title);
    put(o, "picUrl", picUrl);
    put(o, "price", price);
    o["count"] = count;
    o["inventory"] = inventory;
    o["areaLimit"] = areaLimit;
    o["areaLimitTag"] = areaLimitTag;
    put(o, "unitId", unitId);
    put(o, "unitName", unitName);
    return o;
}
