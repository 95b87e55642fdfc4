// Index paths of table and collection views: a section and a row (tables)
// or an item (collections) within it. A plain value, ordered section first.
#pragma once

#include <compare>
#include <functional>
#include <string>

class NSIndexPath {
public:
    NSIndexPath() = default;
    static NSIndexPath indexPathForRow(long row, long section) { return NSIndexPath(section, row); }
    static NSIndexPath indexPathForItem(long item, long section) { return NSIndexPath(section, item); }

    long section() const { return section_; }
    long row() const { return index_; }
    long item() const { return index_; }

    auto operator<=>(const NSIndexPath&) const = default;
    bool operator==(const NSIndexPath&) const = default;

    // "{section, row}", for logs and test messages.
    std::string description() const {
        return "{" + std::to_string(section_) + ", " + std::to_string(index_) + "}";
    }

private:
    NSIndexPath(long section, long index) : section_(section), index_(index) {}
    long section_ = 0;
    long index_ = 0;
};

template <>
struct std::hash<NSIndexPath> {
    size_t operator()(const NSIndexPath& p) const noexcept {
        return std::hash<long>()(p.section()) * 1000003u ^ std::hash<long>()(p.item());
    }
};
