// Builds zip archives for the tests with minizip's writer: real packages,
// and the hostile ones a server could send (names leaving the folder,
// symbolic links).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <zip.h>

#include "support/TestSupport.h"

namespace ziptest {

struct Entry {
    std::string name;
    std::string content;
    bool symlink = false;  // stored the way Unix zip tools store links: the data is the target
};

inline std::string makeZip(const std::vector<Entry>& entries, int level = 6) {
    kvtest::TempDir dir("kv-zipfixture");
    const std::string path = (dir.path() / "package.zip").string();
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("zipOpen64 failed");
    for (const auto& e : entries) {
        zip_fileinfo info{};
        const unsigned long mode = e.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        info.external_fa = mode << 16;
        const int versionMadeBy = (3 << 8) | 20;  // made on Unix
        if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level,
                                    0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, 0,
                                    0) != ZIP_OK)
            throw std::runtime_error("zipOpenNewFileInZip failed");
        if (!e.content.empty() &&
            zipWriteInFileInZip(zip, e.content.data(), static_cast<unsigned>(e.content.size())) != ZIP_OK)
            throw std::runtime_error("zipWriteInFileInZip failed");
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return kvtest::readFile(path);
}

}  // namespace ziptest
