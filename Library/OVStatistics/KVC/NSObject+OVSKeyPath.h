// Key-path evaluation on any object: how the hot-fix configuration's
// parameter paths ("dataPath") read values out of a tapped view, e.g.
// "titleLabel.text" on a button, or "subviews[0].tag".
//
// A path is read character by character: "." reads the pending key with
// valueForKey (the key "self" reads nothing), "[index]" reads the pending key
// and takes the element at the index of the array it gives (an index that is
// not all digits is itself a path, evaluated on the root, whose integer
// value is used; an index past the end keeps the array), and the character
// right after "]" is consumed, so paths put a "." there. A path ending in a
// key reads it. Unknown keys read nil, so a wrong path gives nil, never an
// error.
//
// Refused: the call step "name(arg,...)", which would let the configuration
// file, downloaded from outside, choose which methods of the app's views run
// and with what. A path holding a call step answers nil from that step on.
// So does a bracket that is never closed.
//
// What the steps work on, as key reads answer it (std::any): nil (empty, a
// null id or a JSON null), an object (id), a list of objects
// (std::vector<id>), or plain data: std::string, bool, the integer and
// floating types, and nlohmann::json (whose objects answer their members for
// keys and whose arrays are indexed like lists). A list answers a key as the
// platform's arrays do, with the list of its elements' values. Anything else
// is opaque: it has no keys and is not a plain value.
#pragma once

#include <any>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Foundation/NSRange.h"
#include "Runtime/ObjCTypes.h"

// The path's value when it is a plain value: a string or a number (booleans
// count as numbers) as it is, an object whose values are all strings or
// numbers, an array whose elements all are; nullopt (nil) for anything else.
std::optional<nlohmann::json> ovs_valueForKeyPath(const id& root, std::string_view keyPath);

// The raw value of the path on `root`, in the forms listed above (plain data
// as nlohmann::json).
std::any ovs_valueForKeyPathMain(const id& root, std::string_view keyPath);

// The steps of ovs_valueForKeyPathMain at keyPath[i] ("[" or "("), with the
// pending key not empty: they update the current value, the read position
// (the next character to read) and the pending key (emptied) in place.
void extractedSquareBracket(const id& root, std::any& current, size_t& i, std::string& key, std::string_view keyPath);
// The call step: refused, the current value becomes nil.
void extractedRoundBracket(const id& root, std::any& current, size_t& i, std::string& key, std::string_view keyPath);

// From the first opening bracket of the pair ("[]", "()") to the one that
// closes it, inner pairs matched first: location = the opening bracket's
// index, length = the distance to the closing one. {NSNotFound, 0} when there
// is no opening bracket or it is never closed, or the pair is not two
// characters.
NSRange bracketRange(std::string_view text, std::string_view bracketType);

// A string or a number (booleans included).
bool isStrOrNum(const std::any& value);
// Not empty and only the digits 0-9.
bool ovs_isnumber(std::string_view text);

// The integer value of a key-path value as the platform reads one: a number
// truncated, a string's leading integer ("12ab" 12, "x" 0), 0 for anything
// else, nil included.
long long ovs_integerValue(const std::any& value);
