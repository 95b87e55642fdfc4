// The start state of the device's permission answers, for runs and test
// programs that want a device other than one never asked: KV_PERMISSIONS
// holds "kind=state" pairs separated by commas, for example
//   KV_PERMISSIONS="camera=denied,photos=limited,notifications=ask,cellular=restricted"
// Each stand-in reads its own kind (camera, photos, notifications, cellular)
// and knows its own states; location has KV_LOCATION of its own.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

// The state given for `kind`, lower-cased and trimmed; nullopt when the
// setting is missing or names no state for it.
inline std::optional<std::string> KVPermissionSetting(const std::string& kind) {
    const char* setting = std::getenv("KV_PERMISSIONS");
    if (!setting || !*setting) return std::nullopt;
    auto trim = [](std::string text) {
        const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
        text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
        text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    };
    std::stringstream in(setting);
    std::optional<std::string> found;
    for (std::string pair; std::getline(in, pair, ',');) {
        const auto equals = pair.find('=');
        if (equals == std::string::npos) continue;
        if (trim(pair.substr(0, equals)) != kind) continue;
        std::string state = trim(pair.substr(equals + 1));
        if (!state.empty()) found = std::move(state);  // the last one given wins
    }
    return found;
}
