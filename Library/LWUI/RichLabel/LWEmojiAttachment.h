// The inline picture an emoji label puts in place of a quick symbol: the
// emoji's picture scaled to a display width, placed on its line by emojiAlign
// (0: its top meets the top of the line fragment, 1: centred in it, 2: on
// the baseline). The font of the surrounding text plays no part.
#pragma once

#include <memory>
#include <string>

#include "Graphics/NSTextAttachment.h"
#include "UIKit/UIImage.h"

class LWEmojiModel;

class LWEmojiAttachment : public NSTextAttachment {
public:
    // The emoji's picture at its bag's display width, tagged with its
    // identifier: what an emoji label puts in place of a quick symbol.
    static std::shared_ptr<LWEmojiAttachment> attachmentForEmoji(const LWEmojiModel& emoji, int32_t align);

    std::string emojiTag;
    CGFloat emojiSize = 0;
    int32_t emojiAlign = 0;

    const std::shared_ptr<UIImage>& emojiImage() const { return image_; }
    void setEmojiImage(std::shared_ptr<UIImage> image);

    CGRect attachmentBoundsForTextContainer(const NSTextContainer* container, CGRect proposedLineFragment,
                                            CGPoint glyphPosition, size_t characterIndex) const override;
    // The picture scaled to width E in line fragment F; empty without a
    // picture or for one of zero width.
    CGRect scaleImageSizeToWidthLineFragment(CGFloat width, CGRect lineFragment) const;

private:
    std::shared_ptr<UIImage> image_;
};
