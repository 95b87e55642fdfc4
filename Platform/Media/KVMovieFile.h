// Movie files as far as playback needs them: a file's duration is read from
// its movie header (the "mvhd" box inside "moov" of an ISO base media file,
// as in every MP4); no frames are decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The duration in seconds of a movie file's bytes, read from its movie
// header; nullopt when the bytes are no ISO base media file with one.
std::optional<double> KVMovieDurationOfData(const std::vector<uint8_t>& bytes);
// The bytes of a minimal movie file ("ftyp", then "moov" holding an "mvhd"
// of that duration at a 600 timescale): what the resource builder and tests
// write where a video is needed.
std::vector<uint8_t> KVMovieFileData(double durationSeconds);
