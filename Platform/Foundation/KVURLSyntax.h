// Internal to Foundation: the RFC 3986 grammar that NSURL and NSURLComponents share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/NSURL.h"

namespace kv::url {

using Parts = NSURL::Parts;

// A scheme: a letter, then letters, digits, "+", "-" or ".".
bool validScheme(std::string_view s);
// The parts of a URL as views into the text they were split from.
using PartViews = NSURL::PartViews;
// Splits a URL or relative reference into its parts, as written, without
// copying; nullopt when it is not one.
std::optional<PartViews> split(std::string_view s);
// The same parts as strings of their own.
std::optional<Parts> parse(std::string_view s);
// The string of the parts, as written.
std::string compose(const Parts& p);
// A reference resolved against a base (RFC 3986, 5.2.2; strict: a reference
// with a scheme is taken as absolute).
Parts resolve(const Parts& r, const Parts& base);
// An IP literal's host without its brackets.
std::string stripBrackets(std::string host);

}  // namespace kv::url
