// Guarded user-defaults calls: a refused key or a nil object does nothing.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "Foundation/NSUserDefaults.h"
#include "QVFoundation/QVStringArgument.h"

// ------------------------------------------------------------------ NSUserDefaults

// The stored value (null when absent); null when the key is not a string.
nlohmann::json qv_safe_objectForKey(const NSUserDefaults& defaults, const QVStringArgument& key);
void qv_safe_setObject(NSUserDefaults& defaults, const std::optional<nlohmann::json>& object,
                       const QVStringArgument& key);
void qv_safe_removeObjectForKey(NSUserDefaults& defaults, const QVStringArgument& key);
