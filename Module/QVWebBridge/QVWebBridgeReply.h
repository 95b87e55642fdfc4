// The app modules' reply convention and how they read the page's parameters.
// A handler answers once with a dictionary holding qv_code (200 success, 500
// failure, 501 a parameter of the wrong form) and qv_msg, plus its payload.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "NRPC/JQNativeModule.h"

// {qv_code: code} plus qv_msg when given.
nlohmann::json QVBridgeReply(int64_t code, const std::optional<std::string>& message = std::nullopt);
// Calls the reply block, when there is one, with the value and no error.
void QVBridgeAnswer(const JQNativeBridgeHandlerResponse& callback, const nlohmann::json& value);

// A member read as text or number: text gives its leading integer (as the
// platform's integerValue: optional spaces and sign, then digits; 0 when
// none). Anything else, or no member, is missing.
std::optional<int64_t> QVBridgeInteger(const nlohmann::json& data, const char* key);
// The same for a double (text read by its leading number).
std::optional<double> QVBridgeDouble(const nlohmann::json& data, const char* key);
// The member when it is text.
std::optional<std::string> QVBridgeText(const nlohmann::json& data, const char* key);
