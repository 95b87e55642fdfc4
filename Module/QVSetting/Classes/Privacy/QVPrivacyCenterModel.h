// The privacy centre's answer (GET "/xhr/front/user/privacy/query"): the
// rows of the screen ("privacyCenter", in server order) and "otherCenter",
// kept but shown nowhere. Fields are read the tolerant way of the models'
// mapper: a field of the wrong kind reads as unset, entries that are not
// objects are skipped.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QVPrivacyCenterItemModel {
public:
    std::optional<std::string> privacyTitle;
    // A web URL, an app route, or a path on the H5 host.
    std::optional<std::string> privacyUrl;
    // The link is the path of an H5 page on the H5 host.
    bool webViewPageFlag = false;

    // What a tap hands to the router, first match wins: a link beginning
    // with "http" opens in the web page route, form-encoded whole; an app
    // route ("zuderezado…") or a link without the flag goes unchanged; a
    // flagged path opens the H5 host's page in the web page route, host and
    // path joined as they are. nullopt without a link.
    std::optional<std::string> processedJumpUrl() const;

    static std::shared_ptr<QVPrivacyCenterItemModel> modelWithJSON(const nlohmann::json& object);
};

class QVPrivacyCenterModel {
public:
    std::vector<std::shared_ptr<QVPrivacyCenterItemModel>> privacyCenter;
    std::vector<std::shared_ptr<QVPrivacyCenterItemModel>> otherCenter;

    // nullptr for anything but a JSON object.
    static std::shared_ptr<QVPrivacyCenterModel> modelWithJSON(const nlohmann::json& object);
};
