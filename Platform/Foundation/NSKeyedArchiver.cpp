/*
 * Turns objects into CBOR bytes and back through NSCoder, a keyed JSON object with a class name.
 * Archiving lets the root fill a coder, wraps its encodedValue() in an envelope and serialises
 * that; unarchiving checks the envelope and rebuilds the coder. Nested objects go through the same
 * encoded form, rebuilt only when decodeCoderForKey() asks for them. Keys starting with "$" belong
 * to the format and are kept out of a coder's values.
 */
#include "Foundation/NSKeyedArchiver.h"

#include "Foundation/KVJSONReading.h"

namespace {

constexpr const char* kClassKey = "$class";

bool isReservedKey(const std::string& key) { return !key.empty() && key[0] == '$'; }

}  // namespace

void NSCoder::encodeObject(const nlohmann::json& value, const std::string& key) {
    // The value is dropped without a report. Otherwise, a caller's "$class" would sit among the
    // values beside the real class name.
    if (isReservedKey(key)) return;
    values_[key] = value;
}

void NSCoder::encodeObject(const NSCoding& object, const std::string& key) {
    if (isReservedKey(key)) return;
    // A fresh coder gives the nested object its own key space, so parent and child may both use
    // "name". Encoding under a key already present replaces its value.
    NSCoder nested(object.codingClassName());
    object.encodeWithCoder(nested);
    values_[key] = nested.encodedValue();
}

void NSCoder::encodeData(const NSData& data, const std::string& key) {
    if (isReservedKey(key)) return;
    // Binary is a JSON type of its own here and a CBOR byte string in the archive, so
    // decodeDataForKey() can tell bytes from text. Empty data comes back as empty data, not
    // nullopt.
    values_[key] = nlohmann::json::binary(std::vector<uint8_t>(data.begin(), data.end()));
}

bool NSCoder::containsValueForKey(const std::string& key) const { return values_.contains(key); }

nlohmann::json NSCoder::decodeObjectForKey(const std::string& key) const {
    auto found = values_.find(key);
    return found == values_.end() ? nlohmann::json() : *found;
}

std::optional<NSCoder> NSCoder::decodeCoderForKey(const std::string& key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return coderWithEncodedValue(*found);
}

std::optional<NSData> NSCoder::decodeDataForKey(const std::string& key) const {
    auto found = values_.find(key);
    if (found == values_.end() || !found->is_binary()) return std::nullopt;
    const auto& bytes = found->get_binary();
    return NSData(bytes.begin(), bytes.end());
}

int64_t NSCoder::decodeIntegerForKey(const std::string& key) const {
    auto found = values_.find(key);
    // A stored boolean is not a number, so true reads as 0 here; likewise a stored 1 reads as
    // false in decodeBoolForKey().
    if (found == values_.end() || !found->is_number()) return 0;
    return KVJSONInteger<int64_t>(*found).value_or(0);
}

double NSCoder::decodeDoubleForKey(const std::string& key) const {
    auto found = values_.find(key);
    return found != values_.end() && found->is_number() ? found->get<double>() : 0.0;
}

bool NSCoder::decodeBoolForKey(const std::string& key) const {
    auto found = values_.find(key);
    return found != values_.end() && found->is_boolean() && found->get<bool>();
}

nlohmann::json NSCoder::encodedValue() const {
    nlohmann::json value = values_;
    value[kClassKey] = className_;
    return value;
}

std::optional<NSCoder> NSCoder::coderWithEncodedValue(const nlohmann::json& value) {
    // The presence test must come before the lookup, because operator[] on a const value requires
    // the key to exist.
    if (!value.is_object() || !value.contains(kClassKey) || !value[kClassKey].is_string()) return std::nullopt;
    NSCoder coder(value[kClassKey].get<std::string>());
    for (const auto& [key, item] : value.items())
        if (!isReservedKey(key)) coder.values_[key] = item;
    return coder;
}

NSData NSKeyedArchiver::archivedDataWithRootObject(const NSCoding& object) {
    NSCoder root(object.codingClassName());
    object.encodeWithCoder(root);
    // Each inner pair starts with a string, which makes nlohmann build an object and not an array
    // of arrays.
    const nlohmann::json archive = {{"$archiver", "NSKeyedArchiver"}, {"$version", 1}, {"$top", root.encodedValue()}};
    const std::vector<uint8_t> bytes = nlohmann::json::to_cbor(archive);
    return NSData(bytes.begin(), bytes.end());
}

std::optional<NSCoder> NSKeyedUnarchiver::unarchiveRootCoderWithData(const NSData& data) {
    // The flags refuse trailing bytes after the value and turn a parse error into a discarded
    // value instead of an exception.
    const nlohmann::json archive = nlohmann::json::from_cbor(data.begin(), data.end(), true, false);
    if (archive.is_discarded() || !archive.is_object() || archive.value("$archiver", "") != "NSKeyedArchiver" ||
        !archive.contains("$top"))
        return std::nullopt;
    return NSCoder::coderWithEncodedValue(archive["$top"]);
}
