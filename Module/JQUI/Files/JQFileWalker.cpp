/*
 * Reads a directory through NSFileManager, splits its entries into folders and others, sorts both
 * groups and stores them under the directory's path. The section queries then read the stored
 * listing of the current directory without going back to disk. Before the first listing they
 * answer 0 or nullopt.
 */
#include "JQUI/Files/JQFileWalker.h"

#include <algorithm>

#include "Foundation/NSFileManager.h"

void JQFileWalker::setCurrentDir(const std::string& path) {
    // Setting the same path again does not reread the disk; reloadData does. Returning to a
    // directory visited earlier lists it afresh.
    if (path == currentDir_) return;
    currentDir_ = path;
    listDir();
}

void JQFileWalker::listDir() {
    auto manager = NSFileManager::defaultManager();
    std::array<std::vector<JQFileItem>, 2> listing;
    for (const auto& name : manager->contentsOfDirectoryAtPath(currentDir_)) {
        JQFileItem item;
        item.path = currentDir_ + "/" + name;
        item.name = name;
        // The entry itself: a link to a folder is listed as a link, so a
        // walk never follows a link cycle.
        if (const auto attributes = manager->attributesOfItemAtPath(item.path)) {
            item.size = attributes->fileSize;
            item.modifyDate = attributes->modificationDate;
            item.isDir = attributes->fileType == NSFileTypeDirectory;
        }
        // An entry whose attributes cannot be read keeps isDir false and so lands in section 1.
        listing[item.isDir ? 0 : 1].push_back(std::move(item));
    }
    for (auto& group : listing) {
        std::stable_sort(group.begin(), group.end(), [](const JQFileItem& a, const JQFileItem& b) {
            // A missing date counts as 0. Entries b (50), c (no date) and a (50) come out as a, b,
            // c.
            const double da = a.modifyDate.value_or(0), db = b.modifyDate.value_or(0);
            return da != db ? da > db : a.name < b.name;
        });
    }
    // This replaces the directory's earlier listing, so references to its old items must not be
    // kept across a reload.
    dirContents_[currentDir_] = std::move(listing);
}

const std::array<std::vector<JQFileItem>, 2>* JQFileWalker::current() const {
    const auto it = dirContents_.find(currentDir_);
    return it == dirContents_.end() ? nullptr : &it->second;
}

int64_t JQFileWalker::numberOfSetions() const { return current() ? 2 : 0; }

int64_t JQFileWalker::itemCountAtSection(int64_t section) const {
    const auto* listing = current();
    if (!listing || section < 0 || section > 1) return 0;
    return static_cast<int64_t>((*listing)[static_cast<size_t>(section)].size());
}

std::optional<JQFileItem> JQFileWalker::itemAtIndex(int64_t index, int64_t section) const {
    // The count is 0 for a bad section or when nothing is listed, so this test also protects the
    // dereference of current() below.
    if (index < 0 || index >= itemCountAtSection(section)) return std::nullopt;
    return (*current())[static_cast<size_t>(section)][static_cast<size_t>(index)];
}
