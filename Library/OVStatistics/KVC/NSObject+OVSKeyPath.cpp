/*
 * Walks a key path such as "items[0].name" from a root object and returns the value at its end.
 * ovs_valueForKeyPathMain() scans the path character by character, collecting a key until a dot, a
 * bracket or the end applies it to the current value; the bracket helpers move the current value,
 * the key and the position on together. canonical() brings values to a few known types, so the
 * steps need to tell apart only objects, object lists, JSON and nil. ovs_valueForKeyPath() then
 * lets through only simple data.
 */
#include "OVStatistics/KVC/NSObject+OVSKeyPath.h"

#include <cstdlib>
#include <limits>
#include <vector>

#include "Foundation/NSString.h"
#include "Runtime/NSException.h"
#include "Runtime/NSObject.h"

namespace {

using ObjectList = std::vector<id>;

// One of: empty (nil), id (not null), ObjectList, nlohmann::json (not null),
// or the value as it came (opaque).
std::any canonical(std::any value) {
    if (!value.has_value()) return {};
    const std::type_info& type = value.type();
    if (type == typeid(id)) {
        if (!std::any_cast<const id&>(value)) return {};
        return value;
    }
    if (type == typeid(nlohmann::json)) {
        if (std::any_cast<const nlohmann::json&>(value).is_null()) return {};
        return value;
    }
    if (type == typeid(ObjectList)) return value;
    if (type == typeid(std::string)) return nlohmann::json(std::any_cast<const std::string&>(value));
    if (type == typeid(std::optional<std::string>)) {
        const auto& text = std::any_cast<const std::optional<std::string>&>(value);
        return text ? std::any(nlohmann::json(*text)) : std::any();
    }
    if (type == typeid(const char*)) {
        const char* text = std::any_cast<const char*>(value);
        return text ? std::any(nlohmann::json(text)) : std::any();
    }
    // std::any matches the exact stored type, so long and long long need separate lines even where
    // they have the same size. A type missing from this list stays opaque and answers no further
    // key except "self".
    if (type == typeid(bool)) return nlohmann::json(std::any_cast<bool>(value));
    if (type == typeid(int)) return nlohmann::json(std::any_cast<int>(value));
    if (type == typeid(long)) return nlohmann::json(std::any_cast<long>(value));
    if (type == typeid(long long)) return nlohmann::json(std::any_cast<long long>(value));
    if (type == typeid(unsigned)) return nlohmann::json(std::any_cast<unsigned>(value));
    if (type == typeid(unsigned long)) return nlohmann::json(std::any_cast<unsigned long>(value));
    if (type == typeid(unsigned long long)) return nlohmann::json(std::any_cast<unsigned long long>(value));
    if (type == typeid(float)) return nlohmann::json(std::any_cast<float>(value));
    if (type == typeid(double)) return nlohmann::json(std::any_cast<double>(value));
    return value;
}

// Gives nullptr instead of throwing when the value holds something else. The pointer leads into
// the std::any itself, so that must outlive it.
const nlohmann::json* asJSON(const std::any& value) {
    return std::any_cast<nlohmann::json>(&value);
}

// Declared ahead because a list asks each element for the key, and an element may itself be a
// list.
std::any valueForKeyOf(const std::any& current, const std::string& key);

// A list answers a key as the platform's arrays do: the list of its
// elements' values (nil ones as null). Values that are all objects stay a
// list of objects, values that are all plain data (or nil) become a JSON
// array; a mixture is opaque.
std::any listValueForKey(const std::vector<std::any>& elements, const std::string& key) {
    ObjectList objects;
    nlohmann::json data = nlohmann::json::array();
    bool allObjects = true, allData = true;
    for (const auto& element : elements) {
        std::any value = valueForKeyOf(element, key);
        if (const id* object = std::any_cast<id>(&value)) {
            objects.push_back(*object);
            allData = false;
        } else if (!value.has_value()) {
            // A nil value keeps its place, so positions still match the source: key "a" on
            // [{"a":1},{"b":2}] gives [1,null].
            data.push_back(nullptr);
            allObjects = false;
        } else if (const nlohmann::json* plain = asJSON(value)) {
            data.push_back(*plain);
            allObjects = false;
        } else {
            allObjects = allData = false;
        }
    }
    // An empty list leaves both flags true and comes out as an empty ObjectList, even if it began
    // as a JSON array; ovs_valueForKeyPath() turns it back into one.
    if (allObjects) return objects;
    if (allData) return data;
    return elements;
}

// The value for one key of the current value: an object's key read, a JSON
// object's member, a list's list of values; "self" is the value itself; nil
// for anything else.
std::any valueForKeyOf(const std::any& current, const std::string& key) {
    if (!current.has_value()) return {};
    if (key == "self") return current;
    if (const id* object = std::any_cast<id>(&current)) return canonical((*object)->valueForKey(key));
    if (const ObjectList* list = std::any_cast<ObjectList>(&current)) {
        return listValueForKey(std::vector<std::any>(list->begin(), list->end()), key);
    }
    if (const nlohmann::json* data = asJSON(current)) {
        if (data->is_object()) {
            auto it = data->find(key);
            return it == data->end() ? std::any() : canonical(*it);
        }
        if (data->is_array()) {
            std::vector<std::any> elements;
            // A JSON null becomes an empty value here, so reading a key from it gives nil.
            for (const auto& element : *data) elements.push_back(canonical(element));
            return listValueForKey(elements, key);
        }
    }
    return {};
}

// The element at `index` of a list, or nullopt when the value is no list or
// the index is past its end.
std::optional<std::any> elementAt(const std::any& current, long long index) {
    // nullopt means there is no such element, while an engaged but empty std::any means the
    // element exists and is nil. The sign is checked before the cast, which would turn a negative
    // index into a huge one.
    if (index < 0) return std::nullopt;
    const auto at = static_cast<size_t>(index);
    if (const ObjectList* list = std::any_cast<ObjectList>(&current)) {
        if (at >= list->size()) return std::nullopt;
        return canonical((*list)[at]);
    }
    if (const nlohmann::json* data = asJSON(current); data && data->is_array()) {
        if (at >= data->size()) return std::nullopt;
        return canonical((*data)[at]);
    }
    return std::nullopt;
}

bool isPlainJSON(const nlohmann::json& value) {
    return value.is_string() || value.is_number() || value.is_boolean();
}

}  // namespace

// Accepts ASCII digits only: a sign, a point, a space or empty text makes it false.
bool ovs_isnumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isStrOrNum(const std::any& value) {
    // The canonical value needs a name of its own, because data points into it. Booleans pass the
    // test too, since isPlainJSON() accepts them.
    const std::any plain = canonical(value);
    const nlohmann::json* data = asJSON(plain);
    return data && isPlainJSON(*data);
}

long long ovs_integerValue(const std::any& value) {
    const std::any plain = canonical(value);
    const nlohmann::json* data = asJSON(plain);
    if (!data) return 0;
    if (data->is_boolean()) return data->get<bool>() ? 1 : 0;
    if (data->is_number_integer()) return data->get<long long>();
    if (data->is_number_unsigned()) {
        const auto n = data->get<unsigned long long>();
        return n > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                   ? std::numeric_limits<long long>::max()
                   : static_cast<long long>(n);
    }
    if (data->is_number_float()) {
        const double d = data->get<double>();
        // Only NaN differs from itself; it has no integer value and gives 0.
        if (!(d == d)) return 0;
        // Converting a double outside the integer range is undefined, so values near either end,
        // about 9.22e18, stop at the limit. Others lose their fraction: 3.9 gives 3.
        if (d >= 9.2e18) return std::numeric_limits<long long>::max();
        if (d <= -9.2e18) return std::numeric_limits<long long>::min();
        return static_cast<long long>(d);
    }
    if (data->is_string()) {
        // Leading white space, a sign and digits; the rest is ignored, and a
        // number past the integer range stops at its end.
        return std::strtoll(data->get_ref<const std::string&>().c_str(), nullptr, 10);
    }
    return 0;
}

// Finds the first opening bracket and its matching close, counting nested pairs. The length runs
// up to the closing bracket without including it, so location + length is that bracket's index:
// "a[b[1]]" gives location 1 and length 5, and the close is at 6.
NSRange bracketRange(std::string_view text, std::string_view bracketType) {
    const NSRange none = NSMakeRange(NSNotFound, 0);
    if (bracketType.size() != 2) return none;
    const char open = bracketType[0], close = bracketType[1];
    const size_t start = text.find(open);
    if (start == std::string_view::npos) return none;
    size_t depth = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] == open) {
            ++depth;
        } else if (text[i] == close && --depth == 0) {
            // The scan starts on an opening bracket, so depth is at least 1 at any close, and
            // returning at zero keeps the unsigned count from wrapping.
            return NSMakeRange(start, i - start);
        }
    }
    return none;
}

void extractedSquareBracket(const id& root, std::any& current, size_t& i, std::string& key, std::string_view keyPath) {
    // The key before the bracket is still pending, so it is applied first to obtain the list that
    // the index refers to.
    current = valueForKeyOf(current, key);
    key.clear();
    const NSRange range = bracketRange(keyPath.substr(i), "[]");
    if (range.location == NSNotFound) {
        // Never closed: nothing after it can be read as meant.
        current = std::any();
        i = keyPath.size();
        return;
    }
    const size_t open = i + range.location, closing = open + range.length;
    const std::string_view indexText = keyPath.substr(open + 1, closing - open - 1);
    long long index = 0;
    if (!indexText.empty() && !ovs_isnumber(indexText)) {
        // Text that is not a plain number is itself a key path, read from the root and not from
        // the current value: in "items[selected]" the root's "selected" gives the index. A nil
        // result counts as 0.
        index = ovs_integerValue(ovs_valueForKeyPathMain(root, indexText));
    } else {
        index = ovs_integerValue(nlohmann::json(std::string(indexText)));
    }
    // With no element at the index, current stays as it was; a nil element does replace it.
    if (auto element = elementAt(current, index)) current = std::move(*element);
    // Steps over the closing bracket and the separator after it. In "items[0].name" the close is
    // at 7, so scanning resumes at 9, on the "n". When the bracket ends the path, i passes the end
    // and the caller's loop stops.
    i = closing + 2;
}

void extractedRoundBracket(const id&, std::any& current, size_t& i, std::string& key, std::string_view keyPath) {
    // The call step is refused (see the header): its value is nil, and so is
    // everything read from it.
    current = std::any();
    key.clear();
    const NSRange range = bracketRange(keyPath.substr(i), "()");
    // Skips the arguments, nested brackets included, and the separator: in "save().name" the
    // position moves from 4 to 4 + 1 + 2 = 7. Without a closing bracket the rest of the path is
    // dropped.
    i = range.location == NSNotFound ? keyPath.size() : i + range.location + range.length + 2;
}

std::any ovs_valueForKeyPathMain(const id& root, std::string_view keyPath) {
    if (!root) return {};
    try {
        std::any current = root;
        std::string key;
        size_t i = 0;
        while (i < keyPath.size()) {
            const char c = keyPath[i];
            if (c == '.') {
                // A key is applied only when its end is reached; "self" leaves the current value
                // alone.
                if (!key.empty() && key != "self") current = valueForKeyOf(current, key);
                key.clear();
                ++i;
            } else if (c == '[') {
                if (key.empty()) {
                    ++i;
                } else {
                    extractedSquareBracket(root, current, i, key, keyPath);
                }
            } else if (c == '(') {
                if (key.empty()) {
                    ++i;
                } else {
                    extractedRoundBracket(root, current, i, key, keyPath);
                }
            } else {
                key += c;
                ++i;
            }
        }
        // The last key has no dot after it to apply it, so it is read here. It is empty when the
        // path ended in a bracket step.
        if (!key.empty() && key != "self") current = valueForKeyOf(current, key);
        return current;
    } catch (const objc::NSException&) {
        // A class whose key reads raise: the path has no value.
        return {};
    }
}

std::optional<nlohmann::json> ovs_valueForKeyPath(const id& root, std::string_view keyPath) {
    const std::any value = ovs_valueForKeyPathMain(root, keyPath);
    // A list of objects is not plain data, but an empty one holds no objects and can be given as
    // an empty array.
    if (const ObjectList* list = std::any_cast<ObjectList>(&value)) {
        if (list->empty()) return nlohmann::json::array();
        return std::nullopt;
    }
    const nlohmann::json* data = asJSON(value);
    if (!data) return std::nullopt;
    if (isPlainJSON(*data)) return *data;
    if (data->is_object() || data->is_array()) {
        for (const auto& element : *data) {
            // Containers may be only one level deep: {"a":1,"b":"x"} is returned, while {"a":[1]}
            // or an array with a null in it is refused as a whole.
            if (!isPlainJSON(element)) return std::nullopt;
        }
        return *data;
    }
    return std::nullopt;
}
