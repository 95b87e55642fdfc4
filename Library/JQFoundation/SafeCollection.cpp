/*
 * Guards reads and changes of JSON arrays and objects against bad indexes, nil objects and
 * unusable keys. Operations on an existing collection test its kind first and quietly give up on a
 * mismatch; only then do nil, index or key checks lead to a report. Reports run through
 * reportMisuse, which adds the current call stack and passes the text to the logger. The two
 * builders store through the same add and key routines, so they share those rules.
 */
#include "JQFoundation/SafeCollection.h"

#include <execinfo.h>

#include <cctype>
#include <cstdlib>

#include "JQFoundation/JQFAdditionalLogger.h"
#include "Foundation/NSString.h"

namespace jq_safe_detail {

namespace {
// The line that reports carry: the place of the report in this file's
// history, kept so that log readers can keep matching on it.
constexpr int kReportLine = 23;

// An element of an array's printed form: quoted (with \" and \\ escaped)
// unless it is a plain word.
std::string printedElement(const std::string& text) {
    // Empty text starts out as not plain, so it prints as a pair of quotes instead of vanishing
    // from the list.
    bool plain = !text.empty();
    // The unsigned type matters: std::isalnum is undefined for negative values, which bytes above
    // 127 would give where char is signed.
    for (unsigned char c : text) {
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$')) plain = false;
    }
    if (plain) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
}  // namespace

std::string callStackSymbols() {
    // Stacks deeper than 128 frames are cut off at that depth.
    void* frames[128];
    const int depth = ::backtrace(frames, 128);
    // backtrace_symbols returns one malloc'ed block that holds the pointers and their strings, so
    // a single free releases everything. It may return null, in which case raw addresses are
    // printed below.
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, depth), &std::free);
    std::string out = "(\n";
    for (int i = 0; i < depth; ++i) {
        const std::string symbol = symbols ? symbols.get()[i] : NSStringFormat("%p", frames[i]);
        // The index is padded to four columns, so frame 7 begins with "7" and three spaces; those
        // spaces make printedElement quote the entry.
        out += "    " + printedElement(NSStringFormat("%-4d%s", i, symbol.c_str()));
        out += i + 1 < depth ? ",\n" : "\n";
    }
    return out + ")";
}

std::string misuseReport(const std::string& reason, const std::string& callStack) {
    std::string report = "***Terminating app due to uncaught exception\r\n";
    report += "***reason:-" + reason + "\r\n";
    report += "*** First throw call stack:\n" + callStack;
    return report;
}

void reportMisuse(const std::string& reason) {
    // Built even when no log block is installed: the hook decides what to drop.
    const std::string report = misuseReport(reason, callStackSymbols());
    // The report goes in as an argument, not as the format, because symbols or key descriptions
    // may contain percent signs.
    JQFAdditionalLogger::logWithLevel(1, __FILE__, kReportLine, "JQF", "%s", report.c_str());
}

void reportIndexBeyondBound(const char* operation, uint64_t index, uint64_t count) {
    reportMisuse(NSStringFormat("%s beyond the bound: %lu is beyond the count:%lu!", operation,
                                static_cast<unsigned long>(index), static_cast<unsigned long>(count)));
}

}  // namespace jq_safe_detail

using nlohmann::json;
using jq_safe_detail::reportIndexBeyondBound;
using jq_safe_detail::reportMisuse;

// ------------------------------------------------------------------ arrays

const json* at(const json& array, uint64_t index) {
    if (!array.is_array()) return nullptr;
    if (index < array.size()) return &array[static_cast<size_t>(index)];
    reportIndexBeyondBound("NSArray objectAtIndex", index, array.size());
    return nullptr;
}

// Casting const away is sound because the caller's array is itself not const.
json* at(json& array, uint64_t index) { return const_cast<json*>(at(static_cast<const json&>(array), index)); }

const json* at(const json* array, uint64_t index) { return array ? at(*array, index) : nullptr; }

void add(json& array, const json* object) {
    if (!array.is_array()) return;
    if (!object) {
        reportMisuse("NSMutableArray added a nil object!");
        return;
    }
    array.push_back(*object);
}

// Taken by value, the object cannot be nil; a JSON null is appended like any other value.
void add(json& array, json object) {
    if (!array.is_array()) return;
    array.push_back(std::move(object));
}

void add(json& array, std::nullptr_t) { add(array, static_cast<const json*>(nullptr)); }

void insert(json& array, const json* object, uint64_t index) {
    if (!array.is_array()) return;
    if (!object) {
        reportMisuse("NSMutableArray inserted a nil object!");
        return;
    }
    if (index > array.size()) {
        reportIndexBeyondBound("NSArray insertObject:atIndex:", index, array.size());
        return;
    }
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(index), *object);
}

// The address of the parameter is valid for the whole call, and the array stores a copy.
void insert(json& array, json object, uint64_t index) { insert(array, &object, index); }

void insert(json& array, std::nullptr_t, uint64_t index) { insert(array, static_cast<const json*>(nullptr), index); }

void removeAt(json& array, uint64_t index) {
    if (!array.is_array()) return;
    if (index >= array.size()) {
        reportIndexBeyondBound("NSArray removeObjectAtIndex", index, array.size());
        return;
    }
    array.erase(static_cast<size_t>(index));
}

std::optional<json> subArrayToIndex(const json& array, uint64_t n) {
    if (!array.is_array() || n > array.size()) return std::nullopt;
    // Beyond this point n is below the count, so at() in the loop cannot miss or report.
    if (n == array.size()) return array;
    json result = json::array();
    for (uint64_t i = 0; i < n; ++i) add(result, at(array, i));
    return result;
}

json NSArray_create(std::initializer_list<std::optional<json>> objects) {
    json result = json::array();
    for (const auto& object : objects) {
        if (!object) break;
        add(result, &*object);
    }
    return result;
}

// ------------------------------------------------------------------ dictionaries

namespace {

void setValueForKey(json& dictionary, const json* theKey, const std::optional<json>& value) {
    if (!dictionary.is_object()) return;
    if (!theKey || !theKey->is_string()) {
        // The replace handler keeps dump from throwing on invalid UTF-8 inside the key. A numeric
        // key 5 is described as "5".
        const std::string described = theKey ? theKey->dump(-1, ' ', false, json::error_handler_t::replace) : "(null)";
        reportMisuse("NSMutableDictionary setObject:forKey:, key " + described + " is invalid!");
        return;
    }
    const auto& name = theKey->get_ref<const std::string&>();
    if (!value) {
        dictionary.erase(name);
        return;
    }
    dictionary[name] = *value;
}

}  // namespace

void key(json& dictionary, const std::optional<std::string>& theKey, std::optional<json> value) {
    // A null key pointer makes the report say "(null)"; the value is not looked at.
    if (!theKey) {
        setValueForKey(dictionary, nullptr, value);
        return;
    }
    const json name = *theKey;
    setValueForKey(dictionary, &name, value);
}

// Walks the list in pairs: {"a", 1, "b", nil, "c", 3} yields {"a": 1}, since the nil value ends
// the walk before "b" is stored. A non-string key is reported and skipped with its value, and the
// walk goes on.
json NSDictionary_kv(std::initializer_list<std::optional<json>> keysAndValues) {
    json result = json::object();
    for (auto it = keysAndValues.begin(); it != keysAndValues.end(); ++it) {
        if (!*it) break;
        const json& name = **it;
        auto valueIt = std::next(it);
        if (valueIt == keysAndValues.end() || !*valueIt) break;
        setValueForKey(result, &name, *valueIt);
        // Steps onto the value, so that the loop's own increment lands on the next key.
        it = valueIt;
    }
    return result;
}
