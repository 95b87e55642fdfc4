// Route parameters that carry closures. The router facade takes JSON only,
// so the address screens open one another with a typed dictionary through
// the controller router itself (same registration, same launch mode as a
// pushed URL); a screen opened by a plain URL reads its JSON query instead.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

using QVAddressRouteParams = std::map<std::string, std::any>;
// The editor's result: 0 nothing, 1 saved, 2 deleted.
using QVAddressUpdatedHandler = std::function<void(unsigned long result)>;
// The address book's pick: the picked address's JSON object, or {}.
using QVAddressPickHandler = std::function<void(const nlohmann::json& address)>;

// Pushes the screen registered for the URL with the given parameters.
void QVAddressPushURL(const std::string& url, QVAddressRouteParams params);

// The value under key of a route's params (a QVAddressRouteParams or the
// router's JSON object); nullopt when absent. JSON values come back as
// nlohmann::json.
std::optional<std::any> QVAddressRouteValue(const std::any& params, const std::string& key);
// Whether the route's params are a dictionary at all.
bool QVAddressRouteParamsAreDictionary(const std::any& params);
