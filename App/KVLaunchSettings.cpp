/*
 * Reads seven KV_ settings from the environment and returns one line of text for each value that
 * cannot be used, in a fixed order. An unset or empty setting passes. Text values go to the
 * parsers of the modules they belong to, while the two file settings are tried on the file system.
 * An empty result lets main go on; otherwise main prints the lines and exits with 2.
 */
#include "App/KVLaunchSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "CoreLocation/KVLocationSimulator.h"
#include "Graphics/ImageIO.h"
#include "Net/KVReachability.h"
#include "UIKit/KVDeviceProfile.h"
#include "Window/KVWindowHost.h"

namespace fs = std::filesystem;

namespace {

// getenv answers null for an unset name, which a std::string cannot be built from; unset and empty
// thus become the same.
std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// The nearest folder that exists on the way to `path`, where the keychain
// would be created.
fs::path existingAncestor(fs::path path) {
    std::error_code ec;
    while (!path.empty() && !fs::exists(path, ec)) {
        // The parent of "/" is "/" itself, so without this stop the loop would not end if even the
        // root failed the test.
        if (path == path.parent_path()) break;
        path = path.parent_path();
    }
    return path;
}

// Whether the file can be written, or made where it would be: tried for
// real (permission bits do not tell for every user and file system), leaving
// nothing behind.
bool writable(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
        // Neither O_CREAT nor O_TRUNC is given, so the probe leaves an existing keychain's
        // contents as they are.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }
    // With only /data present, /data/a/keychain is probed in /data. A bare file name has an empty
    // parent path, so its probe lands in the working directory.
    std::string probe = (existingAncestor(path.parent_path()) / ".kv-write-probe-XXXXXX").string();
    // mkstemp writes the chosen name over the X's in place, and the unlink below relies on that.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

std::vector<std::string> KVLaunchSettingProblems() {
    std::vector<std::string> problems;
    const auto say = [&problems](const char* name, const std::string& value, const std::string& accepted) {
        problems.push_back(std::string(name) + "=" + value + ": " + accepted);
    };

    if (const auto device = setting("KV_DEVICE"); !device.empty() && !KVDeviceProfile::preset(device))
        say("KV_DEVICE", device, "not a device profile; use one of " + joined(KVDeviceProfile::presetNames()));

    // main dereferences the parsed scale without testing it, which holds only because an
    // unparsable scale is reported here first.
    if (const auto scale = setting("KV_WINDOW_SCALE"); !scale.empty() && !KVWindowScaleFromText(scale))
        say("KV_WINDOW_SCALE", scale, "not a window scale; use a number from 0.25 to 4 (window pixels a point)");

    if (const auto location = setting("KV_LOCATION"); !location.empty() && !KVLocationSimulator::isValidSetting(location))
        say("KV_LOCATION", location,
            "not a location; use lat,lng[,province,city,district] or one of denied, restricted, off, nofix, ask");

    if (const auto budget = setting("KV_IMAGE_PIXEL_BUDGET"); !budget.empty() && !KVImagePixelBudgetFromText(budget))
        say("KV_IMAGE_PIXEL_BUDGET", budget,
            "not a pixel count; use a whole number of pixels, or of mebipixels with M (32M), up to 64M");

    if (const auto reach = setting("KV_REACHABILITY"); !reach.empty() && !KVReachability::isValidSetting(reach))
        say("KV_REACHABILITY", reach, "not a network state; use one of wifi, wwan, none, unknown");

    if (const auto keychain = setting("KV_KEYCHAIN"); !keychain.empty()) {
        std::error_code ec;
        const fs::path path(keychain);
        // Folders are told apart first, since opening one for writing fails too and would give the
        // less helpful message.
        if (fs::is_directory(path, ec)) {
            say("KV_KEYCHAIN", keychain, "is a folder; name the keychain file (it is created when missing)");
        } else if (!writable(path)) {
            say("KV_KEYCHAIN", keychain,
                "cannot be written, so a login could not be kept; name a file in a folder this user can write");
        }
    }

    if (const auto urls = setting("KV_SERVER_URLS"); !urls.empty()) {
        std::ifstream in(urls);
        if (!in) {
            // The false argument turns parse exceptions off: malformed or empty text gives a
            // discarded value, which is no object and so is reported as well.
            say("KV_SERVER_URLS", urls, "cannot be read; name the file kv-local-server --urls writes");
        } else if (const auto json = nlohmann::json::parse(in, nullptr, false); !json.is_object()) {
            say("KV_SERVER_URLS", urls, "is not a JSON object of the servers' URLs, as kv-local-server --urls writes");
        }
    }
    return problems;
}
