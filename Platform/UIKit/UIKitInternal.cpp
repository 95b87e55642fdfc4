/*
 * Stateless helpers for views: turning a path into polylines, editing text by UTF-16 ranges, and
 * keeping sets of index paths in step with inserted, deleted or reloaded data. A backspace gets
 * its range from backwardDeletionRange, which replaceCharacters can then remove with an empty
 * replacement. The index path functions change the caller's set in place; the shifting ones apply
 * one change at a time through remap.
 */
#include "UIKit/UIKitInternal.h"

#include <algorithm>

#include "Foundation/NSString.h"

namespace kv::uikit {

std::vector<std::vector<CGPoint>> flattenSubpaths(const CGPath& path) {
    std::vector<std::vector<CGPoint>> subs;
    CGPoint current{}, start{};
    const auto add = [&](CGPoint p) {
        // A segment with no move before it starts a subpath at current, which is (0, 0) at first.
        if (subs.empty()) subs.push_back({current});
        subs.back().push_back(p);
    };
    for (const auto& e : path.elements()) {
        switch (e.type) {
        case kCGPathElementMoveToPoint:
            current = start = e.points[0];
            subs.push_back({current});
            break;
        case kCGPathElementAddLineToPoint:
            add(e.points[0]);
            current = e.points[0];
            break;
        case kCGPathElementAddQuadCurveToPoint:
            // The curve's start is already the last point, so s runs from 1/32 to 1. current must
            // not change until the loop is done, as each step weighs it.
            for (int i = 1; i <= 32; ++i) {
                const double s = i / 32.0, u = 1 - s;
                add(CGPointMake(u * u * current.x + 2 * u * s * e.points[0].x + s * s * e.points[1].x,
                                u * u * current.y + 2 * u * s * e.points[0].y + s * s * e.points[1].y));
            }
            current = e.points[1];
            break;
        case kCGPathElementAddCurveToPoint:
            for (int i = 1; i <= 32; ++i) {
                const double s = i / 32.0, u = 1 - s;
                add(CGPointMake(
                    u * u * u * current.x + 3 * u * u * s * e.points[0].x + 3 * u * s * s * e.points[1].x + s * s * s * e.points[2].x,
                    u * u * u * current.y + 3 * u * u * s * e.points[0].y + 3 * u * s * s * e.points[1].y + s * s * s * e.points[2].y));
            }
            current = e.points[2];
            break;
        case kCGPathElementCloseSubpath:
            add(start);
            current = start;
            break;
        }
    }
    return subs;
}

// ------------------------------------------------------------ text editing

NSRange clampRange(NSRange range, size_t length) {
    // Capping the location first keeps the unsigned subtraction below from wrapping. In 6 units,
    // (5, 3) becomes (5, 1) and (9, 2) becomes (6, 0).
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    return range;
}

size_t replaceCharacters(std::string& text, NSRange range, const std::string& replacement) {
    // The range counts UTF-16 units, so the edit is made on a converted copy. Replacing (1, 1) of
    // "abc" with "xy" gives "axyc" and the caret 1 + 2 = 3.
    std::u16string units = NSStringToUTF16(text);
    range = clampRange(range, units.size());
    const std::u16string inserted = NSStringToUTF16(replacement);
    units.replace(range.location, range.length, inserted);
    text = NSStringFromUTF16(units);
    return range.location + inserted.size();
}

std::optional<NSRange> backwardDeletionRange(const std::string& text, NSRange selection) {
    if (selection.length > 0) return selection;
    if (selection.location == 0) return std::nullopt;
    const std::u16string units = NSStringToUTF16(text);
    const size_t loc = std::min(selection.location, units.size());
    // Taking one half of a surrogate pair would leave broken text. With a pair in units 1 and 2
    // and the caret at 3, the range is (1, 2).
    const bool pair = loc >= 2 && units[loc - 1] >= 0xDC00 && units[loc - 1] <= 0xDFFF && units[loc - 2] >= 0xD800 &&
                      units[loc - 2] <= 0xDBFF;
    return pair ? NSMakeRange(loc - 2, 2) : NSMakeRange(loc - 1, 1);
}

NSAttributes textAttributes(const UIFont& font, const UIColor& color, NSTextAlignment alignment) {
    NSAttributes a;
    a.font = font;
    a.foregroundColor = color;
    NSParagraphStyle p;
    p.alignment = alignment;
    a.paragraphStyle = p;
    return a;
}

// ------------------------------------------------------------ selections after updates

namespace {

void remap(std::set<NSIndexPath>& paths, const std::function<std::optional<NSIndexPath>(const NSIndexPath&)>& map) {
    // Elements of a set cannot be changed in place, so a new set is built, without the paths that
    // map to nullopt.
    std::set<NSIndexPath> moved;
    for (const auto& ip : paths)
        if (auto to = map(ip)) moved.insert(*to);
    paths = std::move(moved);
}

}  // namespace

void KVShiftForInsertedItems(std::set<NSIndexPath>& paths, std::vector<NSIndexPath> inserted) {
    // Inserted positions count in the updated list, so the lowest goes first. With 1 and 2
    // inserted, item 1 moves to 2, then 3; the other order would leave it at 2.
    std::sort(inserted.begin(), inserted.end());
    for (const auto& ins : inserted) {
        remap(paths, [&](const NSIndexPath& ip) -> std::optional<NSIndexPath> {
            if (ip.section() == ins.section() && ip.item() >= ins.item())
                return NSIndexPath::indexPathForItem(ip.item() + 1, ip.section());
            return ip;
        });
    }
}

void KVShiftForDeletedItems(std::set<NSIndexPath>& paths, std::vector<NSIndexPath> deleted) {
    // Deleted positions count in the list before the update, so the highest goes first. With 1 and
    // 3 deleted, item 4 becomes 3, then 2; the other order would drop it.
    std::sort(deleted.rbegin(), deleted.rend());
    for (const auto& del : deleted) {
        remap(paths, [&](const NSIndexPath& ip) -> std::optional<NSIndexPath> {
            if (ip.section() != del.section() || ip.item() < del.item()) return ip;
            if (ip.item() == del.item()) return std::nullopt;
            return NSIndexPath::indexPathForItem(ip.item() - 1, ip.section());
        });
    }
}

void KVShiftForInsertedSections(std::set<NSIndexPath>& paths, std::vector<long> inserted) {
    std::sort(inserted.begin(), inserted.end());
    for (long ins : inserted) {
        remap(paths, [&](const NSIndexPath& ip) -> std::optional<NSIndexPath> {
            if (ip.section() >= ins) return NSIndexPath::indexPathForItem(ip.item(), ip.section() + 1);
            return ip;
        });
    }
}

void KVShiftForDeletedSections(std::set<NSIndexPath>& paths, std::vector<long> deleted) {
    std::sort(deleted.rbegin(), deleted.rend());
    for (long del : deleted) {
        remap(paths, [&](const NSIndexPath& ip) -> std::optional<NSIndexPath> {
            if (ip.section() < del) return ip;
            if (ip.section() == del) return std::nullopt;
            return NSIndexPath::indexPathForItem(ip.item(), ip.section() - 1);
        });
    }
}

void KVForgetSections(std::set<NSIndexPath>& paths, const std::vector<long>& sections) {
    // erase answers the next element, so the loop head has no step of its own.
    for (auto it = paths.begin(); it != paths.end();)
        it = std::find(sections.begin(), sections.end(), it->section()) != sections.end() ? paths.erase(it) : std::next(it);
}

}  // namespace kv::uikit
