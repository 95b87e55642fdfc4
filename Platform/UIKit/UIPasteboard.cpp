/*
 * Keeps a list of strings behind a mutex that readers and writers both take. setString wraps its
 * text in a list of one or none and goes through setStrings, which swaps the list, raises the
 * change count and then posts the notification.
 */
#include "UIKit/UIPasteboard.h"

#include "Foundation/NSNotificationCenter.h"

OBJC_REGISTER(UIPasteboard);

std::shared_ptr<UIPasteboard> UIPasteboard::generalPasteboard() {
    // Never destroyed: objects torn down at exit may still copy.
    static const auto* board = new std::shared_ptr<UIPasteboard>(std::make_shared<UIPasteboard>());
    return *board;
}

std::optional<std::string> UIPasteboard::string() const {
    std::lock_guard lock(mutex_);
    if (strings_.empty()) return std::nullopt;
    return strings_.front();
}

void UIPasteboard::setString(std::optional<std::string> text) {
    std::vector<std::string> texts;
    if (text) texts.push_back(std::move(*text));
    setStrings(std::move(texts));
}

std::vector<std::string> UIPasteboard::strings() const {
    std::lock_guard lock(mutex_);
    return strings_;
}

void UIPasteboard::setStrings(std::vector<std::string> texts) {
    {
        std::lock_guard lock(mutex_);
        strings_ = std::move(texts);
        ++changeCount_;
    }
    // Posted after the inner block has released the lock. The mutex is not recursive, so an
    // observer reading the pasteboard during the post would otherwise deadlock.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIPasteboardChangedNotification, shared_from_this());
}

bool UIPasteboard::hasStrings() const {
    std::lock_guard lock(mutex_);
    return !strings_.empty();
}

int64_t UIPasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

void UIPasteboard::kvResetForTesting() {
    auto board = generalPasteboard();
    std::lock_guard lock(board->mutex_);
    board->strings_.clear();
}
