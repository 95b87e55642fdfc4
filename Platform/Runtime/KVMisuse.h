// The one place where the platform's operations that raise on misuse (an index
// out of range, a nil argument, an undefined key, a view added to itself) let
// an installed guard take the misuse over. The operation checks its arguments
// as it always does; only on the misuse path does it build a Misuse and ask
// the handler, which either takes it (the operation then answers a harmless
// value) or declines (the operation raises, or keeps its old behaviour).
// The path without misuse never reaches this header's functions.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class NSObject;

namespace objc {

class Class;

// Families of guarded operations; a guard may switch each off on its own.
enum class MisuseFamily : uint8_t {
    Array,              // NSArray: element access, creation from a C array
    MutableArray,       // NSMutableArray: insertion, element access, removal
    Dictionary,         // NSDictionary: creation from C arrays
    MutableDictionary,  // NSMutableDictionary: setting an object for a key
    String,             // substrings, range search, appending
    JSON,               // NSJSONSerialization: writing and reading
    RegularExpression,  // NSRegularExpression: creation
    AttributedString,   // NSAttributedString: creation from a string
    KeyValueCoding,     // undefined keys, nil for a scalar
    View,               // UIView: adding a view to itself
};

struct Misuse {
    explicit Misuse(MisuseFamily f) : family(f) {}
    MisuseFamily family;
    // The receiver's class ("NSArray" for a class operation of NSArray).
    const Class* cls = nullptr;
    // The operation, under the name the caller used ("objectAtIndex:").
    const char* selector = "";
    // The object whose operation was misused; nullptr for class operations
    // and for receivers that are not objects (strings).
    const NSObject* receiver = nullptr;
    // A short text that says what the receiver is without its contents
    // ("length = 4"), for receivers that are not objects.
    std::string receiverSummary;
    // What was wrong ("数组越界 index = 5"). It never carries a collection's
    // or a string's contents, only indexes, counts, ranges and key names.
    std::string detail;
};

// Answers true when it took the misuse over.
using MisuseHandler = bool (*)(const Misuse& misuse);

// Installs (or, with nullptr, removes) the process's handler.
void setMisuseHandler(MisuseHandler handler);

namespace detail {
extern std::atomic<MisuseHandler> gMisuseHandler;
}

// Called by an operation on its misuse path only.
inline bool reportMisuse(const Misuse& misuse) {
    MisuseHandler handler = detail::gMisuseHandler.load(std::memory_order_acquire);
    return handler && handler(misuse);
}

inline const char* const NSRangeException = "NSRangeException";
inline const char* const NSUndefinedKeyException = "NSUnknownKeyException";

}  // namespace objc
