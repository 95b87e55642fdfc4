/*
 * Keeps preferences as one JSON object in memory and mirrors it to a file. The constructor loads
 * the file once; after that, reads come from memory and a changing setter rewrites the whole file
 * through writeLocked(). The typed getters all go through objectForKey(), which copies the value
 * out under the instance mutex, and then convert that copy without the lock. A separate mutex
 * guards the shared standard instance.
 */
#include "Foundation/NSUserDefaults.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Foundation/KVJSONReading.h"
#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"

namespace {

// A function-local static is built on first use, so the mutex is ready even if another static
// initializer asks for the defaults early.
std::mutex& standardMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<NSUserDefaults>& standardInstance() {
    static std::shared_ptr<NSUserDefaults> instance;
    return instance;
}

// The bundle identifier becomes a file name: anything but [A-Za-z0-9._-]
// is replaced so that it cannot name another folder.
std::string preferencesFileName() {
    std::string name = NSBundle::mainBundle()->bundleIdentifier();
    for (char& c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        // The check works on bytes, so a character of two UTF-8 bytes becomes "__".
        // "com.example/../x" becomes "com.example_.._x", which stays a single file name.
        if (!ok) c = '_';
    }
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "korvane";
    return name + ".json";
}

}  // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
    std::lock_guard lock(standardMutex());
    auto& instance = standardInstance();
    if (!instance) {
        // The store is built and its file read while the lock is held, so two threads making the
        // first call get the same instance.
        instance = std::make_shared<NSUserDefaults>(KVAppContainer::root() + "/Library/Preferences/" +
                                                    preferencesFileName());
    }
    return instance;
}

void NSUserDefaults::resetStandardUserDefaults() {
    // Declared before the lock so that it is destroyed after the lock is released: if this was the
    // last reference, the store is torn down outside the mutex. Callers that still hold the old
    // instance can go on using it.
    std::shared_ptr<NSUserDefaults> dropped;
    std::lock_guard lock(standardMutex());
    dropped = std::move(standardInstance());
}

NSUserDefaults::NSUserDefaults(std::string filePath) : path_(std::move(filePath)) {
    std::error_code ec;
    // The error_code overload doesn't throw. A missing file is the normal first run and leaves the
    // store empty.
    if (!std::filesystem::exists(path_, ec)) return;
    auto bytes = NSFileManager::defaultManager()->contentsAtPath(path_);
    if (!bytes) {
        NSLog("NSUserDefaults: cannot read %s; starting empty", path_.c_str());
        return;
    }
    // With exceptions off, bad JSON comes back as a discarded value. The object check also
    // matters, because key lookup, erase and insertion below need store_ to be an object.
    auto parsed = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_discarded() && parsed.is_object()) {
        store_ = std::move(parsed);
        return;
    }
    // Never merge with a damaged file: keep it for inspection and start over.
    const std::string aside = path_ + ".corrupt";
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
        NSLog("NSUserDefaults: preferences file %s is corrupt and could not be moved aside (%s); starting empty",
              path_.c_str(), ec.message().c_str());
        // Runs after the log call because it overwrites ec, which holds the reason the rename
        // failed.
        std::filesystem::remove(path_, ec);
    } else {
        NSLog("NSUserDefaults: preferences file %s is corrupt; moved it to %s and starting empty", path_.c_str(),
              aside.c_str());
    }
}

// The caller must hold mutex_, since store_ is read here and the mutex isn't recursive.
bool NSUserDefaults::writeLocked() {
    kvCreatePrivateDirectories(std::filesystem::path(path_).parent_path().string());
    // The replace handler turns invalid UTF-8 in a stored string into U+FFFD; the default handler
    // would throw from inside the setter.
    const std::string text = store_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    NSErrorPtr error;
    if (!writeToFileAtomically(path_, text, &error)) {
        NSLog("NSUserDefaults: cannot write %s: %s", path_.c_str(), error->localizedDescription().c_str());
        return false;
    }
    return true;
}

nlohmann::json NSUserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = store_.find(key);
    // Returns a copy, because a reference into store_ would outlive the lock. A null stored in the
    // file looks the same as a missing key.
    return it == store_.end() ? nlohmann::json() : *it;
}

void NSUserDefaults::setObject(const nlohmann::json& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    if (value.is_null()) {
        if (store_.erase(key) == 0) return;
    } else {
        auto it = store_.find(key);
        // An unchanged value skips the disk write. JSON numbers compare by value, so setting 1.0
        // where 1 is stored changes nothing, while true and 1 differ in type and do cause a write.
        if (it != store_.end() && *it == value) return;
        store_[key] = value;
    }
    writeLocked();
}

// nullptr becomes JSON null, which setObject treats as removal. setObject takes the lock, so it
// must not be held here.
void NSUserDefaults::removeObjectForKey(const std::string& key) { setObject(nullptr, key); }

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
    const nlohmann::json value = objectForKey(key);
    if (value.is_string()) return value.get<std::string>();
    // 42 gives "42" and 1.5 gives "1.5"; booleans, arrays and objects give nullopt.
    if (value.is_number()) return value.dump();
    return std::nullopt;
}

long NSUserDefaults::integerForKey(const std::string& key) const {
    const nlohmann::json value = objectForKey(key);
    if (value.is_number()) return KVJSONInteger<long>(value).value_or(0);
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // strtol reads the leading number and ignores the rest: "12abc" gives 12 and "abc" gives 0.
    if (value.is_string()) return std::strtol(value.get_ref<const std::string&>().c_str(), nullptr, 10);
    return 0;
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
    const nlohmann::json value = objectForKey(key);
    if (value.is_number()) return value.get<double>();
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) return std::strtod(value.get_ref<const std::string&>().c_str(), nullptr);
    return 0;
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
    const nlohmann::json value = objectForKey(key);
    if (value.is_boolean()) return value.get<bool>();
    // Compared as a double, so a fraction such as 0.5 counts as true.
    if (value.is_number()) return value.get<double>() != 0;
    return value.is_string() && NSStringBoolValue(value.get_ref<const std::string&>());
}

nlohmann::json NSUserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return store_;
}

bool NSUserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return writeLocked();
}
