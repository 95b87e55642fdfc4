/*
 * Reads the privacy lists from the server's answer and works out which address a tapped entry
 * opens. Parsing is lenient, element by element, while the choice of address waits until
 * processedJumpUrl is called.
 */
#include "QVSetting/Classes/Privacy/QVPrivacyCenterModel.h"

#include "JQFoundation/JQJSONField.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVSetting/Classes/Setting/QVSettingItemModel.h"

namespace {

// A missing key gives an empty list, and elements that aren't objects are dropped, so the pointers
// in the result are never null and one bad element does not cost the others.
std::vector<std::shared_ptr<QVPrivacyCenterItemModel>> items(const nlohmann::json& object, const char* key) {
    std::vector<std::shared_ptr<QVPrivacyCenterItemModel>> list;
    if (const nlohmann::json* array = jqfield::array(object, key)) {
        for (const auto& element : *array)
            if (auto item = QVPrivacyCenterItemModel::modelWithJSON(element)) list.push_back(item);
    }
    return list;
}

}  // namespace

std::shared_ptr<QVPrivacyCenterItemModel> QVPrivacyCenterItemModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVPrivacyCenterItemModel>();
    model->privacyTitle = jqfield::optTextOrNumber(object, "privacyTitle");
    model->privacyUrl = jqfield::optTextOrNumber(object, "privacyUrl");
    model->webViewPageFlag = jqfield::boolean(object, "webViewPageFlag");
    return model;
}

std::optional<std::string> QVPrivacyCenterItemModel::processedJumpUrl() const {
    // Tested before the flag, so a web address, "https" included, takes this way whatever
    // webViewPageFlag says.
    if (privacyUrl && privacyUrl->starts_with("http")) return QVSettingWebPageUrl(*privacyUrl);
    if ((privacyUrl && privacyUrl->starts_with("zuderezado")) || !webViewPageFlag) return privacyUrl;
    return "zuderezado://webview?url=" + QVNetConfig::sharedInstance()->getH5Host() + privacyUrl.value_or("");
}

std::shared_ptr<QVPrivacyCenterModel> QVPrivacyCenterModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVPrivacyCenterModel>();
    model->privacyCenter = items(object, "privacyCenter");
    model->otherCenter = items(object, "otherCenter");
    return model;
}
