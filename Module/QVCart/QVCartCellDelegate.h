// What the cart's cells and group headers ask of the screen that shows
// them. A view holds its delegate weakly and says nothing when there is none.
#pragma once

#include <cstdint>
#include <vector>

class QVCartCellDelegate {
public:
    virtual ~QVCartCellDelegate() = default;
    // Check or uncheck lines (a line's box, a group's box).
    virtual void updateByIds(const std::vector<int64_t>& ids, bool checked) = 0;
    // Delete lines (a line's swipe button, an invalid group's delete-all).
    virtual void deleteByIds(const std::vector<int64_t>& ids) = 0;
    // A line's new count and how it was asked for (0 typed, 1 minus, 2 plus).
    virtual void updateCount(int64_t count, int64_t cartItemId, int64_t operation) = 0;
};
