// The one owner of the app's replaceable data files (shops, regions, app and
// tracking configuration, the request-key image): a registry of the files,
// the installed version of each (user defaults "kQVWebResourceVersionDBKey"),
// the manifest check against the CDN, and download, digest check, unpacking
// and install of every file whose published version is higher. Readers ask
// resourcePathWithKey each time they load and never build paths themselves.
//
// An update either completes or leaves the installed file and its stored
// version as they were: the package is checked before anything is touched,
// unpacked into a private folder of its own, and the new file is renamed
// over the old one in one step.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVWebResource/QVWebResourceArchive.h"
#include "QVWebResource/QVWebResourceConfigItemModel.h"
#include "QVWebResource/QVWebResourceConfigProtocol.h"

inline const std::string kQVWebResourceVersionDBKey = "kQVWebResourceVersionDBKey";

class QVWebResourceManager : public std::enable_shared_from_this<QVWebResourceManager> {
public:
    static std::shared_ptr<QVWebResourceManager> sharedManager();

    // Starts the manifest request; on success, downloads what is newer.
    void checkConfig();
    // The current file of a key: the bundle's copy while the stored version
    // is the built-in one, else the installed copy (falling back to the
    // bundle's); nil for an unknown key, a key without stored version, or
    // when no file exists. Any thread.
    std::optional<std::string> resourcePathWithKey(const std::string& key) const;
    std::optional<long> resourceVersion(const std::string& key) const;

    // A class whose key is already registered replaces the first. Classes
    // whose file name is not a plain file name are refused (it becomes part
    // of paths).
    void registerResourceConfigClass(const QVWebResourceConfigClass& configClass);
    void clearLocalDataAndMaps();
    void updateVerion(long version, const std::string& key);
    nlohmann::json localWebResourceVersionMap() const;
    void updateLocalWebResourceVersionMap(const nlohmann::json& map);

    // The bounds of unpacking one package (bytes written, entries); a
    // package past them fails like a damaged one. Any thread.
    static QVWebResourceUnpackLimits unpackLimits();
    static void setUnpackLimits(const QVWebResourceUnpackLimits& limits);

    static std::vector<QVWebResourceConfigClass> resourceConfigs();
    static std::string bundleWebResourcePath();
    static std::string localWebResourcePath();
    static std::optional<std::string> MD5OfFile(const std::string& path);

    std::map<std::string, QVWebResourceConfigClass> resourceConfigsMap() const;
    nlohmann::json configMap() const;

    // The update pass over a manifest's data object (what checkConfig runs
    // on success); on the main thread.
    void onCheckResourceConfigSuccess();
    // Downloads and installs one entry; the work ends on the download queue.
    void downloadResrouce(const QVWebResourceConfigItemModel& model);

    // The shared manager is the app's; tests make their own with
    // std::make_shared to see creation run against a given container.
    QVWebResourceManager();

private:
    void loadAllResourcesConfig();
    void initializeConfigVersion();
    void install(const QVWebResourceConfigItemModel& model, const std::string& packagePath);

    mutable std::mutex registryMutex_;
    std::map<std::string, QVWebResourceConfigClass> resourceConfigsMap_;
    nlohmann::json configMap_;
    std::mutex versionDBAccessLock_;
};
