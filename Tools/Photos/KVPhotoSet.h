// The photo library's generated pictures: drawn with the platform's drawing
// layer and written as an album folder tree (KVPhotoLibrary.h), so tests,
// `make run` and the benchmark browse real JPEG, PNG, GIF and WebP files
// without anyone's own photos.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "Graphics/CGImage.h"

// A numbered picture of width x height: a two-hue gradient with a framed
// panel carrying its number, so a screen shows which one it holds.
CGImageRef KVDrawNumberedPhoto(size_t width, size_t height, int number);

// A JPEG of the picture at quality 0.85; with exifOrientation 2...8 the
// pixels are stored turned and an EXIF orientation tag says how to show
// them, as phone cameras write them.
bool KVWritePhotoJPEG(const std::filesystem::path& path, const CGImageRef& upright, int exifOrientation = 1);

// Sets the file's modification time (the library's creation date).
void KVSetPhotoDate(const std::filesystem::path& path, double secondsSince1970);

// The set `kv-make-photos` writes: the camera roll "100KVPIC" with twelve
// photos (one stored turned with its EXIF tag, one PNG, one GIF, one WebP),
// the album "旅行" with four and "视频" with only a video. Returns false when
// a file could not be written.
bool KVWritePhotoSet(const std::filesystem::path& folder);

// `count` JPEG photos of width x height numbered 1...count in one album
// folder, oldest first (the benchmark's library).
bool KVWritePhotoAlbum(const std::filesystem::path& albumFolder, int count, size_t width, size_t height);
