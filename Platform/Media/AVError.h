// The media stand-in's error domain and codes.
#pragma once

inline const char* const AVFoundationErrorDomain = "AVFoundationErrorDomain";
inline constexpr long AVErrorFileFormatNotRecognized = -11828;
inline constexpr long AVErrorContentIsUnavailable = -11863;
