// Calls to the local server's API as the app makes them, with the logged-in
// member's token: what the tour asks of the server in the member's name.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct Tour;

// The answer's data, or nothing when the call failed (Tour::lastServerError
// then says why).
std::optional<nlohmann::json> tourMemberCall(Tour& tour, const std::string& path, const nlohmann::json& body);
