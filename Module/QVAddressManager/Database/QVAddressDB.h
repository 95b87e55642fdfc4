// The process-wide region tree: province, city, district and town, read from
// the region file "address.json" on a background queue and published on the
// main queue, each level sorted by index letter with its letter groups
// marked.
//
// The file (codes may be JSON numbers or strings; keys use their text):
//   "code", "prov"                          top-level codes and names
//   "countryMap": {P: {"enName", "areaCode"}}  per top-level entry, optional
//   "code"+P, "prov"+P                      cities of province P
//   "codeprov"+P+"city"+C, "prov"+P+"city"+C  districts of city C
//   "codecity"+C+"district"+D, "city"+C+"district"+D  towns of district D
// A missing member is an empty level. A level has as many entries as its
// code array; entry i takes name i, so a shorter name array (or a value of
// the wrong type) is a broken file and yields no tree at all.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "JQAddressPicker/JQAdressPickerItem.h"
#include "Runtime/Runtime.h"

inline const std::string kQVAddressResourceKey = "addressConfig";

class QVAddressDB : public NSObject {
    OBJC_CLASS(QVAddressDB, NSObject)
public:
    // Made once; making it starts the first load (fetchWithCallBack without
    // a callback), which the AppConfig launch module does at launch.
    static std::shared_ptr<QVAddressDB> sharedDB();

    // Starts a load in the background and returns at once. When it ends, on
    // the main queue, addresses() becomes the new tree (nil when the file
    // could not be read or built; empty when it is not JSON) and then the
    // callback, if any, runs. Called while a load is on its way, it waits for
    // that load instead of starting another. Main thread only.
    void fetchWithCallBack(std::function<void()> callBack);

    // The current tree; read on the main thread.
    const std::optional<JQAdressPickerItemList>& addresses() const { return addresses_; }

    // The sorted, marked top level built from a parsed file (an object
    // without the members gives an empty list). Throws on a broken file.
    static JQAdressPickerItemList loadAddressInfo(const nlohmann::json& file);
    // Marks isHead / isLast over a sorted list and answers its distinct
    // first letters in list order.
    static std::vector<std::string> congfigFirstCharacterForAry(JQAdressPickerItemList& items);

    // Where the region file is: the offline resource "addressConfig" as the
    // offline-resource store answers it (its bundled copy in
    // "QVWebResource.bundle" until a newer one is installed). A provider set
    // here takes its place.
    using ResourcePathProvider = std::function<std::optional<std::string>()>;
    static void setResourcePathProvider(ResourcePathProvider provider);
    static std::optional<std::string> resourcePath();

private:
    std::optional<JQAdressPickerItemList> addresses_;
    // Callbacks of the load on its way (empty when none is).
    std::vector<std::function<void()>> waiting_;
};
