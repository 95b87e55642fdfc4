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
// that drops mid-way: the client gets a body shorter than the file); or the
// next answers lie (a 206 with the asked Content-Range, but claiming another
// whole length, the range read against that length, and sending only the
// bytes the file has of it; and/or sending other bytes before the part, more
// than the range holds; and/or the range's length of bytes from further on
// in the file).
//
// The video page's like on the API host:
//   POST /xhr/front/mall/praise/status/update {"articleId", "status": 1|0}
//        likes or takes the like back; answers {"status", "praiseCount"}
//        with the article's new state (an unknown article starts at 0
//        likes, not liked). A missing article id answers the envelope's
//        refusal 4010.
#pragma once

#include <cstddef>
#include <cstdint>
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

// How the next answers for a name lie: the total their Content-Range claims
// (-1: the file's own), bytes sent before the asked part, how many answers
// do so (-1: all of them; 0 lifts it), and how far on in the file the sent
// bytes start (the part's length of them, 'x' past the file's end).
struct Lie {
    int64_t claimedTotal = -1;
    size_t extraBytes = 0;
    int times = -1;
    size_t shift = 0;
};
void setLie(KVLocalServer& server, const std::string& name, const Lie& lie);

// The address of a video on the CDN's plain-HTTP listener.
std::string url(const KVLocalServer& server, const std::string& name);

// An article's like count and state.
void setPraise(KVLocalServer& server, const std::string& articleId, int64_t count, bool liked);

// How many requests asked for `name`.
int requestCount(KVLocalServer& server, const std::string& name);

}  // namespace KVBrandVideos
