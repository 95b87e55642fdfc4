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
//   kv-make-movies --fuzz-seeds <folder>
//       instead: the seed movies of the movie probe's fuzz target, a few
//       kilobytes each (a tiny clip, a variable frame rate, a wide and a
//       tall picture), so the fuzzer starts from movies that play and
//       mutates its way into their boxes
//
// Nothing it writes is kept in the tree; each file is written whole under a
// temporary name and moved into place, so a build cut short leaves none.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Media/KVMovieFile.h"

namespace fs = std::filesystem;

namespace {

// Writes each movie whole under a temporary name and moves it into place.
int writeAll(const fs::path& folder,
             const std::vector<std::pair<std::string, std::function<bool(const std::string&, std::string*)>>>& movies) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    int failures = 0;
    for (const auto& [name, write] : movies) {
        const fs::path target = folder / name;
        const fs::path partial = folder / (name + ".partial");
        fs::remove(partial, ec);
        std::string reason;
        if (!write(partial.string(), &reason)) {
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
    return failures;
}

std::function<bool(const std::string&, std::string*)> pattern(KVTestPatternMovie movie) {
    return
        [movie](const std::string& path, std::string* reason) { return KVWriteTestPatternMovie(path, movie, reason); };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--fuzz-seeds") {
        const KVTestPatternMovie tiny{1.0, 32, 18, 5};
        return writeAll(argv[2],
                        {
                            {"tiny.mp4", pattern(tiny)},
                            {"variable-rate.mp4",
                             [tiny](const std::string& path, std::string* reason) {
                                 return KVWriteTestPatternMovieAtTimes(path, tiny, {0, 0.2, 0.3, 0.8}, reason);
                             }},
                            {"wide.mp4", pattern({0.6, 96, 16, 5})},
                            {"tall.mp4", pattern({0.6, 16, 64, 5})},
                        }) == 0
                   ? 0
                   : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv-make-movies <folder> | --fuzz-seeds <folder>\n");
        return 2;
    }
    return writeAll(argv[1],
                    {
                        {"startup_short.mp4", pattern({5.0, 360, 640, 25})},
                        {"startup_long.mp4", pattern({5.0, 360, 780, 25})},
                        {"clip.mp4", pattern({8.0, 640, 360, 25})},
                    }) == 0
               ? 0
               : 1;
}
