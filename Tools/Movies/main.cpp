// kv-make-movies: makes the movies the build needs from the test pattern
// (Media/KVMovieFile.h: colour bars, a turning clock hand, a progress bar and
// the frame number), encoded by the media layer, into the folder it is
// given:
//   startup_short.mp4, startup_long.mp4  the start-up screen's videos (the
//                                        long one for screens with a bottom
//                                        safe-area inset), 5 s portrait
//   clip.mp4                             the video the local server serves
//                                        under "/video/clip.mp4", 8 s 640x360
//
//   kv-make-movies <folder>
//
// Nothing it writes is kept in the tree; each file is written whole under a
// temporary name and moved into place, so a build cut short leaves none.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Media/KVMovieFile.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv-make-movies <folder>\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    struct Movie {
        const char* name;
        KVTestPatternMovie movie;
    } movies[] = {
        {"startup_short.mp4", {5.0, 360, 640, 25}},
        {"startup_long.mp4", {5.0, 360, 780, 25}},
        {"clip.mp4", {8.0, 640, 360, 25}},
    };
    int failures = 0;
    for (const auto& m : movies) {
        const fs::path target = folder / m.name;
        const fs::path partial = folder / (std::string(m.name) + ".partial");
        fs::remove(partial, ec);
        std::string reason;
        if (!KVWriteTestPatternMovie(partial.string(), m.movie, &reason)) {
            std::fprintf(stderr, "kv-make-movies: could not write %s: %s\n", target.c_str(), reason.c_str());
            ++failures;
            continue;
        }
        fs::rename(partial, target, ec);
        if (ec) {
            std::fprintf(stderr, "kv-make-movies: could not move %s into place\n", target.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
