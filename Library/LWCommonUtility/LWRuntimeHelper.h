// Runtime helpers of the in-house framework: the property-description helper.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Runtime.h"

class LWRuntimeHelper {
public:
    // The names of the properties the class itself declares (inherited ones
    // excluded), in the order the runtime lists them; a name that is not
    // valid UTF-8 is skipped. Empty for nil.
    static std::vector<std::string> getPropertyList(const objc::Class* cls);
    // The object's description; "" for nil.
    static std::string customDescriptionOf(const id& object);
};
