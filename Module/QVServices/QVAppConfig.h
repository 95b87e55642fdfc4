// The app configuration that ships as the encrypted offline resource
// "qvappconfig" (file "qvappconfig.json"): {"config": {"key", "common",
// "ios"}}. "key" is RSA-encrypted (QVRSA); "common" and "ios" are AES texts
// (QVAESDecryptString) under that key's text and the settings of
// QVAppConfigSettings. Loaded once per process, when the singleton is made;
// readers may call from any thread and get their defaults until the load has
// finished.
//
// A resource that does not decrypt or parse is logged once and reported once
// to the crash kit, and leaves the map as it was, so every lookup keeps its
// built-in default; the log line never carries the configuration's values.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

inline const std::string kQVAppConfigResourceKey = "qvappconfig";

class QVAppConfig : public NSObject {
    OBJC_CLASS(QVAppConfig, NSObject)
public:
    // The singleton; making it starts the load (config()).
    static std::shared_ptr<QVAppConfig> shared();

    // Starts a load of the resource; the map changes on the main queue.
    void config();

    std::optional<nlohmann::json> theDecryptedMap() const;
    void setTheDecryptedMap(std::optional<nlohmann::json> map);

    // map[group][key]; the default when group or key is nil, the value is
    // missing, or the group is not a dictionary (logged).
    nlohmann::json getCommonByGroupNameKeyDefaultValue(const std::optional<std::string>& group,
                                                       const std::optional<std::string>& key,
                                                       const nlohmann::json& defaultValue) const;
    // map["specific"], or nil.
    std::optional<nlohmann::json> theSpecificData() const;

    // The JSON value of the text; nil when it does not parse.
    static std::optional<nlohmann::json> getJsonObjectFromJsonString(const std::optional<std::string>& text);

    // Where the resource is read from; by default the offline-resource store.
    using ResourcePathProvider = std::function<std::optional<std::string>()>;
    static void setResourcePathProvider(ResourcePathProvider provider);

    // Loads finished so far (successful or not), for tests that wait.
    size_t kvFinishedLoads() const;

private:
    void finishLoad(const std::optional<std::string>& plainKey, const nlohmann::json& common, const nlohmann::json& ios);
    void failLoad(const std::string& why);
    mutable std::shared_mutex lock_;
    std::optional<nlohmann::json> theInnerDecryptedMap_;
    std::atomic<size_t> finishedLoads_{0};
};
