// WebKit's error domain and the codes this platform reports in it.
#pragma once

#include <string>

inline const std::string WKErrorDomain = "WKErrorDomain";
inline constexpr long WKErrorUnknown = 1;
inline constexpr long WKErrorWebContentProcessTerminated = 2;
inline constexpr long WKErrorWebViewInvalidated = 3;
inline constexpr long WKErrorJavaScriptExceptionOccurred = 4;
inline constexpr long WKErrorJavaScriptResultTypeIsUnsupported = 5;
inline constexpr long WKErrorJavaScriptInvalidFrameTarget = 15;
