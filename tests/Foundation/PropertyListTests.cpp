/*
 * Checks that XML property lists are read into JSON values and that other input is refused with an
 * error. Helpers wrap a fragment in the XML header and plist element and turn it into bytes, so a
 * case spells out little more than the part it is about. Accepted and refused input go through the
 * same reader call, whose optional result is empty on refusal. The nesting limit is taken from the
 * reader's own constant and tested on both sides.
 */
#include "Foundation/NSPropertyListSerialization.h"

#include <gtest/gtest.h>

#include <string>

using nlohmann::json;

namespace {

NSData bytes(const std::string& text) { return NSData(text.begin(), text.end()); }

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(PropertyList, ReadsEveryValueKindIntoItsJSONForm) {
    // The input is untidy on purpose: spaces around the integer, line breaks inside the base64
    // data, and an escaped ampersand next to non-ASCII text.
    const auto list = NSPropertyListSerialization::propertyListWithData(bytes(plist(R"(
<array>
  <dict>
    <key>name</key><string>a &amp; b 中文</string>
    <key>count</key><integer> -42 </integer>
    <key>big</key><integer>18446744073709551615</integer>
    <key>ratio</key><real>0.5</real>
    <key>on</key><true/>
    <key>off</key><false/>
    <key>when</key><date>2024-01-31T08:00:00Z</date>
    <key>blob</key><data>
      AAEC
      /w==
    </data>
    <key>empty</key><string/>
    <key>nested</key><array><integer>1</integer><dict/></array>
  </dict>
</array>)")));
    ASSERT_TRUE(list.has_value());
    ASSERT_TRUE(list->is_array());
    ASSERT_EQ(list->size(), 1u);
    const json& d = (*list)[0];
    EXPECT_EQ(d["name"], "a & b 中文");
    EXPECT_EQ(d["count"].get<long long>(), -42);
    // This is 2^64 - 1, too large for a signed 64-bit integer, so it must be kept as unsigned.
    EXPECT_EQ(d["big"].get<unsigned long long>(), 18446744073709551615ull);
    EXPECT_DOUBLE_EQ(d["ratio"].get<double>(), 0.5);
    EXPECT_EQ(d["on"], true);
    EXPECT_EQ(d["off"], false);
    // A date becomes seconds since 1970 in UTC: 19753 days * 86400 + 8 hours * 3600 = 1706688000.
    EXPECT_DOUBLE_EQ(d["when"].get<double>(), 1706688000.0);
    ASSERT_TRUE(d["blob"].is_binary());
    // In base64, AAEC gives the bytes 0, 1, 2 and /w== gives 0xff; the whitespace between them
    // does not count.
    const std::vector<uint8_t> blob(d["blob"].get_binary().begin(), d["blob"].get_binary().end());
    EXPECT_EQ(blob, (std::vector<uint8_t>{0, 1, 2, 0xff}));
    EXPECT_EQ(d["empty"], "");
    EXPECT_EQ(d["nested"], json::parse(R"([1, {}])"));
}

// The rows fail for different reasons: wrong format, broken nesting, unreadable values, or more or
// less than one root. The "cut short" text ends right after the opening plist tag, because the
// header line with its newline takes 39 characters and that tag 21, which makes 60.
TEST(PropertyList, RefusesWhatIsNotOneWellFormedList) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"binary form", "bplist00\x01\x02"},
        {"not XML", "event_name = x"},
        {"cut short", plist("<array><string>x</string>").substr(0, 60)},
        {"unknown element", plist("<array><number>1</number></array>")},
        {"dict value without its key", plist("<dict><string>x</string></dict>")},
        {"dict key without its value", plist("<dict><key>a</key></dict>")},
        {"two keys in a row", plist("<dict><key>a</key><key>b</key><true/></dict>")},
        {"key outside a dict", plist("<array><key>a</key></array>")},
        {"bad integer", plist("<integer>12abc</integer>")},
        {"bad real", plist("<real>half</real>")},
        {"bad date", plist("<date>yesterday</date>")},
        {"bad data", plist("<data>!!!!</data>")},
        {"element inside a value", plist("<string>a<b/></string>")},
        {"two root values", plist("<true/><false/>")},
        {"no value", plist("")},
        {"entities of its own",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
         "<plist><string>&b;</string></plist>"},
        {"nesting past the limit",
         plist(repeat("<array>", NSPropertyListSerialization::kMaxDepth + 1) +
               repeat("</array>", NSPropertyListSerialization::kMaxDepth + 1))},
    };
    for (const auto& c : cases) {
        NSErrorPtr error;
        EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(bytes(c.text), 0, &error).has_value()) << c.what;
        // Stops the test before a missing error is dereferenced below.
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain, NSCocoaErrorDomain) << c.what;
        EXPECT_EQ(error->code, NSPropertyListReadCorruptError) << c.what;
    }
    // The limit is inclusive: exactly kMaxDepth nested arrays are read, while one more is refused
    // in the table above.
    const std::string deepest = plist(repeat("<array>", NSPropertyListSerialization::kMaxDepth) +
                                      repeat("</array>", NSPropertyListSerialization::kMaxDepth));
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(bytes(deepest)).has_value());
}

}  // namespace
