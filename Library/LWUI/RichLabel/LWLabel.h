// A label that lays out and draws its text with its own text system (a text
// storage, an LWLayoutManager and one text container) instead of the
// platform label's drawing. On top of a label it has:
// - links (runs carrying NSLinkAttributeName) that can be tapped and long
//   pressed, with a highlight drawn behind the touched link and per-link
//   colours (LWLayoutManager's attributes);
// - a spacing after every line, a spacing before every paragraph and a
//   first-line head indent of its own;
// - an optional processing step (willSetAttributedString, which the
//   detector labels override) run on every new text at once or on a serial
//   background queue (LWDetector), the newest request only.
//
// Make labels with create (the set-up runs after the label is owned). The
// text starts at the label's top-left corner; it is not centred vertically
// as the platform label's is.
//
// Faults mended: an exception raised while drawing is logged once (level 5)
// instead of dropped without a trace. The processing step holds the label
// weakly and gives the label back to the main thread, so a label released
// while its text is processed is never destroyed on the queue. The
// processors are set on the main thread while the queue runs them: the
// queue takes a copy of all of them under a lock for each text, and the
// processor list is no longer handed out for callers to change in place.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/NSTextContainer.h"
#include "Graphics/NSTextStorage.h"
#include "LWUI/RichLabel/LWDetector.h"
#include "LWUI/RichLabel/LWLayoutManager.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UILabel.h"
#include "UIKit/UILongPressGestureRecognizer.h"

class LWLabel;
class LWTextAbstractDetectorProcessor;
class LWEmojiProcessor;
class LWDataDetectorProcessor;

// What a label's delegate hears of its links; both optional.
class LWLabelProtocol {
public:
    virtual ~LWLabelProtocol() = default;
    virtual void lwLabelPressLink(LWLabel& label, const std::string& link) { (void)label, (void)link; }
    virtual void lwLabelLongPressLink(LWLabel& label, const std::string& link) { (void)label, (void)link; }
};

class LWLabel : public UILabel, public NSLayoutManagerDelegate, public UIGestureRecognizerDelegate {
    OBJC_CLASS(LWLabel, UILabel)
public:
    // A label of that class, set up (afterInitSetUp) once it is owned.
    template <class T = LWLabel>
    static std::shared_ptr<T> create(CGRect frame = CGRectZero) {
        auto label = std::make_shared<T>(frame);
        label->afterInitSetUp();
        return label;
    }
    explicit LWLabel(CGRect frame = CGRectZero);
    ~LWLabel() override;

    // The set-up both initialisers run; subclasses extend it.
    virtual void afterInitSetUp();

    // The text system, each created on first use.
    const std::shared_ptr<NSTextStorage>& textStorage() const;
    const std::shared_ptr<NSTextContainer>& textContainer() const;
    const std::shared_ptr<LWLayoutManager>& layoutManager() const;

    NSRange selectedRange() const { return selectedRange_; }
    // Highlights the characters (the touched link) and redisplays.
    void setSelectedRange(NSRange range);
    const std::optional<std::string>& touchedURL() const { return touchedURL_; }
    const std::shared_ptr<LWDetector>& theDetector() const { return detector_; }
    bool isExplicitSetValue() const { return explicitSetValue_; }

    std::shared_ptr<LWLabelProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<LWLabelProtocol>& d) { delegate_ = d; }

    // The processors are read by the processing step on the detector's
    // queue while the main thread may set them: they are kept under a lock,
    // handed out as copies and changed only through these setters.
    using ProcessorList = std::vector<std::shared_ptr<LWTextAbstractDetectorProcessor>>;
    // The extra processors, in the order they run (a copy).
    ProcessorList processorArray() const;
    void setProcessorArray(ProcessorList processors);
    // Appends one to the end of processorArray.
    void addProcessor(std::shared_ptr<LWTextAbstractDetectorProcessor> processor);
    std::shared_ptr<LWEmojiProcessor> emojiProcessor() const;
    void setEmojiProcessor(std::shared_ptr<LWEmojiProcessor> p);
    std::shared_ptr<LWDataDetectorProcessor> dataDetectProcessor() const;
    void setDataDetectProcessor(std::shared_ptr<LWDataDetectorProcessor> p);
    // All three at one moment: what one text is processed with from start
    // to end, whatever is set meanwhile.
    struct Processors {
        std::shared_ptr<LWEmojiProcessor> emoji;
        std::shared_ptr<LWDataDetectorProcessor> dataDetect;
        ProcessorList array;
    };
    Processors processors() const;

    // Views of the layout manager's settings. The two spacings redisplay
    // when they change; the others do not.
    CGFloat lineSpace() const { return layoutManager()->lineSpace(); }
    void setLineSpace(CGFloat v);
    CGFloat paragraphSpace() const { return layoutManager()->paragraphSpace(); }
    void setParagraphSpace(CGFloat v);
    std::optional<UIColor> inactiveLinkColor() const { return layoutManager()->inactiveLinkColor(); }
    void setInactiveLinkColor(std::optional<UIColor> c) { layoutManager()->setInactiveLinkColor(std::move(c)); }
    std::optional<UIColor> touchTextColor() const { return layoutManager()->touchTextColor(); }
    void setTouchTextColor(std::optional<UIColor> c) { layoutManager()->setTouchTextColor(std::move(c)); }
    std::optional<UIColor> touchBGColor() const { return layoutManager()->touchBGColor(); }
    void setTouchBGColor(std::optional<UIColor> c) { layoutManager()->setTouchBGColor(std::move(c)); }
    std::optional<UIColor> touchStrokeColor() const { return layoutManager()->touchStrokeColor(); }
    void setTouchStrokeColor(std::optional<UIColor> c) { layoutManager()->setTouchStrokeColor(std::move(c)); }
    CGFloat touchLineWidth() const { return layoutManager()->touchLineWidth(); }
    void setTouchLineWidth(CGFloat v) { layoutManager()->setTouchLineWidth(v); }
    CGFloat touchCornerRadius() const { return layoutManager()->touchCornerRadius(); }
    void setTouchCornerRadius(CGFloat v) { layoutManager()->setTouchCornerRadius(v); }
    int touchUnderLineType() const { return layoutManager()->touchUnderLineType(); }
    void setTouchUnderLineType(int v) { layoutManager()->setTouchUnderLineType(v); }

    CGFloat firstLineHeadIndent() const { return firstLineHeadIndent_; }
    // Re-sets the shown text with the indent on its first character.
    void setFirstLineHeadIndent(CGFloat indent);

    const std::shared_ptr<UILongPressGestureRecognizer>& longPressGestureRecognizer() const { return longPress_; }
    bool isAutoDetect() const { return autoDetect_; }
    void setAutoDetect(bool v) { autoDetect_ = v; }
    bool isAsynDetectString() const { return asynDetectString_; }
    void setAsynDetectString(bool v) { asynDetectString_ = v; }
    bool isDrawUseUILabel() const { return drawUseUILabel_; }
    void setDrawUseUILabel(bool v) { drawUseUILabel_ = v; setNeedsDisplay(); }

    // The label's own bodies of the two text setters (in the method table).
    void lwSetText(const std::string& text);
    void lwSetAttributedText(const std::optional<NSAttributedString>& text);
    // Puts the text straight into the text storage: no platform label, no
    // pipeline, no processing.
    void setLWLabelAttriibutedString(const std::optional<NSAttributedString>& text);
    // The processing step: the text to show for a new text. The base
    // returns it unchanged. May run on the detector's queue.
    virtual std::optional<NSAttributedString> willSetAttributedString(const std::optional<NSAttributedString>& text);
    std::optional<NSAttributedString> autoProcessDetectAttString(const std::optional<NSAttributedString>& text);
    // A copy whose first character's paragraph style has the indent.
    static std::optional<NSAttributedString> changeAttStringFirstLineHeadIndent(
        const std::optional<NSAttributedString>& text, CGFloat indent);

    // The link under a point (label coordinates): sets touchedURL to its
    // value (or nothing) and answers the range of that value's run;
    // (NSNotFound, 0) when the point is on no character.
    NSRange containsLinkRangeAtPoint(CGPoint point);

    void setFrame(CGRect frame) override;
    void setBounds(CGRect bounds) override;
    void layoutSubviews() override;
    void setNumberOfLines(size_t lines) override;
    void setPreferredMaxLayoutWidth(CGFloat width) override;
    CGRect textRectForBounds(CGRect bounds, size_t numberOfLines) const override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawTextInRect(CGRect rect) override;
    // The text drawn at scale 1 into an opaque picture of the bounds' size.
    CGImageRef cacheImageBackDrawLabelContent();

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void longPressGestureDidFire(UIGestureRecognizer& recognizer);

    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(const SEL& action, const id& sender) const override;
    // Puts the plain text on the general pasteboard.
    void copy(const id& sender);

    // As the layout manager's delegate.
    CGFloat layoutManagerLineSpacingAfterGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&, size_t,
                                                                                  CGRect) override;
    CGFloat layoutManagerParagraphSpacingBeforeGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&, size_t,
                                                                                        CGRect) override;
    CGFloat layoutManagerParagraphSpacingAfterGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&, size_t,
                                                                                       CGRect) override;
    // A line never breaks inside a link; elsewhere by words as usual.
    bool layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(NSLayoutManager&, size_t charIndex) override;

    // As the long press's delegate: only touches on a link, together with
    // every other recogniser.
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch) override;
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer*,
                                                                             UIGestureRecognizer*) override {
        return true;
    }

protected:
    // The layout manager the text system is built on, asked once, on first
    // use: a subclass answers its own kind of LWLayoutManager to change how
    // the text is drawn (its run backgrounds, glyphs or underlines).
    virtual std::shared_ptr<LWLayoutManager> newLayoutManager() const;

private:
    void logDrawingFailure(const char* what);
    // Background and glyphs of the whole text at the view's origin.
    void drawTextStack();
    mutable std::shared_ptr<NSTextStorage> textStorage_;
    mutable std::shared_ptr<NSTextContainer> textContainer_;
    mutable std::shared_ptr<LWLayoutManager> layoutManager_;
    NSRange selectedRange_{0, 0};
    std::optional<std::string> touchedURL_;
    std::shared_ptr<LWDetector> detector_;
    bool explicitSetValue_ = false;
    std::weak_ptr<LWLabelProtocol> delegate_;
    mutable std::mutex processorsMutex_;  // guards the three processor fields
    ProcessorList processorArray_;
    std::shared_ptr<LWEmojiProcessor> emojiProcessor_;
    std::shared_ptr<LWDataDetectorProcessor> dataDetectProcessor_;
    CGFloat firstLineHeadIndent_ = 0;
    std::shared_ptr<UILongPressGestureRecognizer> longPress_;
    bool autoDetect_ = false;
    bool asynDetectString_ = false;
    bool drawUseUILabel_ = false;
    bool drawingFailureLogged_ = false;
    std::vector<NSRange> linkRanges_;
    uint64_t linkRangesRevision_ = 0;
    const NSTextStorage* linkRangesStorage_ = nullptr;
};
