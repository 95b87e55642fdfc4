/*
 * Maps bundle folders to NSBundle objects and looks up resources, Info.json values and localized
 * text in them. A process-wide registry holds one object per normalized path, along with the main
 * bundle and the preferred language, all behind one mutex. The main bundle is worked out on first
 * use and kept until its path is set again. An object reads Info.json once, when it is made, and a
 * strings table when it is first asked for, keeping its tables behind a mutex of its own.
 */
#include "Foundation/NSBundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"

namespace {

// main, when set, is also an entry of byPath. Nothing here removes an entry, so a registered
// bundle lives as long as the registry.
struct Registry {
    std::mutex mutex;
    std::string mainPathSetting;
    std::string preferredLanguage;
    std::shared_ptr<NSBundle> main;
    std::map<std::string, std::shared_ptr<NSBundle>> byPath;  // every bundle made so far
};

Registry& registry() {
    static Registry r;
    return r;
}

// Turns different spellings of a folder, such as "/a/b/" and "/a/./b", into one map key.
// weakly_canonical accepts a path that does not exist, as the main bundle's may not; on an error
// the path is used as given. The size test keeps the root "/" from becoming empty.
std::string normalized(const std::string& path) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    std::string out = ec ? path : canonical.string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string executableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resource names may name subfolders but may not climb out of the bundle.
bool climbsOut(const std::string& relative) {
    if (!relative.empty() && relative[0] == '/') return true;
    // Whole parts are compared, so "a..b" passes while "a/../b" is refused even though it would
    // stay inside.
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return true;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return false;
}

nlohmann::json readJSONObject(const std::string& path, const char* what) {
    std::error_code ec;
    // A missing file silently gives an empty object; an unreadable or malformed one gives the same
    // but is logged. Callers can thus use find without testing the type.
    if (!std::filesystem::exists(path, ec)) return nlohmann::json::object();
    auto bytes = NSFileManager::defaultManager()->contentsAtPath(path);
    if (!bytes) {
        NSLog("NSBundle: cannot read %s %s", what, path.c_str());
        return nlohmann::json::object();
    }
    // The final false turns off parse exceptions, so bad JSON comes back as a discarded value.
    auto parsed = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        NSLog("NSBundle: %s %s is corrupt (not a JSON object); ignoring it", what, path.c_str());
        return nlohmann::json::object();
    }
    return parsed;
}

}  // namespace

NSBundle::NSBundle(std::string path) : path_(std::move(path)) {
    info_ = readJSONObject(path_ + "/Info.json", "information file");
}

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.main) return r.main;
    std::string path;
    if (const char* env = std::getenv("KV_BUNDLE"); env && *env) path = env;
    else if (!r.mainPathSetting.empty()) path = r.mainPathSetting;
    else path = executableFolder() + "/korvane-mall.bundle";
    path = normalized(path);
    // A bundle already made for this folder by bundleWithPath is reused, so both ways lead to the
    // same object.
    auto& slot = r.byPath[path];
    // The constructor runs with the registry mutex held, and std::mutex is not recursive, so it
    // must not call anything that takes that lock, language() included.
    if (!slot) slot = std::make_shared<NSBundle>(path);
    r.main = slot;
    return r.main;
}

void NSBundle::setMainBundlePath(const std::string& path) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.mainPathSetting = path;
    // The former main bundle stays in byPath and can still be found by identifier; the new path is
    // resolved at the next mainBundle call.
    r.main.reset();
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
    // Tested on every call, so a folder deleted since gives nullptr even if its bundle is still
    // registered.
    if (path.empty() || !isDirectory(path)) return nullptr;
    const std::string key = normalized(path);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.byPath[key];
    if (!slot) slot = std::make_shared<NSBundle>(key);
    return slot;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithIdentifier(const std::string& identifier) {
    if (identifier.empty()) return nullptr;
    // Makes sure the main bundle is registered. It has to come before the lock below, which
    // mainBundle takes itself.
    mainBundle();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The main bundle wins when several share the identifier; the others are tried in path order.
    if (r.main && r.main->bundleIdentifier() == identifier) return r.main;
    for (const auto& [path, bundle] : r.byPath)
        if (bundle->bundleIdentifier() == identifier) return bundle;
    return nullptr;
}

std::vector<std::shared_ptr<NSBundle>> NSBundle::allBundles() {
    mainBundle();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::shared_ptr<NSBundle>> all;
    for (const auto& [path, bundle] : r.byPath) all.push_back(bundle);
    return all;
}

void NSBundle::setPreferredLanguage(const std::string& language) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Applies to every bundle from its next lookup on. Cached tables need no clearing, as their
    // keys include the language.
    r.preferredLanguage = language;
}

std::string NSBundle::language() const {
    {
        // The block releases the lock before info_ is read; info_ does not change after
        // construction and needs none.
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (!r.preferredLanguage.empty()) return r.preferredLanguage;
    }
    auto region = info_.find("CFBundleDevelopmentRegion");
    if (region != info_.end() && region->is_string() && !region->get_ref<const std::string&>().empty())
        return region->get<std::string>();
    return "en";
}

std::string NSBundle::bundleIdentifier() const {
    auto it = info_.find("CFBundleIdentifier");
    return it != info_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

nlohmann::json NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    auto it = info_.find(key);
    // A key stored as JSON null cannot be told from an absent one.
    return it == info_.end() ? nlohmann::json() : *it;
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type,
                                                     const std::string& subdirectory) const {
    if (name.empty()) return std::nullopt;
    std::string file = name;
    // Both "png" and ".png" turn "logo" into "logo.png".
    if (!type.empty()) file += (type[0] == '.' ? "" : ".") + type;
    std::string relative = subdirectory.empty() ? file : subdirectory + "/" + file;
    // Checked on the joined path, so the subdirectory is covered too.
    if (climbsOut(relative)) return std::nullopt;
    for (const std::string& folder : {std::string(), language() + ".lproj/", std::string("Base.lproj/")}) {
        const std::string candidate = path_ + "/" + folder + relative;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0) return candidate;
    }
    return std::nullopt;
}

std::shared_ptr<NSURL> NSBundle::URLForResource(const std::string& name, const std::string& type,
                                                const std::string& subdirectory) const {
    auto path = pathForResource(name, type, subdirectory);
    return path ? NSURL::fileURLWithPath(*path) : nullptr;
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::string& table) const {
    const std::string tableName = table.empty() ? "Localizable" : table;
    if (!climbsOut(tableName)) {
        for (const std::string& lang : {language(), std::string("Base")}) {
            const std::string cacheKey = lang + "/" + tableName;
            // Held while the file is read, so threads asking for the same table load it once.
            std::lock_guard lock(tablesMutex_);
            auto it = tables_.find(cacheKey);
            if (it == tables_.end()) {
                const std::string file = path_ + "/" + lang + ".lproj/" + tableName + ".strings.json";
                // A missing or malformed file is cached as an empty object too, so this bundle
                // does not try it again.
                it = tables_.emplace(cacheKey, readJSONObject(file, "strings table")).first;
            }
            // An absent key, or a value that is not a string, falls through to Base and then to
            // the default.
            auto entry = it->second.find(key);
            if (entry != it->second.end() && entry->is_string()) return entry->get<std::string>();
        }
    }
    return value.empty() ? key : value;
}
