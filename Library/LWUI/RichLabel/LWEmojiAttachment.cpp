/*
 * Builds the picture attachment for an emoji and computes the rectangle it takes up on its line,
 * from the display width, the picture's proportions and the alignment.
 */
#include "LWUI/RichLabel/LWEmojiAttachment.h"

#include <cmath>

#include "LWUI/Emoji/LWEmojiManager.h"

std::shared_ptr<LWEmojiAttachment> LWEmojiAttachment::attachmentForEmoji(const LWEmojiModel& emoji, int32_t align) {
    auto attachment = std::make_shared<LWEmojiAttachment>();
    attachment->setEmojiImage(emoji.image());
    attachment->emojiTag = emoji.identifier;
    attachment->emojiSize = emoji.size().width;
    attachment->emojiAlign = align;
    return attachment;
}

void LWEmojiAttachment::setEmojiImage(std::shared_ptr<UIImage> image) {
    image_ = std::move(image);
    if (image_) setImage(image_->CGImage(), image_->scale());
    else setImage(nullptr);
}

CGRect LWEmojiAttachment::attachmentBoundsForTextContainer(const NSTextContainer*, CGRect proposedLineFragment,
                                                           CGPoint, size_t) const {
    return scaleImageSizeToWidthLineFragment(emojiSize, proposedLineFragment);
}

CGRect LWEmojiAttachment::scaleImageSizeToWidthLineFragment(CGFloat width, CGRect fragment) const {
    if (!image_) return CGRectZero;
    const CGSize size = image_->size();
    // The negated test also turns away a NaN picture width, for which every comparison is false.
    if (!(size.width > 0) || !std::isfinite(width)) return CGRectZero;
    // One factor serves both sides: a 40 by 20 picture at width 20 gives 0.5, hence 20 by 10.
    const CGFloat scale = width / size.width;
    const CGFloat h = size.height * scale;
    const CGFloat w = size.width * scale;
    CGFloat y = 0;
    // Alignment matters only when the picture is at least as tall as the fragment: height 20 in a
    // fragment of 16 gives y = -4 for 0 and -2 for 1.
    if (!(fragment.size.height < h)) {
        switch (emojiAlign) {
            case 0: y = fragment.size.height - h; break;
            case 1: y = (fragment.size.height - h) / 2; break;
            default: y = 0; break;
        }
    }
    return CGRectMake(0, y, w, h);
}
