// The codes the brand's servers answer with and what each means to the app.
// The app and the local server stand-in both read them from here, so the two
// cannot drift apart. Header-only on purpose: the local server includes it
// without linking any of the app's libraries.
//
// Envelope codes are the "code" member of a response body
// {"code": …, "message": …, "data": …}; a failed call hands its code to the
// caller as the error's code.
#pragma once

#include <cstdint>

// The call succeeded; `data` is the payload.
inline constexpr int32_t kQVNetSuccessCode = 2000;
// Refused, with a message meant for the member: the screen shows the
// server's message as it came.
inline constexpr int32_t kQVNetShowMessageCode = 4010;
// The session has ended (or never was): the app logs the member out. Both
// codes mean the same.
inline constexpr int32_t kQVNetForcedLogoutCode = 4011;
inline constexpr int32_t kQVNetForcedLogoutCode2 = 4012;
// A captcha must be solved first: the message is the captcha's log id, which
// the retry sends back together with the captcha's result.
inline constexpr int32_t kQVNetCaptchaRequiredCode = 4025;
// Nothing is on record for what was asked (the local server's lookup routes).
inline constexpr int32_t kQVNetNothingFoundCode = 4040;
// The app is too old: the upgrade check runs with the envelope's data.
inline constexpr int32_t kQVNetForcedUpgradeCode = 4820;

// The app's own code for a response that cannot be read as an envelope
// (servers never send it).
inline constexpr int32_t kQVNetBadFormatCode = -100;

// HTTP status of a request refused because the same member asked again too
// soon (the SMS code's resend interval); failed calls carry the HTTP status as
// their code when the body is no envelope.
inline constexpr int32_t kQVHTTPTooManyRequestsStatus = 429;
