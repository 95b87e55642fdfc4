// A fault the local server injects on a route.
#pragma once

#include <optional>
#include <string>

// What to do wrong on a route. The handler is not called when the fault
// decides the answer itself (httpStatus, envelopeCode, malformedJSON,
// emptyBody, htmlErrorPage, closeConnection).
struct KVServerFault {
    int delayMs = 0;                  // wait this long (real time) before answering
    bool closeConnection = false;     // send headers, then hang up before the body
    std::optional<int> httpStatus;    // answer with this status (plain-text reason as body)
    std::optional<int> envelopeCode;  // answer with an envelope of this code and null data
    std::string envelopeMessage = "error";
    bool malformedJSON = false;             // a JSON body cut short
    bool emptyBody = false;                 // a JSON content type and no body
    bool htmlErrorPage = false;             // an HTML error page (status httpStatus, else 502)
    std::optional<std::string> dateHeader;  // the Date header to send instead of the real one
    bool removeDateHeader = false;          // send no Date header at all
};
