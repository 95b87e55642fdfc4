// kv-make-photos: writes the photo library's generated pictures
// (KVPhotoSet.h) into the folder it is given.
//
//   kv-make-photos <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Photos/KVPhotoSet.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv-make-photos <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!KVWritePhotoSet(folder)) {
        std::fprintf(stderr, "kv-make-photos: could not write the pictures into %s\n", folder.c_str());
        return 1;
    }
    std::ofstream(folder.parent_path() / (folder.filename().string() + ".stamp")) << "made\n";
    return 0;
}
