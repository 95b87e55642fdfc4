// The app modules' guarded collection and string calls. Each forwards to the
// plain operation when its guard holds; otherwise it does nothing and
// answers a neutral result. Nothing is reported and nothing throws.
//
// Arrays are std::vector<T> or JSON arrays; dictionaries are JSON objects or
// std::map / std::unordered_map with string keys; sets are std::set or
// std::unordered_set. An object argument is nil when it is std::nullopt or
// holds an empty pointer; a JSON null is the null object, not nil. String
// arguments may come from JSON: nil, the null object and any value that is
// not a string are refused. Text indexes and ranges count UTF-16 code units.
// A range fits when location <= count and location + length <= count.
//
// Equality is the element type's ==; identity is the same test (shared
// pointers compare by address, plain values have no identity of their own).
//
// One header per family: arrays, dictionaries, sets, strings and user
// defaults; this one brings them all.
#pragma once

#include "QVFoundation/NSArray+QVSafeAccess.h"
#include "QVFoundation/NSDictionary+QVSafeAccess.h"
#include "QVFoundation/NSSet+QVSafeAccess.h"
#include "QVFoundation/NSString+QVSafeAccess.h"
#include "QVFoundation/NSUserDefaults+QVSafeAccess.h"
