// The two rich labels that run the text processors as their processing
// step (when the base label's isAutoDetect is on): the emoji processor, the
// data-detector processor and the label's processorArray, in that order.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "LWUI/RichLabel/LWLabel.h"
#include "LWUI/RichLabel/LWTextProcessors.h"

// Marks links and phone numbers (and what dataDetectorTypes asks for).
// Changing a setting processes the shown text again.
//
// Fault mended: a setting changed on the main thread while the shown text is
// processed on the detector's queue went into the very processor that queue
// was reading; the change now goes into a copy that replaces it.
class LWDataDetectorLabel : public LWLabel {
    OBJC_CLASS(LWDataDetectorLabel, LWLabel)
public:
    using LWLabel::LWLabel;
    void afterInitSetUp() override;

    std::optional<UIColor> linkTextColor() const;
    void setLinkTextColor(std::optional<UIColor> color);
    int linkUnderlineStyle() const;
    void setLinkUnderlineStyle(int style);
    std::optional<UIFont> linkFont() const;
    void setLinkFont(std::optional<UIFont> font);
    uint64_t dataDetectorTypes() const;
    void setDataDetectorTypes(uint64_t types);

    std::optional<NSAttributedString> willSetAttributedString(const std::optional<NSAttributedString>& text) override;

private:
    template <class Change>
    void changeProcessor(Change change);
};

// Shows picture emoji of the app's store in place of their quick symbols.
// With detection off it shows the last text received while it was on.
class LWEmojiLabel : public LWLabel {
    OBJC_CLASS(LWEmojiLabel, LWLabel)
public:
    using LWLabel::LWLabel;
    void afterInitSetUp() override;

    std::optional<NSAttributedString> detectOriginalText() const;
    int32_t emojiAlignment() const { return emojiAlignment_; }
    void setEmojiAlignment(int32_t alignment);
    bool emojiAutoDetected() const { return emojiAutoDetected_; }
    void setEmojiAutoDetected(bool on);

    std::optional<NSAttributedString> willSetAttributedString(const std::optional<NSAttributedString>& text) override;

private:
    mutable std::mutex mutex_;  // detectOriginalText is written on the processing queue
    std::optional<NSAttributedString> detectOriginalText_;
    std::atomic<int32_t> emojiAlignment_{0};
    std::atomic<bool> emojiAutoDetected_{false};
};

// The chain both labels run.
std::optional<NSAttributedString> LWRunProcessors(LWLabel& label, const std::optional<NSAttributedString>& text);
