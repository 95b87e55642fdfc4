// The home feed: its cards (kept as raw JSON objects, turned into row
// models when the rows are built) and the settings of the home bar (doodle,
// search entry, message entry) and of the tail row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

// The bundle and resource of the feed built into the app.
inline constexpr const char* kQVHomeBundleName = "QVHome";
inline constexpr const char* kQVHomeLocalFeedName = "localHome";

class QVHomePageDoodleModel : public NSObject {
    OBJC_CLASS(QVHomePageDoodleModel, NSObject)
public:
    std::string jumpUrl;
    // A remote picture, or the name of an image shipped with the app when it
    // does not begin with "http".
    std::string pictureUrl;

    static std::shared_ptr<QVHomePageDoodleModel> modelWithJSON(const nlohmann::json& object);
};

class QVHomeSearchModel : public NSObject {
    OBJC_CLASS(QVHomeSearchModel, NSObject)
public:
    bool display = false;
    std::string jumpUrl;
    nlohmann::json keywords = nlohmann::json::array();

    static std::shared_ptr<QVHomeSearchModel> modelWithJSON(const nlohmann::json& object);
};

class QVHomeMessageModel : public NSObject {
    OBJC_CLASS(QVHomeMessageModel, NSObject)
public:
    std::string jumpUrl;
    int64_t unReadCount = 0;

    static std::shared_ptr<QVHomeMessageModel> modelWithJSON(const nlohmann::json& object);
};

class QVHomePageResourceModel : public NSObject {
    OBJC_CLASS(QVHomePageResourceModel, NSObject)
public:
    // The card objects in display order. Elements of "cards" that are not
    // JSON objects are dropped when the feed is read: they can make no row.
    std::vector<nlohmann::json> cards;
    std::shared_ptr<QVHomePageDoodleModel> doodle;    // nullptr when absent
    std::string logoUrl;
    std::shared_ptr<QVHomeSearchModel> search;        // nullptr when absent
    std::shared_ptr<QVHomeMessageModel> message;      // nullptr when absent

    // nullptr when the value is not a JSON object.
    static std::shared_ptr<QVHomePageResourceModel> modelWithJSON(const nlohmann::json& object);
    // The feed built into the app: resource "localHome" of type "json" in the
    // bundle "QVHome". nullptr when the file is missing or not a JSON object.
    static std::shared_ptr<QVHomePageResourceModel> localData();
};
using QVHomePageResourceModelPtr = std::shared_ptr<QVHomePageResourceModel>;
