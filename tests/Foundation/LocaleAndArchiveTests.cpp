// The user's preferred languages, string transforms and keyed archives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLocale.h"
#include "Foundation/NSStringTransform.h"

namespace {

// Sets (or clears) environment variables for one test and puts them back.
class ScopedEnvironment {
public:
    // A null `value` removes the variable. The old value is copied into a std::string before the
    // change, because the pointer from getenv may not survive a later setenv.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        // Undone in reverse, so a name that was set twice ends with its first value: going from
        // "a" to "b" to "c" saves "a" and "b", then restores "b" and finally "a".
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // nullopt marks a variable that did not exist, which is not the same as an empty one.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(PreferredLanguagesTest, FromTheProcessThenTheEnvironment) {
    struct Case {
        const char* record;
        const char* language;
        const char* lang;
        // "zh_CN:en_US:C" gives two languages: underscores become hyphens, "C" is left out, and
        // LANG is not used. "de_DE.UTF-8@euro" loses its character set and modifier. With no
        // language to be had, the answer is "en".
        std::vector<std::string> expected;
    } cases[] = {
        {"LANGUAGE list", "zh_CN:en_US:C", "fr_FR.UTF-8", {"zh-CN", "en-US"}},
        {"locale when no list", nullptr, "de_DE.UTF-8@euro", {"de-DE"}},
        {"POSIX locale", nullptr, "C", {"en"}},
        {"nothing set", nullptr, nullptr, {"en"}},
    };
    for (const Case& c : cases) {
        // Created inside the loop, so each row's variables are put back before the next row
        // starts.
        ScopedEnvironment env;
        // Cleared so that settings of the machine running the tests cannot take precedence over
        // LANG.
        env.set("LC_ALL", nullptr);
        env.set("LC_TIME", nullptr);
        env.set("LANGUAGE", c.language);
        env.set("LANG", c.lang);
        EXPECT_EQ(NSLocale::preferredLanguages(), c.expected) << c.record;
    }
    NSLocale::setPreferredLanguages({"ja", "en"});
    EXPECT_EQ(NSLocale::preferredLanguages(), (std::vector<std::string>{"ja", "en"}));
    // The list set above is process-wide and outranks the environment, so it must not stay for
    // later tests.
    NSLocale::setPreferredLanguages({});
}

TEST(StringTransformTest, LatinLettersAndPlainASCII) {
    struct Case {
        const char* record;
        std::string text, transform;
        // nullopt means that the transform is unknown or the text is not valid UTF-8. Text with
        // nothing to change comes back as it is.
        std::optional<std::string> expected;
    } cases[] = {
        {"Chinese to Latin", "商城", NSStringTransformToLatin, "shāng chéng"},
        {"accents dropped", "shāng chéng café", NSStringTransformStripDiacritics, "shang cheng cafe"},
        {"Latin stays", "Korvane 7", NSStringTransformToLatin, "Korvane 7"},
        {"unknown transform", "abc", "No-Such-Transform", std::nullopt},
        {"not UTF-8", std::string("\xff\xfe"), NSStringTransformToLatin, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(NSStringApplyingTransform(c.text, c.transform), c.expected) << c.record;
}

struct Point : NSCoding {
    int64_t x = 0;
    std::string label;
    std::string codingClassName() const override { return "Point"; }
    void encodeWithCoder(NSCoder& coder) const override {
        coder.encodeInteger(x, "x");
        coder.encodeObject(label, "label");
        // The bytes 0 and 255 would not survive being handled as a C string or as UTF-8.
        coder.encodeData(NSData{0, 1, 255}, "raw");
    }
};

struct Segment : NSCoding {
    Point from;
    std::string codingClassName() const override { return "Segment"; }
    void encodeWithCoder(NSCoder& coder) const override {
        // Stores the point as a nested object with its own class name, which the test reads back
        // through decodeCoderForKey.
        coder.encodeObject(from, "from");
        coder.encodeDouble(2.5, "length");
        coder.encodeDouble(1e300, "huge");
        coder.encodeObject(nlohmann::json("spoof"), "$class");  // reserved keys are not the caller's
    }
};

TEST(KeyedArchiveTest, NestedObjectsRoundTripAndDamageIsRefused) {
    Segment segment;
    segment.from.x = -4;
    segment.from.label = "start";
    const NSData data = NSKeyedArchiver::archivedDataWithRootObject(segment);
    auto root = NSKeyedUnarchiver::unarchiveRootCoderWithData(data);
    ASSERT_TRUE(root);
    // The class name still comes from codingClassName(), although encodeWithCoder tried to write
    // "$class" itself.
    EXPECT_EQ(root->className(), "Segment");
    EXPECT_EQ(root->decodeDoubleForKey("length"), 2.5);
    // Reading a double as an integer cuts the fraction, so 2.5 gives 2.
    EXPECT_EQ(root->decodeIntegerForKey("length"), 2);
    EXPECT_EQ(root->decodeIntegerForKey("huge"), std::numeric_limits<int64_t>::max()) << "saturates, no overflow";
    auto from = root->decodeCoderForKey("from");
    ASSERT_TRUE(from);
    EXPECT_EQ(from->className(), "Point");
    EXPECT_EQ(from->decodeIntegerForKey("x"), -4);
    EXPECT_EQ(from->decodeObjectForKey("label"), "start");
    EXPECT_EQ(from->decodeDataForKey("raw"), (NSData{0, 1, 255}));
    EXPECT_FALSE(root->decodeCoderForKey("length")) << "a plain value is no object";
    EXPECT_FALSE(root->containsValueForKey("missing"));
    // A missing key also reads as 0, so containsValueForKey is the way to tell it from a stored
    // zero.
    EXPECT_EQ(root->decodeIntegerForKey("missing"), 0);

    // Cuts the archive to nothing, one byte, half, and all but the last byte; each incomplete
    // prefix must be refused as a whole.
    for (size_t cut : {size_t{0}, size_t{1}, data.size() / 2, data.size() - 1})
        EXPECT_FALSE(NSKeyedUnarchiver::unarchiveRootCoderWithData(NSData(data.begin(), data.begin() + cut))) << cut;
    // Well-formed CBOR with "$top" and "$class" keys, so the refusal cannot come from a decoding
    // error.
    const std::vector<uint8_t> other = nlohmann::json::to_cbor(nlohmann::json{{"$top", {{"$class", "Point"}}}});
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveRootCoderWithData(NSData(other.begin(), other.end())))
        << "CBOR that is not an archive";
}

}  // namespace
