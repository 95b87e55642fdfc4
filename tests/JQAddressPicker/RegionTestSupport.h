// Shared by the region tests: a main bundle in a temporary folder holding the
// picker's resource bundle (as the app ships it, or with a table a test
// writes) and a region file where the offline-resource store finds it, and a small region tree with every shape the
// pickers meet: a municipality, a city without districts, a district with
// towns and one without, codes written as numbers and as text.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSBundle.h"
#include "JQAddressPicker/JQAdressPickerItem.h"
#include "QVWebResource/QVWebResourceManager.h"
#include "support/TestSupport.h"

namespace regiontest {

inline std::filesystem::path sourceRoot() { return KV_SOURCE_ROOT; }

inline const char* kSmallTree = R"({
  "code": [13, "11", 34, 50],
  "prov": ["河北省", "北京市", "安徽省", "重庆市"],
  "countryMap": {"11": {"enName": "Beijing", "areaCode": "86"}, "13": {"enName": "Hebei"}},
  "code13": [1301, 1302], "prov13": ["石家庄市", "保定市"],
  "codeprov13city1301": [130102, "130104"], "prov13city1301": ["新华区", "桥西区"],
  "codecity1301district130102": ["130102001", "130102002"], "city1301district130102": ["建北街道", "青园街道"],
  "code11": [1101], "prov11": ["北京市"],
  "codeprov11city1101": [110101, 110105], "prov11city1101": ["东城区", "朝阳区"],
  "code34": [3401], "prov34": ["合肥市"],
  "codeprov34city3401": [340102], "prov34city3401": ["瑶海区"],
  "code50": [5001], "prov50": ["重庆市"],
  "codeprov50city5001": [500101], "prov50city5001": ["万州区"]
})";

// A main bundle of its own for each test: the picker's bundle from the
// source tree (or a given override table) and, optionally, a region file.
class RegionBundle {
public:
    explicit RegionBundle(const std::string& overrideTable = "")
        : dir_("kv-region"), previous_(NSBundle::mainBundle()->bundlePath()) {
        const auto bundle = dir_.path() / "korvane-mall.bundle";
        const auto picker = bundle / "JQAddressPicker.bundle";
        std::filesystem::create_directories(picker);
        if (overrideTable.empty())
            std::filesystem::copy(sourceRoot() / "Resources/JQAddressPicker.bundle", picker,
                                  std::filesystem::copy_options::recursive);
        else
            kvtest::writeFile(picker / "polyphonic_region.json", overrideTable);
        kvtest::writeFile(bundle / "Info.json", R"({"CFBundleIdentifier": "com.korvane.mall.tests"})");
        NSBundle::setMainBundlePath(bundle.string());
        JQAdressPickerItem::resetOverrideTableForTesting();
        path_ = bundle;
    }
    // The program's own main bundle comes back (other tests of the program
    // keep their certificate there).
    ~RegionBundle() {
        NSBundle::setMainBundlePath(previous_);
        JQAdressPickerItem::resetOverrideTableForTesting();
    }
    std::filesystem::path path() const { return path_; }
    // The region file as the app ships it: the offline resource's built-in
    // copy, which the store answers while its recorded version is the
    // built-in one.
    void writeRegionFile(const std::string& text) const {
        kvtest::writeFile(path_ / "QVWebResource.bundle" / "address.json", text);
        QVWebResourceManager::sharedManager()->updateVerion(0, "addressConfig");
    }

private:
    kvtest::TempDir dir_;
    std::string previous_;
    std::filesystem::path path_;
};

}  // namespace regiontest
