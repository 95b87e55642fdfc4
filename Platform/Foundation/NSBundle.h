// Bundles: a folder holding resources directly and "Info.json" (the app's
// information dictionary). Localized strings live in
// "<lang>.lproj/<table>.strings.json" as a JSON object of key -> text.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSURL.h"
#include "Runtime/Runtime.h"

class NSBundle : public NSObject {
    OBJC_CLASS(NSBundle, NSObject)
public:
    // The folder named by KV_BUNDLE, else the one given to setMainBundlePath,
    // else "<folder of the executable>/korvane-mall.bundle". The folder need
    // not exist (lookups then find nothing).
    static std::shared_ptr<NSBundle> mainBundle();
    // Sets the main bundle folder and drops the cached main bundle.
    static void setMainBundlePath(const std::string& path);
    // The bundle of a folder (one instance per folder); nullptr when the
    // folder does not exist. Info.json is optional.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);
    // Among the bundles made so far (main bundle included); nullptr if none.
    static std::shared_ptr<NSBundle> bundleWithIdentifier(const std::string& identifier);
    static std::vector<std::shared_ptr<NSBundle>> allBundles();

    // Language of localized lookups: the one set here, else the bundle's
    // CFBundleDevelopmentRegion, else "en". "Base.lproj" is tried after it.
    static void setPreferredLanguage(const std::string& language);  // "" = default

    std::string bundlePath() const { return path_; }
    std::string resourcePath() const { return path_; }
    std::string bundleIdentifier() const;  // "" when Info.json has none

    // type "" means name already carries its extension (or has none).
    // Searched: <resources>/<subdir>/<file>, then <lang>.lproj/<subdir>/<file>,
    // then Base.lproj/<subdir>/<file> (folders count: "x.bundle" is a resource);
    // nullopt when none exists or the name climbs out of the bundle ("..").
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
                                               const std::string& subdirectory = "") const;
    std::shared_ptr<NSURL> URLForResource(const std::string& name, const std::string& type,
                                          const std::string& subdirectory = "") const;

    const nlohmann::json& infoDictionary() const { return info_; }  // an object, maybe empty
    nlohmann::json objectForInfoDictionaryKey(const std::string& key) const;  // null when absent

    // The text for key in table ("" = "Localizable"); when missing, value
    // (if not empty), else key.
    std::string localizedStringForKey(const std::string& key, const std::string& value,
                                      const std::string& table = "") const;

    explicit NSBundle(std::string path);

private:
    std::string language() const;
    std::string path_;
    nlohmann::json info_ = nlohmann::json::object();
    mutable std::mutex tablesMutex_;
    mutable std::map<std::string, nlohmann::json> tables_;  // "<lang>/<table>" -> object
};
