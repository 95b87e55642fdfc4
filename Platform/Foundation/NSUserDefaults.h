// User defaults: one JSON object stored at
// <container>/Library/Preferences/<main bundle identifier, or "korvane">.json.
//
// Every change is written through at once (atomic replace), so the file is
// durable when the setter returns; synchronize() writes again and reports
// whether the file is current. A file that cannot be parsed or is not an
// object is logged with NSLog ("... corrupt ...", with its path), moved
// aside to "<file>.corrupt" and replaced by an empty store.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

class NSUserDefaults : public NSObject {
    OBJC_CLASS(NSUserDefaults, NSObject)
public:
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // Drops the shared instance; the next standardUserDefaults() reads the
    // file of the container and bundle current at that time.
    static void resetStandardUserDefaults();

    // A store over any file (the standard one uses the path above).
    explicit NSUserDefaults(std::string filePath);
    const std::string& filePath() const { return path_; }

    nlohmann::json objectForKey(const std::string& key) const;  // null when absent
    void setObject(const nlohmann::json& value, const std::string& key);  // null removes
    void removeObjectForKey(const std::string& key);

    // A string, or a number's decimal text; nullopt otherwise.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Numbers, booleans and numeric strings convert; anything else is 0 / false.
    // boolForKey reads strings as the platform does: after blanks, a sign and
    // zeros, "Y", "y", "T", "t" or a digit 1-9 means true.
    long integerForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    void setInteger(long value, const std::string& key) { setObject(value, key); }
    void setBool(bool value, const std::string& key) { setObject(value, key); }
    void setDouble(double value, const std::string& key) { setObject(value, key); }

    nlohmann::json dictionaryRepresentation() const;  // a copy of the whole store
    bool synchronize();

private:
    bool writeLocked();
    std::string path_;
    mutable std::mutex mutex_;
    nlohmann::json store_ = nlohmann::json::object();
};
