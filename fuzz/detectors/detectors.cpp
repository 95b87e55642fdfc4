// The rich label's detectors and processors over text from outside (server
// data, messages a member typed): links, phone numbers, dates, emoji quick
// symbols and pattern replacements. The first byte picks how the rest is
// read: even, as UTF-8 text; odd, as raw UTF-16 units (lone surrogates
// included); (first byte / 2) % 3 picks what the emoji handler answers: an
// attachment as the emoji label makes it, a two-character text, or nothing.
// Every range found must lie inside the text, and processing must keep the
// text's characters except where it replaces them.
//
// The emoji processor works against a small store of its own, written at
// start into a temporary folder: a picture bag ("[smile]", "[wink]",
// "[微笑]", and "[gone]" whose picture is missing) and a text bag ("[ok]"),
// removed when the program exits. Exactly the picture emoji with a picture
// are replaced.
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "Foundation/NSString.h"
#include "LWUI/Emoji/LWEmojiManager.h"
#include "LWUI/RichLabel/LWEmojiAttachment.h"
#include "LWUI/RichLabel/LWTextProcessors.h"
#include "UIKit/UIImage.h"

namespace {

namespace fs = std::filesystem;

class Doubler : public LWRegularProcessor {
public:
    std::optional<NSAttributedString> regularProcessorShouldReplaceRange(NSRange r, const NSAttributedString& m) override {
        if (r.length % 2) return std::nullopt;
        return NSAttributedString(m.string() + m.string());
    }
};

void check(bool ok) {
    if (!ok) std::abort();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    check(out.good());
}

void writePicture(const fs::path& path, size_t side, uint8_t red) {
    std::vector<uint8_t> rgba(side * side * 4, 255);
    for (size_t i = 0; i < side * side; ++i) rgba[i * 4] = red;
    const auto png =
        UIImagePNGRepresentation(UIImage::imageWithCGImage(CGImage::createWithRGBA(side, side, rgba.data())));
    check(png.has_value());
    writeFile(path, std::string(png->begin(), png->end()));
}

const char* const kPictureBag = R"({"name": "faces", "version": "1", "type": "png", "size": "24,24",
  "content": {"smile": {"emojiQuickSymbol": "[smile]", "emojiContent": "smile.png"},
              "wink": {"emojiQuickSymbol": "[wink]", "emojiContent": "wink.png"},
              "laugh": {"emojiQuickSymbol": "[微笑]", "emojiContent": "smile.png"},
              "gone": {"emojiQuickSymbol": "[gone]", "emojiContent": "missing.png"}}})";
const char* const kTextBag = R"({"name": "words", "type": "text", "size": "24,24",
  "content": {"ok": {"emojiQuickSymbol": "[ok]", "emojiContent": "OK!"}}})";

// The quick symbols the processor replaces, as UTF-16.
const std::vector<std::u16string>& replaced() {
    static const std::vector<std::u16string> symbols = {u"[smile]", u"[wink]", u"[微笑]"};
    return symbols;
}

struct Store {
    fs::path root;
    ~Store() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Writes the store, points the emoji processor at it and waits for the
// store's first load to end (it finishes on the main queue).
void makeStore() {
    static Store store;
    std::string dir = (fs::temp_directory_path() / "kv-fuzz-emoji-XXXXXX").string();
    check(mkdtemp(dir.data()) != nullptr);
    store.root = dir;
    fs::create_directories(store.root / "faces");
    fs::create_directories(store.root / "words");
    writeFile(store.root / "faces" / "faces.json", kPictureBag);
    writePicture(store.root / "faces" / "smile.png", 4, 250);
    writePicture(store.root / "faces" / "wink.png", 6, 20);
    writeFile(store.root / "words" / "words.json", kTextBag);

    LWEmojiProcessor::kvSetEmojiDirectory(dir);
    auto loaded = std::make_shared<std::atomic<bool>>(false);
    auto manager = LWEmojiManager::emojiManagerWithDirectory(dir, [loaded] { *loaded = true; });
    check(manager != nullptr);
    check(RunLoop::main().runUntil([&] { return loaded->load(); }, 30));
    for (const auto& s : replaced()) {
        const auto emoji = manager->findEmojiByQuickSymbol(NSStringFromUTF16(s));
        check(emoji && emoji->image());
    }
    check(manager->findEmojiByQuickSymbol("[gone]") && !manager->findEmojiByQuickSymbol("[gone]")->image());
    check(manager->findEmojiByQuickSymbol("[ok]") && manager->findEmojiByQuickSymbol("[ok]")->text());
}

// The text with every replaced quick symbol put as `with` (nothing given:
// kept); *at gets where each replacement starts in the result.
std::u16string expectedEmojiText(const std::u16string& text, const std::optional<std::u16string>& with,
                                 std::vector<size_t>* at) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const std::u16string* symbol = nullptr;
        for (const auto& s : replaced()) {
            if (text.compare(i, s.size(), s) == 0) symbol = &s;
        }
        if (symbol && with) {
            at->push_back(out.size());
            out += *with;
            i += symbol->size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        makeStore();
        return true;
    }();
    (void)ready;
    if (size == 0 || size > 64 * 1024) return 0;
    std::u16string units;
    if (data[0] % 2 == 0) {
        units = NSStringToUTF16(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    } else {
        for (size_t i = 1; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    const uint64_t all = NSTextCheckingTypeDate | NSTextCheckingTypeAddress | NSTextCheckingTypeLink |
                         NSTextCheckingTypePhoneNumber | NSTextCheckingTypeTransitInformation;
    size_t last = 0;
    for (const LWDetectedData& d : LWDetectData(units, all)) {
        check(d.range.location <= units.size() && d.range.length <= units.size() - d.range.location);
        check(d.range.length > 0 && d.range.location >= last);
        last = NSMaxRange(d.range);
    }

    const NSAttributedString text(NSStringFromUTF16(units));
    LWDataDetectorProcessor detector;
    detector.checkType = all;
    const auto marked = detector.processString(text);
    check(marked && marked->utf16String() == text.utf16String());

    // The emoji processor with the handler the first byte picks.
    const int mode = (data[0] / 2) % 3;
    LWEmojiProcessor emoji;
    std::optional<std::u16string> with;
    if (mode == 0) {
        with = u"\uFFFC";
        emoji.quickSymbolReplaceHandler = [](const std::shared_ptr<LWEmojiModel>& model) {
            return std::optional(
                NSTextAttachment::attributedStringWithAttachment(LWEmojiAttachment::attachmentForEmoji(*model, 0)));
        };
    } else if (mode == 1) {
        with = u"xy";
        emoji.quickSymbolReplaceHandler = [](const std::shared_ptr<LWEmojiModel>&) {
            return std::optional(NSAttributedString("xy"));
        };
    } else {
        emoji.quickSymbolReplaceHandler = [](const std::shared_ptr<LWEmojiModel>&) {
            return std::optional<NSAttributedString>();
        };
    }
    std::vector<size_t> at;
    const std::u16string expected = expectedEmojiText(text.utf16String(), with, &at);
    const auto shown = emoji.processString(text);
    check(shown && shown->utf16String() == expected);
    size_t attachments = 0;
    shown->enumerateAttributesInRange({0, shown->length()}, [&](const NSAttributes& a, NSRange r, bool&) {
        if (a.attachment) attachments += r.length;
    });
    check(attachments == (mode == 0 ? at.size() : 0));
    if (mode == 0) {
        for (const size_t i : at) {
            const auto attachment =
                std::dynamic_pointer_cast<const LWEmojiAttachment>(shown->attributesAtIndex(i).attachment);
            check(attachment && attachment->emojiImage() && attachment->emojiSize == 24);
        }
    }

    Doubler doubler;
    doubler.regexString = "[0-9]+|\\[[a-z]+\\]";
    const auto doubled = doubler.processString(text);
    check(doubled && doubled->length() >= text.length());
    return 0;
}
