// Typed getters for server dictionaries (JSON objects). A key is usable when
// it is a string other than the empty string. A receiver that is not a
// dictionary (or nil) answers as nil would: nil, or "" for the string getter.
// The answers point into the dictionary passed in.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "QVFoundation/QVStringArgument.h"

// The value for a usable key, else nil.
const nlohmann::json* qv_safeValueForkey(const nlohmann::json& dictionary, const QVStringArgument& key);
const nlohmann::json* qv_safeValueForkey(const nlohmann::json* dictionary, const QVStringArgument& key);
const nlohmann::json* qv_safeValueForkey(nlohmann::json&& dictionary, const QVStringArgument& key) = delete;

// The value when it is a non-empty string, else "".
std::string qv_safeStringValueForkey(const nlohmann::json& dictionary, const QVStringArgument& key);
std::string qv_safeStringValueForkey(const nlohmann::json* dictionary, const QVStringArgument& key);

// The value when it is an array / a dictionary / a number (or a boolean), else nil.
const nlohmann::json* qv_safeArrayValueForkey(const nlohmann::json& dictionary, const QVStringArgument& key);
const nlohmann::json* qv_safeArrayValueForkey(const nlohmann::json* dictionary, const QVStringArgument& key);
const nlohmann::json* qv_safeArrayValueForkey(nlohmann::json&& dictionary, const QVStringArgument& key) = delete;
const nlohmann::json* qv_safeDictValueForkey(const nlohmann::json& dictionary, const QVStringArgument& key);
const nlohmann::json* qv_safeDictValueForkey(const nlohmann::json* dictionary, const QVStringArgument& key);
const nlohmann::json* qv_safeDictValueForkey(nlohmann::json&& dictionary, const QVStringArgument& key) = delete;
const nlohmann::json* qv_safeNumberValueForKey(const nlohmann::json& dictionary, const QVStringArgument& key);
const nlohmann::json* qv_safeNumberValueForKey(const nlohmann::json* dictionary, const QVStringArgument& key);
const nlohmann::json* qv_safeNumberValueForKey(nlohmann::json&& dictionary, const QVStringArgument& key) = delete;
