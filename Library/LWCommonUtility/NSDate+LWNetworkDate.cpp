/*
 * Asks a web server for the time by sending one GET and reading the Date header of the reply. The
 * request function copies the reference address under the mutex, starts a task on a session of its
 * own and returns without waiting. The reply handler later passes the header to
 * LWParseNetworkDateHeader and the result to the completion. A newly set address affects later
 * requests only.
 */
#include "LWCommonUtility/NSDate+LWNetworkDate.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "Foundation/NSString.h"
#include "Net/NSURLSession.h"

namespace {
std::mutex gReferenceMutex;
std::string gReferenceURL = "https://www.example.com/";

// The integer at the start of the text, leading white space skipped, as the
// platform's intValue reads it; nil when no digit follows.
std::optional<long> leadingInteger(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    if (end == start) return std::nullopt;
    return value;
}
}  // namespace

std::string NSDate_netWorkDateReferenceURL() {
    std::lock_guard lock(gReferenceMutex);
    return gReferenceURL;
}

void NSDate_setNetWorkDateReferenceURL(std::string url) {
    std::lock_guard lock(gReferenceMutex);
    gReferenceURL = std::move(url);
}

std::optional<double> LWParseNetworkDateHeader(const std::string& header) {
    static const char* const kMonths[] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto parts = NSStringComponentsSeparatedByString(header, " ");
    // The clock is cut out by position, 9 characters from index 16, so 25 is the shortest header
    // that holds it whole.
    if (parts.size() < 4 || header.size() < 25) return std::nullopt;
    unsigned month = 0;
    for (unsigned i = 1; i < std::size(kMonths); ++i) {
        if (parts[2] == kMonths[i]) month = i;
    }
    const auto day = leadingInteger(parts[1]);
    const auto year = leadingInteger(parts[3]);
    // For "Sun, 06 Nov 1994 08:49:37 GMT" the cut is " 08:49:37"; leadingInteger skips the space
    // in front.
    const auto clock = NSStringComponentsSeparatedByString(header.substr(16, 9), ":");
    if (month == 0 || !day || !year || clock.size() != 3) return std::nullopt;
    const auto hour = leadingInteger(clock[0]);
    const auto minute = leadingInteger(clock[1]);
    const auto second = leadingInteger(clock[2]);
    // A second of 60 is let through for leap seconds and counts as the first second of the next
    // minute.
    if (!hour || !minute || !second || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 || *second < 0 ||
        *second > 60) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{static_cast<int>(*year)}, std::chrono::month{month},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // The day is tested while still signed, since a negative one changes its value when cast to
    // unsigned.
    if (*day < 1 || !date.ok()) return std::nullopt;
    const auto days = sys_days(date).time_since_epoch().count();
    // The example above gives 9075 days * 86400 + 31777 = 784111777.
    return static_cast<double>(days) * 86400.0 + static_cast<double>(*hour * 3600 + *minute * 60 + *second);
}

void NSDate_netWorkDateWithCompleteBlock(std::function<void(std::optional<double> date)> completion) {
    auto url = NSURL::URLWithString(NSDate_netWorkDateReferenceURL());
    // An address that cannot be parsed ends here, without a call to the completion.
    if (!url) return;
    auto queue = std::make_shared<NSOperationQueue>();
    auto session =
        NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(), nullptr, queue);
    // The date must be the server's current one, never a cached response's.
    const NSURLRequest request(url, NSURLRequestReloadIgnoringLocalCacheData, NSURLRequest::kDefaultTimeoutInterval);
    auto task = session->dataTaskWithRequest(
        request, [completion = std::move(completion)](const std::optional<NSData>&,
                                                                const std::shared_ptr<NSURLResponse>& response,
                                                                const NSErrorPtr&) {
            auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
            // The status code is not looked at, so an error reply's Date header serves as well.
            if (!http) return;
            const auto header = http->valueForHTTPHeaderField("Date");
            if (completion) completion(header ? LWParseNetworkDateHeader(*header) : std::nullopt);
        });
    task->resume();
    // Lets the running task finish before the session is torn down.
    session->finishTasksAndInvalidate();
}
