// The CDN's videos: the movies the build makes (Tools/Movies) served under
// "/video/<name>", with byte ranges as players ask for them.
//
//   GET /video/<name>
//        the file with Content-Type "video/mp4" and "Accept-Ranges: bytes";
//        a "Range: bytes=a-b" (or "a-", or "-n") answers 206 with that part
//        and its Content-Range, a range that starts past the end 416. A name
//        is one plain file name of the folder, anything else 404.
//
// Steering, per name: after `bytes` bytes the answer stops (a connection
// that drops mid-way: the client gets a body shorter than the file).
#pragma once

#include <cstddef>
#include <string>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandVideos {

// KV_VIDEOS_DIR when set, else the build's folder of movies.
std::string videoDirectory();

// Installs "/video/*" on the CDN host, serving from videoDirectory() (or
// `directory` when given).
void install(KVLocalServer& server, const std::string& directory = "");

// The answers for `name` stop after `bytes` bytes; 0 lifts it.
void setDropAfter(KVLocalServer& server, const std::string& name, size_t bytes);

// The address of a video on the CDN's plain-HTTP listener.
std::string url(const KVLocalServer& server, const std::string& name);

// How many requests asked for `name`.
int requestCount(KVLocalServer& server, const std::string& name);

}  // namespace KVBrandVideos
