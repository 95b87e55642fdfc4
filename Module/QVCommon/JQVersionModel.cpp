#include "QVCommon/JQVersionModel.h"

OBJC_REGISTER(JQVersionModel);

namespace {

// The upgrade map: the server's data as it came; its members are strings.
std::optional<std::string> stringMember(const nlohmann::json& data, const char* key) {
    if (!data.is_object()) return std::nullopt;
    auto it = data.find(key);
    if (it == data.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::shared_ptr<JQVersionModel> JQVersionModel::modelWithJSON(const nlohmann::json& data) {
    auto model = std::make_shared<JQVersionModel>();
    model->version = stringMember(data, "version");
    model->plist = stringMember(data, "plist");
    model->url = stringMember(data, "url");
    return model;
}
