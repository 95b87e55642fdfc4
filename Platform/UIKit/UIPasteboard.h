// The pasteboard: the general one that copy and paste share across the
// process. Only plain strings are carried.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Runtime.h"

// Posted (object: the pasteboard) after its contents changed.
inline const std::string UIPasteboardChangedNotification = "UIPasteboardChangedNotification";

class UIPasteboard : public NSObject {
    OBJC_CLASS(UIPasteboard, NSObject)
public:
    // The process's general pasteboard (made once, never destroyed).
    static std::shared_ptr<UIPasteboard> generalPasteboard();

    // The first string, or nullopt when the pasteboard holds none.
    std::optional<std::string> string() const;
    // Replaces the contents with one string; nullopt empties the pasteboard.
    void setString(std::optional<std::string> text);
    std::vector<std::string> strings() const;
    void setStrings(std::vector<std::string> texts);
    bool hasStrings() const;
    // Bumped by every change of the contents.
    int64_t changeCount() const;

    // Tests: empties the general pasteboard.
    static void kvResetForTesting();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> strings_;
    int64_t changeCount_ = 0;
};
