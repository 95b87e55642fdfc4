// The date read from a web server's response.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The date (seconds since 1970) of the "Date" header that a web server sends,
// read with one GET to the reference address. The completion runs on a
// private queue; it gets nil when the response carries no readable Date, and
// is not called at all when no HTTP response arrives.
void NSDate_netWorkDateWithCompleteBlock(std::function<void(std::optional<double> date)> completion);

// The reference address: any public web server whose responses carry a
// "Date" header (a setting).
std::string NSDate_netWorkDateReferenceURL();
void NSDate_setNetWorkDateReferenceURL(std::string url);

// The fixed English HTTP date of a "Date" header ("Sun, 06 Nov 1994 08:49:37
// GMT") as seconds since 1970 in GMT; nil when it cannot be read.
std::optional<double> LWParseNetworkDateHeader(const std::string& header);
