#include "JQAddressPicker/JQAdressPickerItem.h"

#include <memory>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/NSFileManager.h"
#include "Foundation/KVJSONReading.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "QVFoundation/NSString+QVTools.h"

OBJC_REGISTER(JQAdressPickerItem);

namespace {

// Fragment and its first reading's first character, in the table's order.
using OverrideTable = std::vector<std::pair<std::string, std::string>>;

std::mutex& tableMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const OverrideTable>& loadedTable() {
    static std::shared_ptr<const OverrideTable> table;
    return table;
}

// The first UTF-8 character of a text.
std::string firstCharacter(const std::string& text) {
    if (text.empty()) return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    return text.substr(0, std::min(length, text.size()));
}

std::optional<OverrideTable> readTable() {
    auto bundle = NSBundle_jq_bundleNamed("JQAddressPicker");
    if (!bundle) return std::nullopt;
    auto path = bundle->pathForResource("polyphonic_region", "json");
    if (!path) return std::nullopt;
    auto data = NSFileManager::defaultManager()->contentsAtPath(*path);
    if (!data) return std::nullopt;
    // The bounded reader vets the text; the ordered parse then keeps the
    // file's order, which decides between fragments that both occur in a name.
    if (KVJSONParse(*data).is_discarded()) return std::nullopt;
    const auto object = nlohmann::ordered_json::parse(data->begin(), data->end(), nullptr, false);
    if (!object.is_object()) return std::nullopt;
    OverrideTable table;
    for (const auto& [fragment, readings] : object.items()) {
        if (fragment.empty() || !readings.is_array() || readings.empty() || !readings[0].is_string()) continue;
        const std::string letter = firstCharacter(readings[0].get<std::string>());
        if (!letter.empty()) table.emplace_back(fragment, letter);
    }
    return table;
}

// The table once it could be read. Two builds may start at once, hence the
// lock around the first load. Shared, not copied: every region's name asks
// for it while the region tree is built.
std::shared_ptr<const OverrideTable> overrideTable() {
    std::lock_guard lock(tableMutex());
    if (!loadedTable()) {
        if (auto table = readTable()) loadedTable() = std::make_shared<const OverrideTable>(std::move(*table));
    }
    return loadedTable();
}

}  // namespace

std::optional<std::string> JQAdressPickerFirstLetter(const std::string& name) {
    if (auto table = overrideTable()) {
        for (const auto& [fragment, letter] : *table)
            if (name.find(fragment) != std::string::npos) return letter;
    }
    return getFirstLetter(name);
}

void JQAdressPickerItem::setName(std::optional<std::string> name) {
    name_ = std::move(name);
    firstLetter_ = name_ ? JQAdressPickerFirstLetter(*name_) : std::nullopt;
}

bool JQAdressPickerItem::isDirectCityForName(const std::any& object) {
    const std::string* text = std::any_cast<std::string>(&object);
    std::string fromChars;
    if (!text) {
        if (auto chars = std::any_cast<const char*>(&object); chars && *chars) {
            fromChars = *chars;
            text = &fromChars;
        } else if (auto optional = std::any_cast<std::optional<std::string>>(&object); optional && *optional) {
            text = &**optional;
        }
    }
    if (!text) return false;
    for (const char* city : {"北京", "天津", "重庆", "上海"})
        if (text->find(city) != std::string::npos) return true;
    return false;
}

bool JQAdressPickerItem::isDirectCityForQV() const { return name_ && isDirectCityForName(*name_); }

void JQAdressPickerItem::resetOverrideTableForTesting() {
    std::lock_guard lock(tableMutex());
    loadedTable().reset();
}
