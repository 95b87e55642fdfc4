// The media types tracks and capture devices are asked for.
#pragma once

inline const char* const AVMediaTypeVideo = "vide";
inline const char* const AVMediaTypeAudio = "soun";
