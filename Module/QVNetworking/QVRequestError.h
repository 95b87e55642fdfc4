// The errors a failed call hands to its caller. The text meant for the member
// (the server's message, the app's own text, or the client's error domain
// when neither is at hand) travels as the error's domain; the envelope code,
// else the HTTP status, is its code. There is no user information.
//
// Screens and logs read the text with QVErrorMessage, never the domain
// itself, so that the place of the text can change in one spot.
#pragma once

#include <string>
#include <utility>

#include "Foundation/NSError.h"

// A failure's error: the member's text and the code.
inline NSErrorPtr QVRequestError(std::string message, long code) {
    return NSError::errorWithDomain(std::move(message), code);
}

// The text a failure's error carries for the member.
inline const std::string& QVErrorMessage(const NSError& error) {
    return error.domain;
}
// The same for an error that may be missing: "" when there is none.
inline std::string QVErrorMessage(const NSErrorPtr& error) {
    return error ? QVErrorMessage(*error) : std::string();
}
