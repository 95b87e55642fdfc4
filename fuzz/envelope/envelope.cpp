// Response bodies as the server (or anything posing as it) sends them: the
// serializer's judgement of a 200 JSON response, the envelope
// {"code", "message", "data"} mapped by the root class, the data object
// mapped by a data class, and the errors built from them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSURL.h"
#include "Net/NSHTTPURLResponse.h"
#include "QVNetworking/QVDataClass.h"
#include "QVNetworking/QVResponseSerializer.h"
#include "QVNetworking/QVRootClass.h"

namespace {

// A data object read with from_json, as the app's plain payload structs are.
struct GoodsItem {
    std::string goodsId;
    std::string title;
    double price = 0;
    std::vector<std::string> images;
};

void from_json(const nlohmann::json& j, GoodsItem& item) {
    j.at("goodsId").get_to(item.goodsId);
    j.at("title").get_to(item.title);
    item.price = j.value("price", 0.0);
    if (j.contains("images")) j.at("images").get_to(item.images);
}

// A data object that is a model class of its own.
class MemberInfo : public QVNetBaseModel {
public:
    static std::shared_ptr<MemberInfo> modelWithJSON(const nlohmann::json& j) {
        return QVNetBaseModel::modelWithJSON<MemberInfo>(j);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const NSData body(data, data + size);
    static const auto url = NSURL::URLWithString("https://api.example.test/v1/goods/list");
    static const auto response = NSHTTPURLResponse::create(url, 200, "HTTP/1.1", {{"Content-Type", "application/json"}});

    const auto outcome = QVResponseSerializer::serialize(body, response, nullptr);
    const QVRootClass root = QVRootClass::of<QVNetBaseModel>();
    const auto envelope = QVResponseSerializer::envelope(body, root);
    // A body the serializer accepts as JSON maps to an envelope exactly when it is an object.
    if (outcome.body && outcome.body->is_object() != static_cast<bool>(envelope)) __builtin_trap();

    (void)QVResponseSerializer::errorOfAnswer(envelope);
    // A failure's error is asked for only of a failed call, as the request does.
    if (outcome.error || envelope) {
        (void)QVResponseSerializer::errorOfFailure(outcome, envelope, false);
    }
    if (!envelope) return 0;
    (void)envelope->description();
    for (const QVDataClass& dataClass :
         {QVDataClass::of<GoodsItem>(), QVDataClass::of<MemberInfo>(), QVDataClass::dictionary(), QVDataClass{}}) {
        (void)QVResponseSerializer::dataObject(dataClass, *envelope);
    }
    return 0;
}
