/*
 * Builds a preset avatar from one server element field by field; no single field is required, so
 * only an element that isn't an object is refused.
 */
#include "QVSetting/Classes/Avatar/QVSelectAvatarModel.h"

#include "JQFoundation/JQJSONField.h"

std::shared_ptr<QVSelectAvatarModel> QVSelectAvatarModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVSelectAvatarModel>();
    model->id = jqfield::integer(object, "id");
    model->avatarUrl = jqfield::textOrNumber(object, "avatarUrl");
    model->selected = jqfield::boolean(object, "selected");
    return model;
}
