// The text processors: what the data detector marks and links, the regular
// processor's shifting replacements, emoji attachments' bounds and the
// detector label's chain.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "Foundation/NSString.h"
#include "LWUI/RichLabel/LWDetectorLabels.h"
#include "LWUI/RichLabel/LWEmojiAttachment.h"
#include "LWUI/RichLabel/LWTextProcessors.h"
#include "RichTestSupport.h"
#include "UIKit/KVTestDriver.h"

namespace {

struct Found {
    std::string text;
    std::optional<std::string> link;
    bool operator==(const Found&) const = default;
};

std::vector<Found> linksIn(const NSAttributedString& s) {
    std::vector<Found> out;
    s.enumerateAttributesInRange({0, s.length()}, [&](const NSAttributes& a, NSRange r, bool&) {
        if (a.link || a.underlineStyle) {
            out.push_back({NSStringFromUTF16(s.utf16String().substr(r.location, r.length)), a.link});
        }
    });
    return out;
}

TEST(DataDetector, MarksLinksAndPhoneNumbers) {
    struct Case {
        const char* record;
        std::string text;
        uint64_t types;
        std::vector<Found> expected;
    } cases[] = {
        {"short service number", "call 10086 now", 2080, {{"10086", "tel://10086"}}},
        {"mobile number", "tel 13800138000.", 2080, {{"13800138000", "tel://13800138000"}}},
        {"number with spaces has no link", "tel 138 0013 8000", 2080, {{"138 0013 8000", std::nullopt}}},
        {"web address", "see https://example.com/a?b=1, ok", 2080,
         {{"https://example.com/a?b=1", "https://example.com/a?b=1"}}},
        {"www address", "www.example.com.", 2080, {{"www.example.com", "http://www.example.com"}}},
        {"links only", "https://a.example 10086", NSTextCheckingTypeLink, {{"https://a.example", "https://a.example"}}},
        {"dates have no link", "on 2024-05-01 at", NSTextCheckingTypeDate, {{"2024-05-01", std::nullopt}}},
        {"addresses are not found here", "1 Main Street, Springfield", NSTextCheckingTypeAddress, {}},
        {"nothing", "plain words", 2080, {}},
        {"right-to-left around a number", "\xD7\xA9\xD7\x9C 10086 \xD7\x9D", 2080, {{"10086", "tel://10086"}}},
    };
    for (const Case& c : cases) {
        LWDataDetectorProcessor p;
        p.checkType = c.types;
        p.underlineStyle = 1;
        p.textColor = UIColor::blueColor();
        const auto out = p.processString(NSAttributedString(c.text));
        ASSERT_TRUE(out) << c.record;
        EXPECT_EQ(out->string(), c.text) << c.record;
        EXPECT_EQ(linksIn(*out), c.expected) << c.record;
    }
}

// A megabyte of text from outside is processed whole: what lies at its end is
// found where it is.
TEST(DataDetector, AMegabyteOfTextIsSearchedToItsEnd) {
    std::string text;
    while (text.size() < (1u << 20)) text += "plain words \xE4\xB8\xAD\xE6\x96\x87 and more ";
    const size_t units = NSStringToUTF16(text).size();
    text += "https://example.com/end 10086";
    LWDataDetectorProcessor p;
    const auto out = p.processString(NSAttributedString(text));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->length(), units + 29);
    NSRange r;
    EXPECT_EQ(out->attributesAtIndex(units + 2, &r).link, "https://example.com/end");
    EXPECT_EQ(r, NSMakeRange(units, 23));
    EXPECT_EQ(out->attributesAtIndex(units + 25, &r).link, "tel://10086");
    EXPECT_EQ(r, NSMakeRange(units + 24, 5));
    EXPECT_FALSE(out->attributesAtIndex(units - 1).link);
}

TEST(DataDetector, NothingToDoOrNothingGiven) {
    LWDataDetectorProcessor p;
    p.checkType = 0;
    const NSAttributedString text("10086");
    EXPECT_EQ(p.processString(text), text);
    EXPECT_FALSE(p.processString(std::nullopt));
    EXPECT_FALSE(LWTextAbstractDetectorProcessor().processString(text));
}

class Replacer : public LWRegularProcessor {
public:
    std::string with;
    std::vector<NSRange> asked;
    std::optional<NSAttributedString> regularProcessorShouldReplaceRange(NSRange r, const NSAttributedString&) override {
        asked.push_back(r);
        if (with == "keep") return std::nullopt;
        return NSAttributedString(with);
    }
};

TEST(RegularProcessor, ReplacementsOfAnyLengthShiftLaterMatches) {
    struct Case {
        const char* record;
        std::string with;
        std::string expected;
    } cases[] = {
        {"two characters", "XY", "aXYbXYc"},
        {"one character", "X", "aXbXc"},
        {"longer than the match", "12345", "a12345b12345c"},
        {"empty", "", "abc"},
        {"kept", "keep", "a[x1]b[yy2]c"},
    };
    for (const Case& c : cases) {
        Replacer p;
        p.regexString = "\\[[a-z0-9]+\\]";
        p.with = c.with;
        const auto out = p.processString(NSAttributedString("a[x1]b[yy2]c"));
        ASSERT_TRUE(out) << c.record;
        EXPECT_EQ(out->string(), c.expected) << c.record;
        ASSERT_EQ(p.asked.size(), 2u) << c.record;
        // The second match is asked for where it lies after the first replacement.
        const size_t second = 6 - 4 + (c.with == "keep" ? 4 : c.with.size());
        EXPECT_EQ(p.asked[1].location, second) << c.record;
    }
    Replacer none;
    EXPECT_EQ(none.processString(NSAttributedString("abc"))->string(), "abc");
    none.regexString = "([";  // does not compile: the text stays
    EXPECT_EQ(none.processString(NSAttributedString("a(b")), NSAttributedString("a(b"));
}

TEST(EmojiAttachment, BoundsScaleToTheDisplayWidthAndAlign) {
    struct Case {
        int align;
        CGFloat fragment;
        CGRect expected;
    } cases[] = {
        {0, 30, {{0, 6}, {24, 24}}}, {1, 30, {{0, 3}, {24, 24}}}, {2, 30, {{0, 0}, {24, 24}}},
        {7, 30, {{0, 0}, {24, 24}}}, {0, 20, {{0, 0}, {24, 24}}}, {1, 20, {{0, 0}, {24, 24}}},
    };
    for (const Case& c : cases) {
        LWEmojiAttachment a;
        a.setEmojiImage(richtest::solidImage(48, 48));
        a.emojiSize = 24;
        a.emojiAlign = c.align;
        const CGRect r = a.attachmentBoundsForTextContainer(nullptr, CGRectMake(0, 0, 300, c.fragment), CGPointZero, 0);
        EXPECT_TRUE(CGRectEqualToRect(r, c.expected)) << c.align << " in " << c.fragment << ": " << NSStringFromCGRect(r);
    }
    LWEmojiAttachment empty;
    empty.emojiSize = 24;
    EXPECT_TRUE(CGRectEqualToRect(empty.scaleImageSizeToWidthLineFragment(24, CGRectMake(0, 0, 9, 30)), CGRectZero));
}

TEST(DataDetectorLabel, SettingsReprocessTheShownText) {
    KVTestDriver::prepareEnvironment();
    auto label = LWLabel::create<LWDataDetectorLabel>(CGRectMake(0, 0, 300, 40));
    label->setAsynDetectString(false);
    label->setAutoDetect(true);
    label->setText("call 10086");
    NSRange r;
    EXPECT_EQ(label->textStorage()->attributesAtIndex(6, &r).link, "tel://10086");
    EXPECT_EQ(r, NSMakeRange(5, 5));
    label->setLinkTextColor(UIColor::greenColor());
    EXPECT_EQ(label->textStorage()->attributesAtIndex(6).foregroundColor, UIColor::greenColor());
    // Dropping a type does not remove marks made before.
    label->setDataDetectorTypes(0);
    EXPECT_EQ(label->textStorage()->attributesAtIndex(6).link, "tel://10086");
    EXPECT_EQ(label->dataDetectorTypes(), 0u);

    // The processor a text is being processed with on the queue is never
    // changed under it: a new setting replaces it with a changed copy.
    const auto running = label->dataDetectProcessor();
    label->setLinkFont(UIFont::boldSystemFontOfSize(20));
    label->setLinkTextColor(UIColor::redColor());
    EXPECT_FALSE(running->font);
    EXPECT_EQ(running->textColor, UIColor::greenColor());
    EXPECT_EQ(label->linkFont()->pointSize(), 20);
    EXPECT_EQ(label->linkTextColor(), UIColor::redColor());
    EXPECT_EQ(label->dataDetectorTypes(), 0u) << "the other settings are kept";

    // Without a processor the label marks nothing, and its link settings
    // read as a fresh processor's instead of failing.
    label->setDataDetectProcessor(nullptr);
    label->setText("call 10010");
    EXPECT_FALSE(label->textStorage()->attributesAtIndex(6).link);
    const LWDataDetectorProcessor fresh;
    EXPECT_EQ(label->dataDetectorTypes(), fresh.checkType);
    EXPECT_EQ(label->linkUnderlineStyle(), fresh.underlineStyle);
    EXPECT_EQ(label->linkTextColor(), fresh.textColor);
    EXPECT_FALSE(label->linkFont());
    // A setting then starts from a fresh processor.
    label->setLinkTextColor(UIColor::blueColor());
    ASSERT_TRUE(label->dataDetectProcessor());
    EXPECT_EQ(label->textStorage()->attributesAtIndex(6).foregroundColor, UIColor::blueColor());
}

// Appends its tag to the text it is given.
class Tagger : public LWTextAbstractDetectorProcessor {
public:
    explicit Tagger(std::string tag) : tag(std::move(tag)) {}
    const std::string tag;
    std::optional<NSAttributedString> processString(const std::optional<NSAttributedString>& text) override {
        if (!text) return text;
        NSMutableAttributedString m(*text);
        m.appendAttributedString(NSAttributedString(tag));
        return NSAttributedString(m);
    }
};

// Holds the first text it is given on the processing queue until opened, so
// that the main thread changes the label's processors while that text is
// being processed. Opened at the latest when the test ends.
class Gate : public LWTextAbstractDetectorProcessor {
public:
    std::promise<void> entered;
    void open() {
        std::call_once(opened_, [this] { release_.set_value(); });
    }
    std::optional<NSAttributedString> processString(const std::optional<NSAttributedString>& text) override {
        if (!used_.exchange(true)) {
            entered.set_value();
            released_.wait();
        }
        return text;
    }

private:
    std::atomic<bool> used_{false};
    std::once_flag opened_;
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
};

// The label's processors as the chain would run them now: "D" for a data
// detector, then the tags in order.
std::string chainOf(const LWLabel& label) {
    const LWLabel::Processors p = label.processors();
    std::string out = p.dataDetect ? "D" : "";
    for (const auto& each : p.array) {
        if (auto t = std::dynamic_pointer_cast<Tagger>(each)) out += t->tag;
    }
    return out;
}

// What a shown text says it was processed with, in the same form.
std::string chainShown(const LWLabel& label) {
    const std::string shown = label.textStorage()->string();
    const size_t tags = shown.find('+');
    const bool linked = label.textStorage()->length() > 6 && label.textStorage()->attributesAtIndex(6).link.has_value();
    return (linked ? "D" : "") + (tags == std::string::npos ? std::string() : shown.substr(tags));
}

// The main thread sets the processors while texts are processed on the
// detector's queue: a text is processed from start to end with the
// processors of one moment, and the next text with the new ones.
TEST(DetectorLabel, ProcessorsChangedWhileTextsAreProcessed) {
    KVTestDriver::prepareEnvironment();
    auto label = LWLabel::create<LWDataDetectorLabel>(CGRectMake(0, 0, 300, 40));
    label->setAutoDetect(true);
    ASSERT_TRUE(label->isAsynDetectString());
    auto gate = std::make_shared<Gate>();
    struct Opener {
        Gate& gate;
        ~Opener() { gate.open(); }
    } opener{*gate};
    auto entered = gate->entered.get_future();
    const auto a = std::make_shared<Tagger>("+A"), b = std::make_shared<Tagger>("+B"),
               c = std::make_shared<Tagger>("+C");
    label->setProcessorArray({gate, a});

    label->setText("call 10086");
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the text never reached the queue";
    // While the queue is inside the chain:
    label->setDataDetectProcessor(nullptr);
    label->addProcessor(b);
    label->setProcessorArray({c});
    label->addProcessor(b);
    EXPECT_EQ(label->processorArray(), (LWLabel::ProcessorList{c, b}));
    gate->open();
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return label->textStorage()->string() == "call 10086+A"; }, 10))
        << label->textStorage()->string();
    EXPECT_EQ(label->textStorage()->attributesAtIndex(6).link, "tel://10086") << "the detector it started with";
    label->setText("call 10086 again");
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return label->textStorage()->string() == "call 10086 again+C+B"; }, 10))
        << label->textStorage()->string();
    EXPECT_FALSE(label->textStorage()->attributesAtIndex(6).link) << "the detector was taken away";

    // Changes and new texts in quick succession, the results delivered as
    // they come: every processed text shows a chain the label really had.
    std::set<std::string> chains{chainOf(*label)};
    const std::vector<std::shared_ptr<Tagger>> tags{a, b, c};
    size_t processedSeen = 0;
    for (int i = 0; i < 400; ++i) {
        switch (i % 4) {
            case 0:
                label->addProcessor(tags[i % 3]);
                break;
            case 1:
                label->setProcessorArray({tags[i % 3]});
                break;
            case 2:
                label->setDataDetectProcessor(std::make_shared<LWDataDetectorProcessor>());
                break;
            default:
                label->setDataDetectProcessor(nullptr);
                break;
        }
        chains.insert(chainOf(*label));
        label->setText("call 10086 " + std::string(1, static_cast<char>('a' + i % 26)));
        // Runs what is due on the main thread without waiting for the queue.
        KVTestDriver::runUntil([] { return true; }, 0);
        const std::string shown = chainShown(*label);
        if (label->textStorage()->string().find('+') == std::string::npos) {
            EXPECT_EQ(shown, "") << "a raw text is shown unprocessed";
        } else {
            ++processedSeen;
            EXPECT_TRUE(chains.count(shown)) << "processed with a chain the label never had: " << shown;
        }
    }
    label->setProcessorArray({a, c});
    label->setText("call 10086 final");
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return label->textStorage()->string() == "call 10086 final+A+C"; }, 10))
        << label->textStorage()->string();
    EXPECT_FALSE(label->textStorage()->attributesAtIndex(6).link);
    RecordProperty("processedDuringChanges", static_cast<int>(processedSeen));
}

}  // namespace
