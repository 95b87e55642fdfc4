// Reading property lists in their XML form into nlohmann::json values:
// dict → object, array → array, string → string, integer → integer, real →
// number, true/false → boolean, data → binary (decoded Base64), date → seconds
// since 1970 as a number (NSDate's form here).
//
// Bundle resources are read with it, so a damaged or hostile file must fail
// plainly: anything that is not one well-formed plist (a binary plist, an
// unknown element, a dict value without its key, a bad number, more than one
// root value) answers nil and an error. The XML parser reads no external
// entity; a document that declares entities of its own is refused (they can
// expand without bound), and nesting deeper than kMaxDepth is refused.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"

enum NSPropertyListMutabilityOptions : unsigned {
    NSPropertyListImmutable = 0,
    NSPropertyListMutableContainers = 1,
    NSPropertyListMutableContainersAndLeaves = 2,
};

// The code (NSCocoaErrorDomain) of a list that does not read.
inline constexpr long NSPropertyListReadCorruptError = 3840;

class NSPropertyListSerialization {
public:
    static constexpr int kMaxDepth = 64;
    // The options only matter to callers that change the result; every json
    // value is mutable here.
    static std::optional<nlohmann::json> propertyListWithData(const NSData& data, unsigned options = 0,
                                                              NSErrorPtr* error = nullptr);
};
