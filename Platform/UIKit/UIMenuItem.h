// Commands of the edit menu.
#pragma once

#include <string>

#include "Runtime/Runtime.h"

// A custom command of the edit menu: a title and the action it sends.
class UIMenuItem : public NSObject {
    OBJC_CLASS(UIMenuItem, NSObject)
public:
    UIMenuItem() = default;
    UIMenuItem(std::string title, SEL action) : title_(std::move(title)), action_(std::move(action)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const SEL& action() const { return action_; }
    void setAction(SEL action) { action_ = std::move(action); }

private:
    std::string title_;
    SEL action_;
};
