/*
 * Recognises the platform's value classes by name, walking up from a runtime class through its
 * superclasses.
 */
#include "LWNetworking/Core/LWObjectHelper.h"

#include <algorithm>
#include <array>
#include <string_view>

bool LWObjectHelper::isBasicNSClass(const objc::Class* cls) {
    static constexpr std::array<std::string_view, 15> kBasic = {
        "NSMutableString", "NSString",     "NSDecimalNumber",
        "NSNumber",        "NSValue",      "NSMutableData",
        "NSData",          "NSDate",       "NSURL",
        "NSMutableArray",  "NSArray",      "NSMutableDictionary",
        "NSDictionary",    "NSMutableSet", "NSSet"};
    // A null cls skips the loop; an unlisted direct subclass of NSDate matches on the second step.
    for (; cls; cls = cls->superclass())
        if (std::find(kBasic.begin(), kBasic.end(), cls->name()) != kBasic.end()) return true;
    return false;
}
