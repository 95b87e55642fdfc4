/*
 * Answers two questions about runtime objects, their description and their own property names,
 * with nil giving an empty answer instead of an error.
 */
#include "LWCommonUtility/LWRuntimeHelper.h"

#include "Foundation/NSString.h"

std::string LWRuntimeHelper::customDescriptionOf(const id& object) { return object ? object->description() : ""; }

std::vector<std::string> LWRuntimeHelper::getPropertyList(const objc::Class* cls) {
    std::vector<std::string> names;
    if (!cls) return names;
    for (auto& name : cls->propertyList()) {
        if (NSStringIsValidUTF8(name)) names.push_back(std::move(name));
    }
    return names;
}
