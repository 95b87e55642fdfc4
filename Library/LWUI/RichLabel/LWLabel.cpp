/*
 * Lays out, measures and draws a label's text with its own text storage, layout manager and
 * container, and makes the links in it respond to touch. Text set on the label is styled, run
 * through willSetAttributedString, on the detector's queue if so configured, and then stored
 * twice: in the platform label and in the text storage. Touch handlers look up links in that
 * storage and pass the one found along in touchedURL_. The processors are read from the detector's
 * queue as well, so a mutex guards them.
 */
#include "LWUI/RichLabel/LWLabel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSString.h"
#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "LWUI/RichLabel/NSAttributedString+LWLabel.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UITouch.h"

// Routes the two text setters into the pipeline, so a setAttributedText call made inside this
// class passes through lwSetAttributedText too.
OBJC_REGISTER(LWLabel, [](objc::Class* cls) {
    cls->addInstanceMethod("setText:", objc::IMP::of<UILabelSetTextSig>([](NSObject* self, const std::string& text) {
        dynamic_cast<LWLabel&>(*self).lwSetText(text);
    }));
    cls->addInstanceMethod("setAttributedText:",
                           objc::IMP::of<UILabelSetAttributedTextSig>(
                               [](NSObject* self, const std::optional<NSAttributedString>& text) {
                                   dynamic_cast<LWLabel&>(*self).lwSetAttributedText(text);
                               }));
});

// A macro rather than a function, so that __FILE__ and __LINE__ name the place that logs.
#define LW_LABEL_LOG(level, ...) LWUIAdditionalLogger::logWithLevel(level, __FILE__, __LINE__, "LWUI", __VA_ARGS__)

namespace {
const char* const kCopyAction = "copy:";
}

LWLabel::LWLabel(CGRect frame) : UILabel(frame) {}

LWLabel::~LWLabel() {
    if (longPress_) removeGestureRecognizer(longPress_);
    if (detector_) detector_->cancleDetect();
}

// Needs a shared_ptr that already owns the label, because shared_from_this throws without one;
// this work therefore cannot move into the constructor.
void LWLabel::afterInitSetUp() {
    setUserInteractionEnabled(true);
    longPress_ = std::make_shared<UILongPressGestureRecognizer>();
    // The label holds the recognizer and the recognizer holds the block, so a strong pointer here
    // would form a cycle and keep the label alive.
    std::weak_ptr<LWLabel> weak = std::static_pointer_cast<LWLabel>(shared_from_this());
    longPress_->addActionBlock([weak](UIGestureRecognizer& r) {
        if (auto self = weak.lock()) self->longPressGestureDidFire(r);
    });
    // The aliasing shared_ptr points at the delegate interface but shares the label's own
    // reference count.
    longPress_->setDelegate(std::shared_ptr<UIGestureRecognizerDelegate>(shared_from_this(), this));
    addGestureRecognizer(longPress_);
    asynDetectString_ = true;
    setProcessorArray({});
}

// ------------------------------------------------------------ text system

const std::shared_ptr<NSTextStorage>& LWLabel::textStorage() const {
    if (!textStorage_) {
        textStorage_ = std::make_shared<NSTextStorage>();
        textStorage_->addLayoutManager(layoutManager());
    }
    return textStorage_;
}

const std::shared_ptr<NSTextContainer>& LWLabel::textContainer() const {
    if (!textContainer_) {
        auto container = std::make_shared<NSTextContainer>(frame().size);
        container->setLineFragmentPadding(0);
        container->setMaximumNumberOfLines(numberOfLines());
        container->setLineBreakMode(lineBreakMode());
        container->setWidthTracksTextView(true);
        container->setHeightTracksTextView(false);
        // Stored before layoutManager() is called: that call may come back to textContainer(),
        // which must then find this container instead of making a second one.
        textContainer_ = container;
        // The layout manager, when made now, adds the container itself.
        const auto& manager = layoutManager();
        // If the manager already existed, it does not know this container yet and gets it here; if
        // it was just made, it has added the container and the test prevents adding it twice.
        if (container->layoutManager() != manager.get()) manager->addTextContainer(container);
    }
    return textContainer_;
}

std::shared_ptr<LWLayoutManager> LWLabel::newLayoutManager() const {
    return std::make_shared<LWLayoutManager>();
}

const std::shared_ptr<LWLayoutManager>& LWLabel::layoutManager() const {
    if (!layoutManager_) {
        layoutManager_ = newLayoutManager();
        // A subclass may override newLayoutManager and return null; the plain manager then takes
        // its place, so callers can dereference the result.
        if (!layoutManager_) layoutManager_ = std::make_shared<LWLayoutManager>();
        auto* self = const_cast<LWLabel*>(this);
        // Unlike shared_from_this, this does not throw when no shared_ptr owns the label; the
        // manager is then made without a delegate, and the spacing and line-break answers at the
        // end depend on that delegate.
        if (auto owner = self->weak_from_this().lock()) {
            layoutManager_->setDelegate(std::shared_ptr<NSLayoutManagerDelegate>(owner, self));
        }
        if (textContainer_ && !textContainer_->layoutManager()) layoutManager_->addTextContainer(textContainer_);
        else textContainer();
    }
    return layoutManager_;
}

// The caller gives characters, but the layout manager marks glyphs, and the two counts can differ,
// for instance with ligatures. The touch handlers pass {0, 0} to remove the mark.
void LWLabel::setSelectedRange(NSRange range) {
    const NSRange glyphs = layoutManager()->glyphRangeForCharacterRange(range);
    layoutManager()->setSelectedGlyphRange(glyphs);
    selectedRange_ = range;
    setNeedsDisplay();
}

LWLabel::ProcessorList LWLabel::processorArray() const {
    std::lock_guard lock(processorsMutex_);
    return processorArray_;
}

void LWLabel::setProcessorArray(ProcessorList processors) {
    std::lock_guard lock(processorsMutex_);
    processorArray_ = std::move(processors);
}

void LWLabel::addProcessor(std::shared_ptr<LWTextAbstractDetectorProcessor> processor) {
    std::lock_guard lock(processorsMutex_);
    processorArray_.push_back(std::move(processor));
}

// Takes all three settings under one lock, so that a processing run sees a matching set. The
// copied pointers keep a processor alive even if the main thread replaces it during the run.
LWLabel::Processors LWLabel::processors() const {
    std::lock_guard lock(processorsMutex_);
    return {emojiProcessor_, dataDetectProcessor_, processorArray_};
}

std::shared_ptr<LWEmojiProcessor> LWLabel::emojiProcessor() const {
    std::lock_guard lock(processorsMutex_);
    return emojiProcessor_;
}

void LWLabel::setEmojiProcessor(std::shared_ptr<LWEmojiProcessor> p) {
    std::lock_guard lock(processorsMutex_);
    emojiProcessor_ = std::move(p);
}

std::shared_ptr<LWDataDetectorProcessor> LWLabel::dataDetectProcessor() const {
    std::lock_guard lock(processorsMutex_);
    return dataDetectProcessor_;
}

void LWLabel::setDataDetectProcessor(std::shared_ptr<LWDataDetectorProcessor> p) {
    std::lock_guard lock(processorsMutex_);
    dataDetectProcessor_ = std::move(p);
}

void LWLabel::setLineSpace(CGFloat v) {
    // An unchanged value costs no redraw. The layout manager keeps the number, and the delegate
    // methods below read it back during layout.
    if (v == layoutManager()->lineSpace()) return;
    layoutManager()->setLineSpace(v);
    setNeedsDisplay();
}

void LWLabel::setParagraphSpace(CGFloat v) {
    if (v == layoutManager()->paragraphSpace()) return;
    layoutManager()->setParagraphSpace(v);
    setNeedsDisplay();
}

// ------------------------------------------------------------ text pipeline

std::optional<NSAttributedString> LWLabel::changeAttStringFirstLineHeadIndent(const std::optional<NSAttributedString>& text,
                                                                             CGFloat indent) {
    if (!text) return std::nullopt;
    NSMutableAttributedString m(*text);
    // There is no first character to carry the indent, and attributesAtIndex(0) would be out of
    // range.
    if (m.length() == 0) return m;
    // The paragraph style of a paragraph's first character governs it.
    NSParagraphStyle style = m.attributesAtIndex(0).paragraphStyle.value_or(NSParagraphStyle::defaultParagraphStyle());
    style.firstLineHeadIndent = indent;
    NSAttributes a;
    a.paragraphStyle = style;
    m.addAttributes(a, NSMakeRange(0, 1));
    return m;
}

// Gives plain text the label's colour, font, alignment and break mode, then passes it on as
// attributed text, so it is processed like any other.
void LWLabel::lwSetText(const std::string& text) {
    kvPlatformSetText(text);
    std::optional<NSAttributedString> current = attributedText();
    NSMutableAttributedString m(current ? *current : NSAttributedString(text));
    NSAttributes a;
    a.foregroundColor = textColor();
    a.font = font();
    NSParagraphStyle style;
    style.alignment = textAlignment();
    style.lineBreakMode = lineBreakMode();
    a.paragraphStyle = style;
    if (m.length() > 0) m.addAttributes(a, NSMakeRange(0, m.length()));
    setAttributedText(NSAttributedString(m));
}

// The order matters: processing comes before the paragraph styles, so they also cover text that a
// processor put in. With asynchronous detection the unprocessed text is stored first, and the
// processed one comes through here again later.
void LWLabel::lwSetAttributedText(const std::optional<NSAttributedString>& given) {
    std::optional<NSAttributedString> text = given;
    // Skipped while setFirstLineHeadIndent is calling, since it has already put the indent into
    // the text.
    if (!explicitSetValue_) text = changeAttStringFirstLineHeadIndent(text, firstLineHeadIndent_);
    if (autoDetect_) text = autoProcessDetectAttString(text);
    if (text && text->length() > 0) {
        NSMutableAttributedString m(*text);
        NSParagraphStyle style;
        style.alignment = textAlignment();
        style.lineBreakMode = lineBreakMode();
        NSAttributes all;
        all.paragraphStyle = style;
        // Replaces the paragraph style of the whole text, so alignment and break mode come from
        // the label and not from the given string.
        m.addAttributes(all, NSMakeRange(0, m.length()));
        style.firstLineHeadIndent = firstLineHeadIndent_;
        NSAttributes first;
        first.paragraphStyle = style;
        // Only character 0 gets the indent: with an indent of 10, "ab\ncd" has "ab" moved in by 10
        // while "cd" keeps 0, because its own first character governs it.
        m.addAttributes(first, NSMakeRange(0, 1));
        text = NSAttributedString(m);
    }
    kvPlatformSetAttributedText(text);
    // Must follow every change of the platform text, because measuring, drawTextStack and link
    // lookup read this storage. No text becomes an empty string, which clears what was shown.
    textStorage()->setAttributedString(text.value_or(NSAttributedString()));
    setNeedsDisplay();
    LW_LABEL_LOG(3, "%p,detect result setAttributedString invoking", static_cast<void*>(this));
}

// Fills the text storage alone: no processing, no label paragraph style and no change to the
// platform label's text.
void LWLabel::setLWLabelAttriibutedString(const std::optional<NSAttributedString>& text) {
    textStorage()->setAttributedString(text.value_or(NSAttributedString()));
    setNeedsDisplay();
}

// The hook for subclasses, which returns the text unchanged here. It runs on the detector's queue
// when asynDetectString_ is set, so an override must not assume the main thread.
std::optional<NSAttributedString> LWLabel::willSetAttributedString(const std::optional<NSAttributedString>& text) {
    return text;
}

// Processes at once when asynDetectString_ is off. Otherwise it queues a request and returns the
// text as it is, to be shown until the result arrives.
std::optional<NSAttributedString> LWLabel::autoProcessDetectAttString(const std::optional<NSAttributedString>& text) {
    if (!asynDetectString_) return willSetAttributedString(text);
    if (!detector_) detector_ = std::make_shared<LWDetector>();
    // The delivery of a processed text comes back through the pipeline:
    // it must not queue another request.
    if (detector_->isProcessingResultBlock()) return text;
    std::weak_ptr<LWLabel> weak = std::static_pointer_cast<LWLabel>(shared_from_this());
    const std::optional<NSAttributedString> copy = text;
    detector_->asynDetectContentBlock(
        [weak, copy]() -> std::optional<NSAttributedString> {
            std::shared_ptr<LWLabel> self = weak.lock();
            // With the label gone there is nobody to process for; the result handler below fails
            // its own lock as well and drops the text.
            if (!self) return copy;
            std::optional<NSAttributedString> out = self->willSetAttributedString(copy);
            // The label is let go on the main thread, never here.
            dispatch_async(dispatch_get_main_queue(), [self = std::move(self)] {});
            return out;
        },
        [weak](const std::optional<NSAttributedString>& result) {
            if (auto self = weak.lock()) self->setAttributedText(result);
        });
    return text;
}

void LWLabel::setFirstLineHeadIndent(CGFloat indent) {
    explicitSetValue_ = true;
    // Stored before the text is set, because lwSetAttributedText writes this member onto the first
    // character.
    firstLineHeadIndent_ = indent;
    setAttributedText(changeAttStringFirstLineHeadIndent(textStorage()->attributedString(), indent));
    explicitSetValue_ = false;
}

// ------------------------------------------------------------ geometry

void LWLabel::setFrame(CGRect frame) {
    UILabel::setFrame(frame);
    // Does not create the container just for a resize: one made later starts with frame().size
    // anyway.
    if (textContainer_) textContainer_->setSize(frame.size);
}

void LWLabel::setBounds(CGRect bounds) {
    UILabel::setBounds(bounds);
    if (textContainer_) textContainer_->setSize(bounds.size);
}

void LWLabel::layoutSubviews() {
    UILabel::layoutSubviews();
    textContainer()->setSize(bounds().size);
}

void LWLabel::setNumberOfLines(size_t lines) {
    UILabel::setNumberOfLines(lines);
    textContainer()->setMaximumNumberOfLines(lines);
}

void LWLabel::setPreferredMaxLayoutWidth(CGFloat width) {
    UILabel::setPreferredMaxLayoutWidth(width);
    textContainer()->setSize(bounds().size);
}

// Measures by lending the real container the proposed size and line limit, laying out, and then
// putting the old values back. The origin of the result is that of bounds; only the size is
// measured.
CGRect LWLabel::textRectForBounds(CGRect bounds, size_t numberOfLines) const {
    const auto& container = textContainer();
    const CGSize savedSize = container->size();
    const size_t savedLines = container->maximumNumberOfLines();
    CGRect used = CGRectZero;
    try {
        container->setSize(bounds.size);
        container->setMaximumNumberOfLines(numberOfLines);
        const NSRange glyphs = layoutManager()->glyphRangeForTextContainer(container.get());
        used = layoutManager()->boundingRectForGlyphRangeInTextContainer(glyphs, container.get());
    } catch (const std::exception& e) {
        LW_LABEL_LOG(5, "exception:%s\n%s", e.what(), NSStringFromCGSize(savedSize).c_str());
        used = CGRectZero;
    }
    // Placed after the catch so that a failed layout restores the container too; otherwise drawing
    // would go on with the measuring size.
    container->setSize(savedSize);
    container->setMaximumNumberOfLines(savedLines);
    // Rounds up so the last glyph or line is not cut off: 100.2 becomes 101. Going through float
    // first drops tiny excess from double arithmetic, so 20.0000000001 gives 20 and not 21.
    return CGRectMake(bounds.origin.x, bounds.origin.y, std::ceil(static_cast<float>(used.size.width)),
                      std::ceil(static_cast<float>(used.size.height)));
}

CGSize LWLabel::sizeThatFits(CGSize size) const {
    if (attributedText()) return textRectForBounds(CGRectMake(0, 0, size.width, size.height), numberOfLines()).size;
    return UILabel::sizeThatFits(size);
}

void LWLabel::logDrawingFailure(const char* what) {
    // Drawing repeats, so a text that fails each time is logged once per label and not on every
    // pass.
    if (drawingFailureLogged_) return;
    drawingFailureLogged_ = true;
    LW_LABEL_LOG(5, "exception while drawing:%s", what);
}

void LWLabel::drawTextStack() {
    try {
        const NSRange glyphs = layoutManager()->glyphRangeForTextContainer(textContainer().get());
        // The background comes first; drawn after the glyphs it would cover them.
        layoutManager()->drawBackgroundForGlyphRange(glyphs, CGPointZero);
        layoutManager()->drawGlyphsForGlyphRange(glyphs, CGPointZero);
    } catch (const std::exception& e) {
        logDrawingFailure(e.what());
    }
}

void LWLabel::drawTextInRect(CGRect rect) {
    const auto start = std::chrono::steady_clock::now();
    // The platform path honours rect, while drawTextStack draws the whole container from the
    // view's origin.
    if (drawUseUILabel_) UILabel::drawTextInRect(rect);
    else drawTextStack();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    LW_LABEL_LOG(0, "----------------->%.2f", ms);
}

CGImageRef LWLabel::cacheImageBackDrawLabelContent() {
    const CGSize size = bounds().size;
    // Opaque and at scale 1, so bounds of 100 by 20 points give an image of 100 by 20 pixels on
    // any screen.
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    const CGContextRef context = UIGraphicsGetCurrentContext();
    CGImageRef image;
    // Without a context, as may happen for empty bounds, the image stays default-constructed.
    if (context) {
        drawTextStack();
        image = CGBitmapContextCreateImage(context);
    }
    UIGraphicsEndImageContext();
    return image;
}

// ------------------------------------------------------------ links and touches

NSRange LWLabel::containsLinkRangeAtPoint(CGPoint point) {
    const size_t index = characterIndexAtLocation(*layoutManager(), point, textContainer().get());
    if (index == NSNotFound) {
        touchedURL_.reset();
        return {NSNotFound, 0};
    }
    NSRange range{NSNotFound, 0};
    touchedURL_ = URLAtIndex(textStorage()->attributedString(), index, &range);
    return range;
}

void LWLabel::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty()) return UILabel::touchesBegan(touches, event);
    const NSRange range = containsLinkRangeAtPoint(touches.front()->locationInView(this));
    // A touch on a link stays here and marks it; other touches go on to UILabel.
    if (touchedURL_) setSelectedRange(range);
    else UILabel::touchesBegan(touches, event);
}

void LWLabel::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty()) return UILabel::touchesMoved(touches, event);
    const NSRange range = containsLinkRangeAtPoint(touches.front()->locationInView(this));
    if (touchedURL_) {
        setSelectedRange(range);
    } else {
        // The finger has left the link, so its mark is removed before the touch is passed on.
        setSelectedRange({0, 0});
        UILabel::touchesMoved(touches, event);
    }
}

void LWLabel::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // Looks again at the point of release: a touch that begins on one link and ends on another
    // reports the second, and one that ends beside a link reports none.
    if (!touches.empty()) containsLinkRangeAtPoint(touches.front()->locationInView(this));
    if (touchedURL_) {
        // A copy, because the delegate may do something that changes touchedURL_ while it still
        // uses the string.
        const std::string link = *touchedURL_;
        if (auto d = delegate()) d->lwLabelPressLink(*this, link);
        setSelectedRange({0, 0});
        touchedURL_.reset();
    } else {
        UILabel::touchesEnded(touches, event);
    }
}

// Clears the mark and the stored link without telling the delegate, as a cancelled touch is no
// press.
void LWLabel::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (touchedURL_) {
        setSelectedRange({0, 0});
        touchedURL_.reset();
    } else {
        UILabel::touchesCancelled(touches, event);
    }
}

void LWLabel::longPressGestureDidFire(UIGestureRecognizer& recognizer) {
    // The action also fires for later states of the same press; acting on Began alone reports it
    // once.
    if (recognizer.state() != UIGestureRecognizerState::Began) return;
    containsLinkRangeAtPoint(recognizer.locationInView(this));
    if (!touchedURL_) return;
    const std::string link = *touchedURL_;
    if (auto d = delegate()) d->lwLabelLongPressLink(*this, link);
    setSelectedRange({0, 0});
}

// Lets the long press have only touches that start on a link, so presses on other text do not
// trigger it.
bool LWLabel::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, UITouch* touch) {
    if (!touch) return false;
    containsLinkRangeAtPoint(touch->locationInView(this));
    return touchedURL_.has_value();
}

bool LWLabel::canPerformAction(const SEL& action, const id&) const { return action == kCopyAction; }

void LWLabel::copy(const id&) { UIPasteboard::generalPasteboard()->setString(text()); }

// ------------------------------------------------------------ layout manager delegate

CGFloat LWLabel::layoutManagerLineSpacingAfterGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&, size_t,
                                                                                       CGRect) {
    return layoutManager()->lineSpace();
}

CGFloat LWLabel::layoutManagerParagraphSpacingBeforeGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&, size_t,
                                                                                             CGRect) {
    return layoutManager()->paragraphSpace();
}

CGFloat LWLabel::layoutManagerParagraphSpacingAfterGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&, size_t,
                                                                                            CGRect) {
    // The gap between paragraphs comes wholly from the spacing before; returning paragraphSpace()
    // here as well would count it twice.
    return 0;
}

bool LWLabel::layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(NSLayoutManager& manager, size_t charIndex) {
    NSTextStorage* storage = manager.textStorage();
    // No link can cover an index past the end, so the break is allowed.
    if (!storage || charIndex >= storage->length()) return true;
    // Asked for every character of every layout: the links' ranges are
    // gathered once per text.
    if (linkRangesRevision_ != storage->revision() || linkRangesStorage_ != storage) {
        linkRanges_.clear();
        std::optional<std::string> current;
        storage->attributedString().enumerateAttributesInRange(
            {0, storage->length()}, [&](const NSAttributes& a, NSRange r, bool&) {
                // Runs also split where other attributes change, so touching runs with the same
                // link are joined: {5, 2} and {7, 3} become {5, 5}. Otherwise character 7 would
                // look like the start of a link and a line could break there.
                if (a.link && current == a.link && !linkRanges_.empty() && NSMaxRange(linkRanges_.back()) == r.location) {
                    linkRanges_.back().length += r.length;
                } else if (a.link) {
                    linkRanges_.push_back(r);
                }
                current = a.link;
            });
        linkRangesRevision_ = storage->revision();
        linkRangesStorage_ = storage;
    }
    // Finds the last range that starts at or before the character; this needs linkRanges_ in
    // ascending order, which the enumeration supplies. For {5, 5}, characters 5 and 10 may start a
    // line, while 6 to 9 may not.
    auto it = std::upper_bound(linkRanges_.begin(), linkRanges_.end(), charIndex,
                               [](size_t i, const NSRange& r) { return i < r.location; });
    if (it == linkRanges_.begin()) return true;
    --it;
    // Inside a link only its first character may start a line.
    return charIndex >= NSMaxRange(*it) || charIndex == it->location;
}
