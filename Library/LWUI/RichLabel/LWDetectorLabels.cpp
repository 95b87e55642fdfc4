#include "LWUI/RichLabel/LWDetectorLabels.h"

#include "Dispatch/Dispatch.h"
#include "LWUI/Emoji/LWEmojiManager.h"
#include "LWUI/RichLabel/LWEmojiAttachment.h"

OBJC_REGISTER(LWDataDetectorLabel);
OBJC_REGISTER(LWEmojiLabel);

std::optional<NSAttributedString> LWRunProcessors(LWLabel& label, const std::optional<NSAttributedString>& text) {
    // One snapshot for the whole chain: the main thread may replace any of
    // them while this runs on the detector's queue.
    const LWLabel::Processors processors = label.processors();
    std::optional<NSAttributedString> r = text;
    if (processors.emoji) r = processors.emoji->processString(r);
    if (processors.dataDetect) r = processors.dataDetect->processString(r);
    for (const auto& p : processors.array) {
        if (p) r = p->processString(r);
    }
    return r;
}

// ------------------------------------------------------------ data detector label

void LWDataDetectorLabel::afterInitSetUp() {
    LWLabel::afterInitSetUp();
    setDataDetectProcessor(std::make_shared<LWDataDetectorProcessor>());
}

// A text being processed on the detector's queue keeps the processor it
// started with: a new setting goes into a copy that replaces it, and the
// shown text is processed again with that.
template <class Change>
void LWDataDetectorLabel::changeProcessor(Change change) {
    const auto current = dataDetectProcessor();
    auto changed = current ? std::make_shared<LWDataDetectorProcessor>(*current)
                           : std::make_shared<LWDataDetectorProcessor>();
    change(*changed);
    setDataDetectProcessor(std::move(changed));
    setAttributedText(attributedText());
}

namespace {
// The settings the link getters read: the label's processor, or a fresh
// one's when the processor was set to none (the label then marks nothing).
std::shared_ptr<LWDataDetectorProcessor> linkSettings(const LWDataDetectorLabel& label) {
    if (auto p = label.dataDetectProcessor()) return p;
    static const auto defaults = std::make_shared<const LWDataDetectorProcessor>();
    return std::const_pointer_cast<LWDataDetectorProcessor>(defaults);
}
}  // namespace

std::optional<UIColor> LWDataDetectorLabel::linkTextColor() const { return linkSettings(*this)->textColor; }
void LWDataDetectorLabel::setLinkTextColor(std::optional<UIColor> color) {
    changeProcessor([&](LWDataDetectorProcessor& p) { p.textColor = std::move(color); });
}
int LWDataDetectorLabel::linkUnderlineStyle() const { return linkSettings(*this)->underlineStyle; }
void LWDataDetectorLabel::setLinkUnderlineStyle(int style) {
    changeProcessor([&](LWDataDetectorProcessor& p) { p.underlineStyle = style; });
}
std::optional<UIFont> LWDataDetectorLabel::linkFont() const { return linkSettings(*this)->font; }
void LWDataDetectorLabel::setLinkFont(std::optional<UIFont> font) {
    changeProcessor([&](LWDataDetectorProcessor& p) { p.font = std::move(font); });
}
uint64_t LWDataDetectorLabel::dataDetectorTypes() const { return linkSettings(*this)->checkType; }
void LWDataDetectorLabel::setDataDetectorTypes(uint64_t types) {
    changeProcessor([&](LWDataDetectorProcessor& p) { p.checkType = types; });
}

std::optional<NSAttributedString> LWDataDetectorLabel::willSetAttributedString(const std::optional<NSAttributedString>& text) {
    return LWRunProcessors(*this, text);
}

// ------------------------------------------------------------ emoji label

void LWEmojiLabel::afterInitSetUp() {
    LWLabel::afterInitSetUp();
    emojiAutoDetected_ = true;
    auto processor = std::make_shared<LWEmojiProcessor>();
    std::weak_ptr<LWEmojiLabel> weak = std::static_pointer_cast<LWEmojiLabel>(shared_from_this());
    processor->quickSymbolReplaceHandler =
        [weak](const std::shared_ptr<LWEmojiModel>& emoji) -> std::optional<NSAttributedString> {
        // Read without holding the label: it may be going away on the main thread.
        int32_t align = 0;
        if (auto self = weak.lock()) {
            align = self->emojiAlignment_;
            dispatch_async(dispatch_get_main_queue(), [self = std::move(self)] {});
        }
        return NSTextAttachment::attributedStringWithAttachment(LWEmojiAttachment::attachmentForEmoji(*emoji, align));
    };
    setEmojiProcessor(processor);
}

std::optional<NSAttributedString> LWEmojiLabel::detectOriginalText() const {
    std::lock_guard lock(mutex_);
    return detectOriginalText_;
}

void LWEmojiLabel::setEmojiAlignment(int32_t alignment) {
    emojiAlignment_ = alignment;
    setAttributedText(attributedText());
}

void LWEmojiLabel::setEmojiAutoDetected(bool on) {
    emojiAutoDetected_ = on;
    setAttributedText(attributedText());
}

std::optional<NSAttributedString> LWEmojiLabel::willSetAttributedString(const std::optional<NSAttributedString>& text) {
    if (emojiAutoDetected_) {
        {
            std::lock_guard lock(mutex_);
            detectOriginalText_ = text;
        }
        return LWRunProcessors(*this, text);
    }
    return detectOriginalText();
}
