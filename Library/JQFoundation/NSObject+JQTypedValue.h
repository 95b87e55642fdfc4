// Typed getters: filters, not converters. Each answers the value itself when
// it is of the expected kind and nil otherwise; a number is never turned into
// a string, nor a string into a number.
//
// JSON values stand for the platform's objects: a string is an NSString, a
// number or a boolean an NSNumber, an array an NSArray, an object an
// NSDictionary and null the null object (NSNull). Nil is a null pointer.
// The answers point into the value passed in, so temporaries are refused.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

enum class JQJSONClass { NSString, NSNumber, NSArray, NSDictionary, NSNull };

// The value when it is of the class, else nil; nil for nil.
const nlohmann::json* valueOfClass(const nlohmann::json* value, JQJSONClass cls);
const nlohmann::json* valueOfClass(const nlohmann::json& value, JQJSONClass cls);
const nlohmann::json* valueOfClass(nlohmann::json&& value, JQJSONClass cls) = delete;

const nlohmann::json* jq_stringValue(const nlohmann::json* value);
const nlohmann::json* jq_stringValue(const nlohmann::json& value);
const nlohmann::json* jq_stringValue(nlohmann::json&& value) = delete;
const nlohmann::json* jq_dictionaryValue(const nlohmann::json* value);
const nlohmann::json* jq_dictionaryValue(const nlohmann::json& value);
const nlohmann::json* jq_dictionaryValue(nlohmann::json&& value) = delete;
const nlohmann::json* jq_numberValue(const nlohmann::json* value);
const nlohmann::json* jq_numberValue(const nlohmann::json& value);
const nlohmann::json* jq_numberValue(nlohmann::json&& value) = delete;
const nlohmann::json* jq_arrayValue(const nlohmann::json* value);
const nlohmann::json* jq_arrayValue(const nlohmann::json& value);
const nlohmann::json* jq_arrayValue(nlohmann::json&& value) = delete;

// A string of at least one character; an array of at least one element.
bool jq_isValidString(const nlohmann::json* value);
bool jq_isValidString(const nlohmann::json& value);
bool jq_isValidArray(const nlohmann::json* value);
bool jq_isValidArray(const nlohmann::json& value);

// Runtime objects: the object when it is an instance of the class or of a
// subclass, else nil.
id valueOfClass(const id& object, const objc::Class* cls);

// The class's name.
std::string classString(const objc::Class* cls);
