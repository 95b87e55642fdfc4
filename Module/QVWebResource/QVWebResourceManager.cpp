/*
 * Keeps the registered offline resource files up to date and answers which copy of each is
 * current, the bundled or the installed one. checkConfig fetches the manifest, its success handler
 * compares versions and starts a download for each newer entry, and install verifies, unpacks and
 * moves the file into place before recording its version. The version map in the user defaults
 * ties both halves together, since resourcePathWithKey chooses the copy by it. registryMutex_
 * guards the registered configs and the last manifest, while versionDBAccessLock_ covers the
 * change of a single version.
 */
#include "QVWebResource/QVWebResourceManager.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "JQLog/JQLog.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "QVNetworking/QVDataClass.h"
#include "QVNetworking/QVSafeBase.h"
#include "QVWebResource/QVWebResourceArchive.h"
#include "QVWebResource/QVWebResourceConfigRequest.h"
#include "QVWebResource/QVWebResourceConfigs.h"
#include "QVWebResource/QVWebResourceDownloader.h"

namespace {

constexpr const char* kManagerName = "QVWebResourceManager";

std::string describe(const NSErrorPtr& error) { return error ? error->localizedDescription() : "(null)"; }

// lstat looks at the path itself, so a symbolic link is not a regular file here even when it
// points to one.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool fileExists(const std::string& path) { return NSFileManager::defaultManager()->fileExistsAtPath(path); }

// A file name that stays one path component.
bool isPlainFileName(const std::string& name) {
    // The name is appended to the bundle, unpack and install folders, so a slash or ".." would
    // lead elsewhere. An embedded zero byte would cut the path short once it is passed on as a C
    // string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A stored value that cannot be read as an integer counts as version 0, so any positive manifest
// version is newer.
long versionValue(const nlohmann::json& value) {
    return KVJSONInteger<long>(value).value_or(0);
}

// A private folder of its own for one package's entries, so that nothing of
// an earlier or concurrent unpacking (or a planted link) is in the way.
std::optional<std::string> makeUnpackFolder() {
    const std::string tmp = NSTemporaryDirectory();
    kvCreatePrivateDirectories(tmp);
    std::string pattern = NSStringByAppendingPathComponent(tmp, "WebResource-unpack-XXXXXX");
    // mkdtemp replaces the six X characters in the string itself, so pattern holds the real folder
    // name afterwards. It creates the folder for the owner only and fails rather than reuse an
    // existing one.
    if (!::mkdtemp(pattern.data())) return std::nullopt;
    return pattern;
}

void removeTree(const std::string& path) {
    // The error_code overload reports failure without throwing. This runs from a destructor, where
    // an escaping exception would end the process.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);  // never follows links
}

// Moves the new file over the old one in one step: a reader sees the old
// copy or the new one, never none. Across file systems the copy is written
// beside the target first.
bool replaceFile(const std::string& source, const std::string& target, std::string& failure) {
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    // Only EXDEV, source and target on different file systems, can be solved by copying. Other
    // errors are reported as they are.
    if (errno != EXDEV) {
        failure = std::strerror(errno);
        return false;
    }
    const std::string partial = target + ".partial";
    std::error_code ec;
    // Overwriting lets a partial file left by an interrupted run be replaced instead of blocking
    // the update.
    std::filesystem::copy_file(source, partial, std::filesystem::copy_options::overwrite_existing, ec);
    // The rename is tried only after a complete copy, and both names are now in the same folder,
    // so this step is atomic again. The message below comes from whichever of the two failed.
    if (ec || ::rename(partial.c_str(), target.c_str()) != 0) {
        failure = ec ? ec.message() : std::strerror(errno);
        ::unlink(partial.c_str());
        return false;
    }
    ::chmod(target.c_str(), kKVPrivateFileMode);
    return true;
}

// Readers of the request-key image find the offline copy through the store.
const bool kSafeBaseProvider = [] {
    // This registration runs during static initialization. The manager is fetched inside the
    // lambda, so it is not constructed until the first lookup, when the user defaults and the
    // configs are needed.
    QVSafeBase::setResourcePathProvider(
        [](const std::string& key) { return QVWebResourceManager::sharedManager()->resourcePathWithKey(key); });
    return true;
}();

}  // namespace

// The manager has to be owned by a shared_ptr, because checkConfig and downloadResrouce use
// weak_from_this, which gives an empty pointer for an object without such an owner.
std::shared_ptr<QVWebResourceManager> QVWebResourceManager::sharedManager() {
    static const std::shared_ptr<QVWebResourceManager> manager = std::make_shared<QVWebResourceManager>();
    return manager;
}

QVWebResourceManager::QVWebResourceManager() {
    // Registration comes first: initializeConfigVersion goes through the registered configs and
    // would find none to record.
    loadAllResourcesConfig();
    initializeConfigVersion();
}

namespace {
// The limits belong to the process and not to a manager. They are handed out as a copy under this
// mutex, so a change affects only unpackings that start later.
std::mutex gUnpackLimitsMutex;
QVWebResourceUnpackLimits gUnpackLimits;
}  // namespace

QVWebResourceUnpackLimits QVWebResourceManager::unpackLimits() {
    std::lock_guard lock(gUnpackLimitsMutex);
    return gUnpackLimits;
}

void QVWebResourceManager::setUnpackLimits(const QVWebResourceUnpackLimits& limits) {
    std::lock_guard lock(gUnpackLimitsMutex);
    gUnpackLimits = limits;
}

std::vector<QVWebResourceConfigClass> QVWebResourceManager::resourceConfigs() {
    return {QVWebResourceInfoConfig::configClass(), QVWebResourceShopsConfig::configClass(),
            QVWebResourceAddressConfig::configClass(), QVWebResourceQVTrackingConfig::configClass(),
            QVWebResourceAppConfig::configClass()};
}

void QVWebResourceManager::loadAllResourcesConfig() {
    for (const auto& config : resourceConfigs()) registerResourceConfigClass(config);
}

void QVWebResourceManager::registerResourceConfigClass(const QVWebResourceConfigClass& configClass) {
    // A config without a key or with a name that is not a single path component is dropped
    // silently. Later code can therefore append the file name to a folder unchecked.
    if (!configClass || configClass->resourceKey().empty() || !isPlainFileName(configClass->resourceFileName())) return;
    std::lock_guard lock(registryMutex_);
    // Registering a second config under the same key replaces the first.
    resourceConfigsMap_[configClass->resourceKey()] = configClass;
}

// Answers a copy, so callers can loop over it, log and start downloads without holding the
// registry lock.
std::map<std::string, QVWebResourceConfigClass> QVWebResourceManager::resourceConfigsMap() const {
    std::lock_guard lock(registryMutex_);
    return resourceConfigsMap_;
}

nlohmann::json QVWebResourceManager::configMap() const {
    std::lock_guard lock(registryMutex_);
    return configMap_;
}

// Raises stored versions to at least what the bundle ships, and adds keys not stored yet. With a
// shipped version of 3, a stored 2 becomes 3, while a stored 5 stays because a newer copy was
// installed. Keys without a registered config are left alone.
void QVWebResourceManager::initializeConfigVersion() {
    const nlohmann::json stored = localWebResourceVersionMap();
    bool changed = !stored.is_object();
    nlohmann::json map = stored.is_object() ? stored : nlohmann::json::object();
    for (const auto& [key, config] : resourceConfigsMap()) {
        const long builtIn = config->resourceVersion();
        if (!map.contains(key)) {
            map[key] = builtIn;
            changed = true;
            JQLogInfo("Initialize resource version: %ld", builtIn);
        } else if (versionValue(map[key]) < builtIn) {
            map[key] = builtIn;
            changed = true;
            JQLogInfo("Update resource version: %ld", builtIn);
        }
    }
    // The defaults are written only when something differs, so an ordinary start costs no write.
    if (changed) updateLocalWebResourceVersionMap(map);
}

// Anything stored that is not an object reads as null, so callers test is_object before looking up
// a key.
nlohmann::json QVWebResourceManager::localWebResourceVersionMap() const {
    nlohmann::json map = NSUserDefaults::standardUserDefaults()->objectForKey(kQVWebResourceVersionDBKey);
    return map.is_object() ? map : nlohmann::json();
}

void QVWebResourceManager::updateLocalWebResourceVersionMap(const nlohmann::json& map) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(map, kQVWebResourceVersionDBKey);
    defaults->synchronize();
}

void QVWebResourceManager::updateVerion(long version, const std::string& key) {
    if (key.empty()) return;
    // The lock spans reading, changing and storing the whole map. Without it, two updates at once
    // could each start from the old map, and the later store would drop the other's key.
    std::lock_guard lock(versionDBAccessLock_);
    nlohmann::json map = localWebResourceVersionMap();
    if (!map.is_object()) map = nlohmann::json::object();
    map[key] = version;
    updateLocalWebResourceVersionMap(map);
}

// No value means that nothing is recorded for the key, which is different from 0, the answer for a
// recorded version that is unreadable or really 0.
std::optional<long> QVWebResourceManager::resourceVersion(const std::string& key) const {
    if (key.empty()) return std::nullopt;
    const nlohmann::json map = localWebResourceVersionMap();
    if (!map.is_object() || !map.contains(key)) return std::nullopt;
    return versionValue(map[key]);
}

void QVWebResourceManager::clearLocalDataAndMaps() {
    const std::string folder = localWebResourcePath();
    if (fileExists(folder)) {
        NSErrorPtr error;
        if (!NSFileManager::defaultManager()->removeItemAtPath(folder, &error)) NSLog("delete Error");
    }
    // The map is emptied even when the folder could not be removed. The next check then takes each
    // local version as 0 and downloads every registered entry with a positive manifest version.
    updateLocalWebResourceVersionMap(nlohmann::json::object());
}

std::string QVWebResourceManager::bundleWebResourcePath() {
    if (auto bundle = NSBundle_jq_bundleNamed("QVWebResource")) return bundle->bundlePath();
    // Fallback for when the bundle lookup finds nothing. The path is only composed here, and
    // callers check for the file itself.
    return NSStringByAppendingPathComponent(NSBundle::mainBundle()->bundlePath(), "QVWebResource.bundle");
}

std::string QVWebResourceManager::localWebResourcePath() {
    const auto dirs = NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, true);
    return NSStringByAppendingPathComponent(dirs.empty() ? std::string() : dirs.front(), "WebResource");
}

std::optional<std::string> QVWebResourceManager::MD5OfFile(const std::string& path) {
    return QVSafeBase::fileMD5ForPath(path);
}

// Picks the copy by version first and by presence second. With a shipped version of 0, a stored 0
// gives the bundled file, while a stored 7 gives the installed file, or the bundled one if that is
// gone. An unregistered key or one without a stored version gives no path.
std::optional<std::string> QVWebResourceManager::resourcePathWithKey(const std::string& key) const {
    QVWebResourceConfigClass config;
    {
        std::lock_guard lock(registryMutex_);
        auto it = resourceConfigsMap_.find(key);
        if (it == resourceConfigsMap_.end()) return std::nullopt;
        // Sharing ownership of the config lets the lock end here, before the file system is
        // touched.
        config = it->second;
    }
    const auto stored = resourceVersion(key);
    if (!stored) return std::nullopt;
    const std::string bundled = NSStringByAppendingPathComponent(bundleWebResourcePath(), config->resourceFileName());
    // Equal versions mean the bundle holds the current copy, so a file left in the install folder
    // from an earlier version is not considered.
    if (*stored == config->resourceVersion()) {
        if (fileExists(bundled)) return bundled;
        return std::nullopt;
    }
    const std::string installed = NSStringByAppendingPathComponent(localWebResourcePath(), config->resourceFileName());
    if (fileExists(installed)) return installed;
    if (fileExists(bundled)) return bundled;
    return std::nullopt;
}

void QVWebResourceManager::checkConfig() {
    auto request = std::make_shared<QVWebResourceConfigRequest>();
    // The request holds the manager only weakly, so a pending check does not keep it alive, and an
    // answer that comes too late is ignored.
    std::weak_ptr<QVWebResourceManager> weakSelf = weak_from_this();
    request->startWithSuccess(
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                   const std::any& data) {
            auto self = weakSelf.lock();
            const nlohmann::json* raw = QVRawData(data);
            if (!self || !raw || raw->is_null()) return;
            {
                // The lock is confined to this block because the handler called next takes the
                // same mutex again through configMap.
                std::lock_guard lock(self->registryMutex_);
                self->configMap_ = *raw;
            }
            self->onCheckResourceConfigSuccess();
        },
        nullptr);
}

void QVWebResourceManager::onCheckResourceConfigSuccess() {
    const nlohmann::json manifest = configMap();
    if (!manifest.is_object()) return;
    const nlohmann::json versions = localWebResourceVersionMap();
    // The loop runs over the registered configs and not the manifest, so manifest keys the app
    // does not know are ignored, and registered keys absent from the manifest are left as they
    // are.
    for (const auto& [key, config] : resourceConfigsMap()) {
        auto entry = manifest.find(key);
        if (entry == manifest.end()) continue;
        QVWebResourceConfigItemModel model = QVWebResourceConfigItemModel::modelWithJSON(*entry);
        const long remote = model.version;
        const long local = versions.is_object() && versions.contains(key) ? versionValue(versions[key]) : 0;
        // Only a strictly newer version is fetched: local 3 against remote 3 does nothing, remote
        // 4 starts a download. A missing local version counts as 0, so a manifest entry whose
        // version reads as 0 never starts one.
        if (local < remote) {
            model.localVersion = local;
            model.configProtocolImp = config;
            JQLogInfo("Start to update resource %s, remote version is: %ld, local version is: %ld", key.c_str(), remote,
                      local);
            downloadResrouce(model);
        } else {
            JQLogInfo("No need to update resource %s, remote version is: %ld, local version is: %ld", key.c_str(),
                      remote, local);
        }
    }
}

void QVWebResourceManager::downloadResrouce(const QVWebResourceConfigItemModel& model) {
    std::weak_ptr<QVWebResourceManager> weakSelf = weak_from_this();
    // The model is captured by value, because the completion runs after this call and the caller's
    // loop variable are gone.
    QVWebResourceDownloader::sharedDownloader()->downloadFileWithUrlStr(
        model.url, [weakSelf, model](const std::shared_ptr<NSURLResponse>&, const std::optional<std::string>& filePath,
                                     const NSErrorPtr& error) {
            // No package file exists in this case, so there is nothing to delete.
            if (error || !filePath) {
                JQLogError("%s: Download failed, error is: %s", kManagerName, describe(error).c_str());
                return;
            }
            auto self = weakSelf.lock();
            // The package is deleted after this line whether the install succeeded, failed or was
            // skipped because the manager is gone.
            if (self) self->install(model, *filePath);
            ::unlink(filePath->c_str());
        });
}

// Runs as part of the download's completion, on the serial download queue, so installs started by
// downloads do not overlap. Each step returns on failure before the installed file and its version
// are touched, which leaves the previous copy in use.
void QVWebResourceManager::install(const QVWebResourceConfigItemModel& model, const std::string& packagePath) {
    const auto& config = model.configProtocolImp;
    if (!config) return;
    // The digest is checked before the archive is opened, so a truncated or altered package is
    // never unpacked. The comparison is exact, including the case of the hex digits.
    const auto digest = MD5OfFile(packagePath);
    if (!digest || *digest != model.md5) {
        JQLogError("%s: Checksum failed, error is: %s", kManagerName, "(null)");
        return;
    }
    const auto folder = makeUnpackFolder();
    if (!folder) {
        JQLogError("%s: Uncompression failed, error is: %s", kManagerName,
                   (std::string("cannot make the unpack folder: ") + std::strerror(errno)).c_str());
        return;
    }
    // Removes the unpack folder on every return below, after success as well as failure. It is
    // declared before unpacking starts because a failed unpacking can leave entries behind.
    struct FolderRemover {
        std::string path;
        ~FolderRemover() { removeTree(path); }
    } remover{*folder};

    NSErrorPtr unzipError;
    if (!QVWebResourceArchive::unzipFileAtPath(packagePath, *folder, &unzipError, nullptr, unpackLimits())) {
        JQLogError("%s: Uncompression failed, error is: %s", kManagerName, describe(unzipError).c_str());
        return;
    }
    const std::string source = NSStringByAppendingPathComponent(*folder, config->resourceFileName());
    const std::string installDir = localWebResourcePath();
    const std::string target = NSStringByAppendingPathComponent(installDir, config->resourceFileName());
    // The file must lie at the top level of the package under the config's own name. Other entries
    // are not installed and vanish with the unpack folder.
    if (!isRegularFile(source)) {
        JQLogError("File not found at: %s", source.c_str());
        return;
    }
    bool isDirectory = false;
    // The folder is missing before the first install and after clearLocalDataAndMaps. A plain file
    // at this path also leads to the creation attempt, whose failure ends the install.
    if (!NSFileManager::defaultManager()->fileExistsAtPath(installDir, &isDirectory) || !isDirectory) {
        std::error_code ec;
        if (!kvCreatePrivateDirectories(installDir, &ec)) {
            JQLogError("Faild to create dirctory at path: %s, error is: %s", installDir.c_str(), ec.message().c_str());
            return;
        }
    }
    // Only the log depends on this check, since replaceFile puts the new file over an existing one
    // by itself.
    if (fileExists(target)) JQLogInfo("%s alerady existed, will be deleted firstly.", target.c_str());
    std::string failure;
    if (!replaceFile(source, target, failure)) {
        JQLogError("Failed to move file from %s to %s, error is: %s", source.c_str(), target.c_str(), failure.c_str());
        return;
    }
    // The version is recorded only once the file is in place. If the process stops between the two
    // steps, the old number remains and the next check downloads the package again, instead of a
    // new version being recorded for an old file.
    updateVerion(model.version, config->resourceKey());
    // The callback comes last, so whoever reacts by asking for the path already gets the new
    // version and file.
    if (config->respondsToResourceUpdated()) config->resourceUpdated();
}
