// Strings in the keychain under a key (a generic password whose account is
// the key), for checking statistics on a device. Failures are logged through
// the statistics log sink with the key, the step and the status; the stored
// value never is. Nil or empty keys do nothing.
#pragma once

#include <optional>
#include <string>

class OVSKeychain {
public:
    // A nil string deletes the key's entry.
    static void setStringForKey(const std::optional<std::string>& value, const std::string& key);
    static std::optional<std::string> stringForKey(const std::string& key);
    static void deleteStringForKey(const std::string& key);
};
