/*
 * Decides what arrays and dictionaries do when handed a nil element, a nil key or an index out of
 * range, and how they describe themselves. Each such case is packed into an objc::Misuse and given
 * to objc::reportMisuse. A true answer means the misuse was taken over, and the code carries on
 * with nil, an unchanged array or a literal without its bad elements; a false one leads to an
 * NSException. Mutable and immutable literals share one check per kind and pass in their own class
 * for the report.
 */
#include "Foundation/NSArray.h"

#include <cstdio>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSMutableArray.h"
#include "Foundation/NSMutableDictionary.h"
#include "Foundation/NSNumber.h"
#include "Runtime/KVMisuse.h"

OBJC_REGISTER(NSNumber);
OBJC_REGISTER(NSArray);
OBJC_REGISTER(NSMutableArray);
OBJC_REGISTER(NSDictionary);
OBJC_REGISTER(NSMutableDictionary);

namespace {

std::string address(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

// An object named by class and address only: reports about misused
// collections must not carry what the objects hold.
std::string objectSummary(const id& object) {
    return object ? "<" + object->className() + ": " + address(object.get()) + ">" : std::string("(null)");
}

// Literals pass a null receiver, because no collection exists yet when their elements are checked;
// cls then identifies the class involved.
objc::Misuse misuseOf(objc::MisuseFamily family, const NSObject* receiver, const objc::Class* cls,
                      const char* selector, std::string detail) {
    objc::Misuse misuse{family};
    misuse.cls = cls;
    misuse.receiver = receiver;
    misuse.selector = selector;
    misuse.detail = std::move(detail);
    return misuse;
}

// Index 5 in an array of 3 reads "beyond bounds [0 .. 2]". For an empty array the unsigned count -
// 1 would wrap to a huge number, hence the literal "-1". Being noreturn, it lets functions that
// return an id end with this call.
[[noreturn]] void raiseRange(const std::string& cls, const char* selector, size_t index, size_t count) {
    throw objc::NSException(objc::NSRangeException, "*** -[" + cls + " " + selector + "]: index " +
                                                        std::to_string(index) + " beyond bounds [0 .. " +
                                                        (count ? std::to_string(count - 1) : std::string("-1")) + "]");
}

}  // namespace

std::string NSNumber::description() const {
    char buf[64];
    if (value_ == static_cast<double>(static_cast<long long>(value_))) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value_));
    } else {
        // 17 significant digits are enough to read back the same double, at the price of text such
        // as 0.10000000000000001 for 0.1.
        std::snprintf(buf, sizeof buf, "%.17g", value_);
    }
    return buf;
}

// ------------------------------------------------------------------ NSArray

std::string NSArray::description() const {
    return "<" + className() + ": " + address(this) + "; count = " + std::to_string(objects_.size()) + ">";
}

// Called by literalElements once it has seen a nil, so the scan stops inside the vector and
// firstNil is a real index.
std::vector<id> NSArray::withoutNils(const objc::Class* cls, std::vector<id>&& objects) {
    size_t firstNil = 0;
    while (firstNil < objects.size() && objects[firstNil]) ++firstNil;
    // One report for the whole literal, however many elements are nil.
    if (!objc::reportMisuse(misuseOf(objc::MisuseFamily::Array, nullptr, cls, "arrayWithObjects:count:",
                                     "初始化参数错误"))) {
        throw objc::NSException(objc::NSInvalidArgumentException,
                                "*** -[__NSPlaceholderArray initWithObjects:count:]: attempt to insert nil object "
                                "from objects[" + std::to_string(firstNil) + "]");
    }
    // The remaining elements keep their order but close up: {a, nil, b} becomes {a, b}, with b now
    // at index 1.
    std::erase(objects, nullptr);
    return std::move(objects);
}

std::shared_ptr<NSArray> NSArray::arrayWithObjectsCount(const id* objects, size_t count) {
    return std::make_shared<NSArray>(literalElements(class_(), std::vector<id>(objects, objects + count)));
}

// Reached from the inline accessors only after their own bounds test has failed. They supply
// detail as the start of the message, and the index is put after it.
id NSArray::outOfRange(size_t index, const char* selector, const char* detail) const {
    if (objc::reportMisuse(misuseOf(objc::MisuseFamily::Array, this, isa(), selector,
                                    detail + std::to_string(index))))
        return nullptr;
    raiseRange(className(), selector, index, objects_.size());
}

// ------------------------------------------------------------------ NSMutableArray

std::shared_ptr<NSMutableArray> NSMutableArray::arrayWithObjectsCount(const id* objects, size_t count) {
    return std::make_shared<NSMutableArray>(literalElements(class_(), std::vector<id>(objects, objects + count)));
}

id NSMutableArray::outOfRange(size_t index, const char* selector) const {
    if (objc::reportMisuse(misuseOf(objc::MisuseFamily::MutableArray, this, isa(), selector,
                                    "越界 index = " + std::to_string(index))))
        return nullptr;
    raiseRange(className(), selector, index, objects_.size());
}

// Call this only for an insertion that must not happen, since it never performs one. When the
// report is taken the array stays as it was.
void NSMutableArray::refusedInsert(const id& object, size_t index) {
    if (objc::reportMisuse(misuseOf(objc::MisuseFamily::MutableArray, this, isa(), "insertObject:atIndex:",
                                    "参数错误 object = " + objectSummary(object) + " index = " + std::to_string(index))))
        return;
    // The object is tested before the index, so an insertion wrong in both ways raises the invalid
    // argument exception and not the range one.
    if (!object) {
        throw objc::NSException(objc::NSInvalidArgumentException,
                                "*** -[" + className() + " insertObject:atIndex:]: object cannot be nil");
    }
    raiseRange(className(), "insertObject:atIndex:", index, objects_.size());
}

// ------------------------------------------------------------------ NSDictionary

std::string NSDictionary::description() const {
    return "<" + className() + ": " + address(this) + "; count = " + std::to_string(entries_.size()) + ">";
}

std::map<std::string, id> NSDictionary::literalEntries(const objc::Class* cls, const id* objects, const Key* keys,
                                                       size_t count) {
    // A std::map sorts by key, so the order in which the literal listed its pairs is not kept.
    std::map<std::string, id> kept;
    bool refused = false;
    for (size_t i = 0; i < count; ++i) {
        // Both sides must be present before the key is dereferenced. A key given twice keeps the
        // later object.
        if (objects[i] && keys[i]) {
            kept.insert_or_assign(*keys[i], objects[i]);
            continue;
        }
        // One report covers the whole literal. With (a, 1), (nil, 2), (b, nil), (c, 3) the pair at
        // index 1 is reported, the one at index 2 is skipped silently, and a and c are kept.
        if (refused) continue;
        if (!objc::reportMisuse(misuseOf(objc::MisuseFamily::Dictionary, nullptr, cls,
                                         "dictionaryWithObjects:forKeys:count:", "NSDictionary 初始化参数不正确"))) {
            // Raised at the first bad pair, which discards the entries gathered so far. When key
            // and object are both nil the message names the key.
            throw objc::NSException(objc::NSInvalidArgumentException,
                                    std::string("*** -[__NSPlaceholderDictionary initWithObjects:forKeys:count:]: "
                                                "attempt to insert nil ") +
                                        (keys[i] ? "object" : "key") + " from objects[" + std::to_string(i) + "]");
        }
        refused = true;
    }
    return kept;
}

std::shared_ptr<NSDictionary> NSDictionary::dictionaryWithObjectsForKeysCount(const id* objects, const Key* keys,
                                                                              size_t count) {
    return std::make_shared<NSDictionary>(literalEntries(class_(), objects, keys, count));
}

std::shared_ptr<NSDictionary> NSDictionary::dictionaryWithPairs(std::initializer_list<std::pair<Key, id>> pairs) {
    // The pairs are taken apart index for index because literalEntries reads parallel arrays. With
    // no pairs the count is 0 and neither pointer is read.
    std::vector<id> objects;
    std::vector<Key> keys;
    for (const auto& [key, object] : pairs) {
        keys.push_back(key);
        objects.push_back(object);
    }
    return dictionaryWithObjectsForKeysCount(objects.data(), keys.data(), objects.size());
}

// ------------------------------------------------------------------ NSMutableDictionary

std::shared_ptr<NSMutableDictionary> NSMutableDictionary::dictionaryWithPairs(
    std::initializer_list<std::pair<Key, id>> pairs) {
    std::vector<id> objects;
    std::vector<Key> keys;
    for (const auto& [key, object] : pairs) {
        keys.push_back(key);
        objects.push_back(object);
    }
    // Goes straight to literalEntries, since the builder in NSDictionary would make an immutable
    // object.
    return std::make_shared<NSMutableDictionary>(literalEntries(class_(), objects.data(), keys.data(), objects.size()));
}

void NSMutableDictionary::refusedSet(const id& object, const Key& key, const char* selector) {
    // Taken by the guard: a nil object for a key removes that key's entry
    // (as setting nil through a subscript does); a nil key changes nothing.
    if (objc::reportMisuse(misuseOf(objc::MisuseFamily::MutableDictionary, this, isa(), selector,
                                    "参数错误 key = " + (key ? *key : std::string("(null)")) +
                                        " object = " + objectSummary(object)))) {
        if (key) removeObjectForKey(*key);
        return;
    }
    // If key and object are both nil, the key is the one named.
    throw objc::NSException(objc::NSInvalidArgumentException, "*** -[" + className() + " " + selector + "]: " +
                                                                   (key ? "object" : "key") + " cannot be nil");
}
