// Lists one directory at a time in the shape of a two-section table:
// section 0 the folders, section 1 the other entries, each newest first
// (equal dates by name). Listings are kept per directory until that
// directory is listed again. One walker serves one thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Files/JQFileItem.h"

class JQFileWalker {
public:
    const std::string& currentDir() const { return currentDir_; }
    // Lists the directory when it differs from the current one.
    void setCurrentDir(const std::string& path);
    void reloadData() { listDir(); }
    int64_t numberOfSetions() const;
    int64_t itemCountAtSection(int64_t section) const;
    // nullopt outside the listing.
    std::optional<JQFileItem> itemAtIndex(int64_t index, int64_t section) const;
    void listDir();

    const std::map<std::string, std::array<std::vector<JQFileItem>, 2>>& dirContents() const { return dirContents_; }

private:
    const std::array<std::vector<JQFileItem>, 2>* current() const;

    std::string currentDir_;
    std::map<std::string, std::array<std::vector<JQFileItem>, 2>> dirContents_;
};
