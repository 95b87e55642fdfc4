// kv-compare-snapshots: compares every PNG the tour wrote with its reference
// picture of the same name, or (--record) makes the tour's pictures the
// references.
//
//   kv-compare-snapshots --screens DIR --references DIR --out DIR [--record]
//                        [--record-hint TEXT] [--allowances FILE]
//
// The allowances file names screens whose pixels may differ more than the
// usual one in ten thousand, one a line: "NAME.png PERCENT why", the name
// without its number ("order-qrcode.png" for "39-order-qrcode.png"); "#" starts
// a comment. It is for screens that draw the passing moment (a code that
// changes each second), never for a screen that is merely wrong.
//
// Compared, each picture that differs is written to --out as NAME.png (the
// new picture) with NAME.diff.png (its differing pixels in magenta over the
// new picture in grey), and one line names both. A picture without a
// reference, or a reference the tour no longer writes, fails with a line
// that says how to record the references. Recording replaces the folder's
// pictures with the tour's, so a screen the tour dropped leaves none behind.
// Exits 0 when everything matches (or was recorded), 1 otherwise, 2 on bad
// arguments.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "KVSnapshotCompare.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void usage() {
    std::cerr << "usage: kv-compare-snapshots --screens DIR --references DIR --out DIR [--record] [--record-hint TEXT]\n";
    std::exit(2);
}

std::vector<std::string> pngNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// NAME.png -> the share of its pixels (0-1) that may differ.
std::map<std::string, double> readAllowances(const fs::path& file) {
    std::map<std::string, double> allowances;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        double percent = 0;
        if (!(fields >> name) || name[0] == '#') continue;
        if (fields >> percent && percent > 0 && percent <= 100) allowances[name] = percent / 100;
    }
    return allowances;
}

int record(const fs::path& screens, const fs::path& references, const std::vector<std::string>& shots) {
    std::error_code ec;
    fs::create_directories(references, ec);
    for (const auto& old : pngNames(references)) {
        if (std::find(shots.begin(), shots.end(), old) == shots.end()) {
            fs::remove(references / old, ec);
            std::cout << "removed " << (references / old).string() << " (the tour no longer writes it)\n";
        }
    }
    for (const auto& name : shots) {
        if (!fs::copy_file(screens / name, references / name, fs::copy_options::overwrite_existing, ec)) {
            std::cout << "FAILED to record " << (references / name).string() << ": " << ec.message() << "\n";
            return 1;
        }
    }
    std::cout << "recorded " << shots.size() << " reference pictures in " << references.string() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path screens, references, out, allowancesFile;
    bool recording = false;
    std::string hint = "record them again with KV_RECORD_SNAPSHOTS=1";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--record") {
            recording = true;
        } else if (i + 1 < argc && arg == "--screens") {
            screens = argv[++i];
        } else if (i + 1 < argc && arg == "--references") {
            references = argv[++i];
        } else if (i + 1 < argc && arg == "--out") {
            out = argv[++i];
        } else if (i + 1 < argc && arg == "--allowances") {
            allowancesFile = argv[++i];
        } else if (i + 1 < argc && arg == "--record-hint") {
            hint = argv[++i];
        } else {
            usage();
        }
    }
    if (screens.empty() || references.empty() || out.empty()) usage();
    const auto shots = pngNames(screens);
    if (shots.empty()) {
        std::cout << "FAILED: the tour wrote no pictures to " << screens.string() << "\n";
        return 1;
    }
    if (recording) return record(screens, references, shots);

    const auto allowances = allowancesFile.empty() ? std::map<std::string, double>() : readAllowances(allowancesFile);
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    int failures = 0;
    size_t matched = 0;
    for (const auto& name : shots) {
        const fs::path referencePath = references / name;
        if (!fs::exists(referencePath)) {
            std::cout << "FAILED " << name << ": no reference picture " << referencePath.string() << "; " << hint << "\n";
            ++failures;
            continue;
        }
        std::string error;
        const auto reference = kvsnapshot::readPNG(referencePath.string(), &error);
        if (!reference) {
            std::cout << "FAILED " << name << ": the reference cannot be read (" << error << "); " << hint << "\n";
            ++failures;
            continue;
        }
        const auto actual = kvsnapshot::readPNG((screens / name).string(), &error);
        if (!actual) {
            std::cout << "FAILED " << name << ": the tour's picture cannot be read (" << error << ")\n";
            ++failures;
            continue;
        }
        const auto comparison = kvsnapshot::compare(*reference, *actual);
        size_t allowed = kvsnapshot::allowedPixels(*reference);
        // Named without the number, which moves when a step is added before.
        const std::string screen = name.substr(name.find('-') + 1);
        if (const auto it = allowances.find(screen); it != allowances.end())
            allowed = std::max(allowed, static_cast<size_t>(static_cast<double>(reference->pixels()) * it->second));
        if (!comparison.sizeDiffers && comparison.differing <= allowed) {
            ++matched;
            continue;
        }
        const std::string stem = fs::path(name).stem().string();
        const fs::path newPath = out / name, diffPath = out / (stem + ".diff.png");
        fs::copy_file(screens / name, newPath, fs::copy_options::overwrite_existing, ec);
        kvsnapshot::writePNG(diffPath.string(), comparison.marked);
        std::cout << "FAILED " << name << ": ";
        if (comparison.sizeDiffers) {
            std::cout << "the picture is " << actual->width << " x " << actual->height << ", the reference "
                      << reference->width << " x " << reference->height;
        } else {
            std::cout << comparison.differing << " pixels differ (at most " << allowed << " may)";
        }
        std::cout << "; new picture " << newPath.string() << ", differences " << diffPath.string() << "\n";
        ++failures;
    }
    for (const auto& name : pngNames(references)) {
        if (std::find(shots.begin(), shots.end(), name) == shots.end()) {
            std::cout << "FAILED " << name << ": the tour no longer writes this screen; " << hint << "\n";
            ++failures;
        }
    }
    std::cout << matched << " of " << shots.size() << " screens match their reference pictures\n";
    return failures == 0 ? 0 : 1;
}
