/*
 * Loads the address file in the background and turns its flat JSON members into a tree of
 * provinces, cities, districts and towns, sorted and marked for a lettered list. fetchWithCallBack
 * resolves the path, runs loadFile on a global queue, then stores the result and answers the
 * waiting callers on the main queue. loadAddressInfo does the conversion, pairing codes with names
 * by index. The waiting list and the stored tree have no lock, so fetchWithCallBack belongs on the
 * main thread; a mutex guards just the path provider.
 */
#include "QVAddressManager/Database/QVAddressDB.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSError.h"
#include "Foundation/NSFileManager.h"
#include "Kits/Bugly/Bugly.h"
#include "QVLog/QVLogger.h"
#include "QVWebResource/QVWebResourceManager.h"

OBJC_REGISTER(QVAddressDB);

namespace {

constexpr const char* kLogPrefix = "QVAddressManager";

// Function-local statics are built on first use, so the provider can be set from other files'
// static initialisers whatever their order.
std::mutex& providerMutex() {
    static std::mutex m;
    return m;
}
QVAddressDB::ResourcePathProvider& provider() {
    static QVAddressDB::ResourcePathProvider p;
    return p;
}

// A code as text: a string unchanged, a number its decimal digits.
std::string codeText(const nlohmann::json& code) {
    // The result becomes part of member names, so the number 11 and the text "11" both lead to
    // "code11".
    switch (code.type()) {
        case nlohmann::json::value_t::string: return code.get<std::string>();
        case nlohmann::json::value_t::number_integer: return std::to_string(code.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: return std::to_string(code.get<uint64_t>());
        case nlohmann::json::value_t::boolean: return code.get<bool>() ? "1" : "0";
        default: return code.dump();
    }
}

// The list under a key: a missing member is an empty list; anything but an
// array there is a broken file.
const nlohmann::json& listAt(const nlohmann::json& file, const std::string& key) {
    // Static because the function returns a reference, which must outlive the call.
    static const nlohmann::json empty = nlohmann::json::array();
    auto it = file.find(key);
    if (it == file.end() || it->is_null()) return empty;
    if (!it->is_array()) throw std::runtime_error("member " + key + " is not an array");
    return *it;
}

// Name i of a level: must exist and be a text.
std::string nameAt(const nlohmann::json& names, size_t index, const std::string& key) {
    // Surplus names are ignored, but a missing one throws, and loadFile then gives up the whole
    // tree rather than keep a shifted or partial one.
    if (index >= names.size()) throw std::out_of_range("member " + key + " has fewer names than codes");
    if (!names[index].is_string()) throw std::runtime_error("name " + std::to_string(index) + " of " + key + " is not text");
    return names[index].get<std::string>();
}

// The locale order of index letters: "#" before the letters, case folded
// first.
bool letterLess(const JQAdressPickerItemPtr& a, const JQAdressPickerItemPtr& b) {
    // An item without a letter compares as empty text and so sorts before the others.
    const std::string& x = a->firstLetter() ? *a->firstLetter() : std::string();
    const std::string& y = b->firstLetter() ? *b->firstLetter() : std::string();
    const auto fold = [](std::string s) {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string fx = fold(x), fy = fold(y);
    // The unfolded text only breaks ties: "a" sorts before "B", while "A" comes before "a".
    return fx != fy ? fx < fy : x < y;
}

std::vector<std::string> sortAndMark(JQAdressPickerItemList& items) {
    // Marking relies on equal letters being neighbours, so the sort must come first. Being stable,
    // it keeps the file's order within a letter.
    std::stable_sort(items.begin(), items.end(), letterLess);
    return QVAddressDB::congfigFirstCharacterForAry(items);
}

JQAdressPickerItemPtr makeItem(std::string name, std::string code) {
    auto item = std::make_shared<JQAdressPickerItem>();
    item->setName(std::move(name));
    item->setCode(std::move(code));
    return item;
}

// Unlike codeText, this converts nothing: an "areaCode" of "86" is returned, the number 86 gives
// nullopt.
std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Callers can tell two outcomes apart: nullopt when the file is unreadable, empty or breaks the
// expected layout, and an empty list when its content is not JSON or not an object.
std::optional<JQAdressPickerItemList> loadFile(const std::optional<std::string>& path) {
    QVLog(3, kLogPrefix, "address file path = %s", path ? path->c_str() : "(null)");
    std::optional<NSData> data;
    if (path) data = NSFileManager::defaultManager()->contentsAtPath(*path);
    if (!data || data->empty()) {
        auto error = NSError::errorWithDomain("com.qv.shop", -1, {{"filePath", path ? *path : std::string("invalid path")}});
        QVLog(5, kLogPrefix, "%s", error->localizedDescription().c_str());
        Bugly::reportError(error);
        return std::nullopt;
    }
    try {
        const nlohmann::json file = KVJSONParse(*data);
        if (file.is_discarded()) {
            auto error = NSError::errorWithDomain(NSCocoaErrorDomain, 3840, {{"filePath", *path}});
            QVLog(5, kLogPrefix, "address file is not JSON: %s", path->c_str());
            Bugly::reportError(error);
            return JQAdressPickerItemList{};
        }
        return QVAddressDB::loadAddressInfo(file);
    } catch (const std::exception& exception) {
        // Reached for instance when listAt or nameAt throws; this case is logged but not sent to
        // Bugly.
        QVLog(2, kLogPrefix, "QVAddressDB exception = %s", exception.what());
        return std::nullopt;
    }
}

}  // namespace

std::shared_ptr<QVAddressDB> QVAddressDB::sharedDB() {
    // Made at launch by the AppConfig module, so the tree is normally built
    // before any screen wants a picker.
    static const std::shared_ptr<QVAddressDB> instance = [] {
        auto made = std::make_shared<QVAddressDB>();
        made->fetchWithCallBack(nullptr);
        return made;
    }();
    return instance;
}

void QVAddressDB::setResourcePathProvider(ResourcePathProvider p) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(p);
}

std::optional<std::string> QVAddressDB::resourcePath() {
    ResourcePathProvider p;
    {
        std::lock_guard lock(providerMutex());
        p = provider();
    }
    // The provider runs on a copy, after the lock is released, so it may call
    // setResourcePathProvider itself without deadlock.
    if (p) return p();
    return QVWebResourceManager::sharedManager()->resourcePathWithKey(kQVAddressResourceKey);
}

void QVAddressDB::fetchWithCallBack(std::function<void()> callBack) {
    // A load already on its way answers this caller too: the file is read
    // and parsed once however many screens ask while it is.
    waiting_.push_back(std::move(callBack));
    // The list's size serves as the loading flag: the first caller makes it 1 and starts the load,
    // a second makes it 2 and just waits. A null callback must therefore be queued too, as
    // sharedDB does with its first fetch.
    if (waiting_.size() > 1) return;
    const auto path = resourcePath();
    // The captured pointer keeps the object alive until both queued blocks have run.
    auto self = self_as<QVAddressDB>();
    dispatch_async(dispatch_get_global_queue(0), [self, path] {
        auto result = loadFile(path);
        dispatch_async(dispatch_get_main_queue(), [self, result = std::move(result)] {
            // Stored before the callbacks run, so they see the new tree. A failed load replaces an
            // earlier tree with nullopt, and the callbacks still run.
            self->addresses_ = result;
            // Emptying the list first lets a callback call fetchWithCallBack again: that starts a
            // new load instead of growing the vector being walked.
            const auto callBacks = std::exchange(self->waiting_, {});
            for (const auto& callBack : callBacks)
                if (callBack) callBack();
        });
    });
}

// Each level's member names are built from the codes above it. For province 11, city 1, district 5
// the code and name lists are "code" and "prov", "code11" and "prov11", "codeprov11city1" and
// "prov11city1", then "codecity1district5" and "city1district5". The town key holds no province
// code, so equal city and district codes in two provinces would share one town list.
JQAdressPickerItemList QVAddressDB::loadAddressInfo(const nlohmann::json& file) {
    JQAdressPickerItemList provinces;
    if (!file.is_object()) return provinces;
    const auto& codes = listAt(file, "code");
    const auto& names = listAt(file, "prov");
    // The check is needed because operator[] on a const JSON object must not be given a missing
    // key.
    const nlohmann::json countryMap = file.contains("countryMap") ? file["countryMap"] : nlohmann::json();
    for (size_t i = 0; i < codes.size(); ++i) {
        const std::string p = codeText(codes[i]);
        auto province = makeItem(nameAt(names, i, "prov"), p);
        if (countryMap.is_object() && countryMap.contains(p)) {
            province->setEnglishName(textMember(countryMap[p], "enName"));
            province->setTelCode(textMember(countryMap[p], "areaCode"));
        }
        JQAdressPickerItemList cities;
        const auto& cityCodes = listAt(file, "code" + p);
        const auto& cityNames = listAt(file, "prov" + p);
        for (size_t j = 0; j < cityCodes.size(); ++j) {
            const std::string c = codeText(cityCodes[j]);
            auto city = makeItem(nameAt(cityNames, j, "prov" + p), c);
            JQAdressPickerItemList districts;
            const std::string districtKey = "prov" + p + "city" + c;
            const auto& districtCodes = listAt(file, "code" + districtKey);
            const auto& districtNames = listAt(file, districtKey);
            for (size_t k = 0; k < districtCodes.size(); ++k) {
                const std::string d = codeText(districtCodes[k]);
                auto district = makeItem(nameAt(districtNames, k, districtKey), d);
                JQAdressPickerItemList towns;
                const std::string townKey = "city" + c + "district" + d;
                const auto& townCodes = listAt(file, "code" + townKey);
                const auto& townNames = listAt(file, townKey);
                for (size_t l = 0; l < townCodes.size(); ++l)
                    towns.push_back(makeItem(nameAt(townNames, l, townKey), codeText(townCodes[l])));
                auto townLetters = sortAndMark(towns);
                // A district without towns keeps its children unset, whereas provinces and cities
                // get a list even when it is empty.
                if (!towns.empty()) {
                    district->setChildren(std::move(towns));
                    district->setChildrenFirstLetters(std::move(townLetters));
                }
                districts.push_back(std::move(district));
            }
            auto districtLetters = sortAndMark(districts);
            city->setChildren(std::move(districts));
            city->setChildrenFirstLetters(std::move(districtLetters));
            cities.push_back(std::move(city));
        }
        auto cityLetters = sortAndMark(cities);
        province->setChildren(std::move(cities));
        province->setChildrenFirstLetters(std::move(cityLetters));
        provinces.push_back(std::move(province));
    }
    // The returned letters are dropped, as provinces have no parent item to hold them; the order
    // and the marks stay on the items.
    sortAndMark(provinces);
    return provinces;
}

// Expects a sorted list. For the letters A, A, B, C, items 0, 2 and 3 become heads, items 1 and 2
// are marked last, and the result is A, B, C. The end of the list gets no last mark here, since a
// mark is set only when a following group opens.
std::vector<std::string> QVAddressDB::congfigFirstCharacterForAry(JQAdressPickerItemList& items) {
    std::vector<std::string> letters;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        // A nameless item opens no group and adds no letter, though it can still be marked last
        // when the next item starts one.
        if (!item->name() || item->name()->empty()) continue;
        const std::string letter = item->firstLetter().value_or("");
        if (std::find(letters.begin(), letters.end(), letter) != letters.end()) continue;
        letters.push_back(letter);
        item->setIsHead(true);
        if (i > 0) items[i - 1]->setIsLast(true);
    }
    return letters;
}
