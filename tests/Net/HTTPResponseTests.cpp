// What an HTTP response makes of its header lines: the type, charset and
// length it reports, and field lookups that ignore case and join repeats.
#include <gtest/gtest.h>

#include "Net/NSHTTPURLResponse.h"

namespace {

// Builds a 200 response straight from header lines, in the order given and with repeats kept; the
// header checks don't depend on the URL or the status.
std::shared_ptr<NSHTTPURLResponse> responseWith(NSHTTPURLResponse::HeaderLines lines) {
    return std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("https://api.example.com/feed"), 200, "HTTP/1.1",
                                               std::move(lines));
}

}  // namespace

TEST(HTTPResponse, ReadsTypeCharsetAndLengthFromTheFields) {
    // Each row pairs header lines with the three values they must give. With two charset
    // parameters the later one counts, so the iso-8859-1 row reports utf-8. A length has to be a
    // number in full: "12x" and an empty value both read as unknown, while "0" is a real length of
    // 0. Two lengths of 5 join to "5, 5", which is no number, so that row is unknown too.
    struct Case {
        NSHTTPURLResponse::HeaderLines lines;
        std::string mime;
        std::string charset;
        int64_t length;
    } cases[] = {
        {{}, "", "", NSURLResponseUnknownLength},
        {{{"content-type", " Application/JSON ; Charset=\"UTF-8\""}, {"CONTENT-LENGTH", "42"}},
         "application/json", "UTF-8", 42},
        {{{"Content-Type", "text/html;charset=iso-8859-1; charset=utf-8"}}, "text/html", "utf-8",
         NSURLResponseUnknownLength},
        {{{"Content-Type", "text/plain; format=flowed"}, {"Content-Length", "12x"}}, "text/plain", "",
         NSURLResponseUnknownLength},
        {{{"Content-Type", "image/png"}, {"Content-Length", ""}}, "image/png", "", NSURLResponseUnknownLength},
        // Repeated lines are read joined, as the field map holds them.
        {{{"Content-Length", "5"}, {"content-length", "5"}}, "", "", NSURLResponseUnknownLength},
        {{{"Content-Type", "text/csv"}, {"Content-type", "x; charset=latin1"}}, "text/csv, x", "latin1",
         NSURLResponseUnknownLength},
        {{{"Content-Type", "\t"}, {"Content-Length", "0"}}, "", "", 0},
    };
    for (const auto& c : cases) {
        auto response = responseWith(c.lines);
        // Names the failing row by its first header line; front() on the empty row would be
        // undefined behaviour, hence the check.
        const std::string record = c.lines.empty() ? "(no fields)" : c.lines.front().first + ": " + c.lines.front().second;
        EXPECT_EQ(response->MIMEType(), c.mime) << record;
        EXPECT_EQ(response->textEncodingName(), c.charset) << record;
        EXPECT_EQ(response->expectedContentLength(), c.length) << record;
    }
}

TEST(HTTPResponse, FieldLookupsIgnoreCaseAndJoinRepeatedFields) {
    // The three cookie lines differ in case and don't stand together, so a join that merged only
    // neighbours or equal spellings would fail here.
    auto response = responseWith({{"Set-Cookie", "a=1"},
                                  {"ETag", "\"v1\""},
                                  {"set-cookie", "b=2"},
                                  {"Content-Type", "application/json"},
                                  {"SET-COOKIE", "c=3"}});
    EXPECT_EQ(response->valueForHTTPHeaderField("etag"), "\"v1\"");
    EXPECT_EQ(response->valueForHTTPHeaderField("CONTENT-TYPE"), "application/json");
    EXPECT_EQ(response->valueForHTTPHeaderField("Set-Cookie"), "a=1, b=2, c=3");
    // A field that never came gives nullopt, not an empty string.
    EXPECT_EQ(response->valueForHTTPHeaderField("Cache-Control"), std::nullopt);
    EXPECT_EQ(response->valuesForHTTPHeaderField("set-cookie"), (std::vector<std::string>{"a=1", "b=2", "c=3"}));

    // The map: each field once under the name it first came with, in any case.
    const HTTPHeaderFields& fields = response->allHeaderFields();
    // Five lines less the two repeated cookie lines leave three entries.
    ASSERT_EQ(fields.size(), 3u);
    // Set-Cookie came first, yet the map begins with Content-Type: its order goes by name, not by
    // arrival.
    EXPECT_EQ(fields.begin()->first, "Content-Type");
    EXPECT_EQ(fields.find("set-cookie")->first, "Set-Cookie");
    EXPECT_EQ(fields.at("SET-COOKIE"), "a=1, b=2, c=3");
    EXPECT_EQ(fields.at("Etag"), "\"v1\"");
    EXPECT_EQ(&response->allHeaderFields(), &fields);  // built once
    // Lines as received, repeats apart.
    EXPECT_EQ(response->headerLines().size(), 5u);
}

// Starts from a finished map instead of lines; the map must come back equal, and the type and
// charset must still be read out of it.
TEST(HTTPResponse, MadeFromAFieldMapReportsTheSameFields) {
    HTTPHeaderFields fields{{"Content-Type", "text/html; charset=utf-8"}, {"X-Trace", "abc"}};
    auto response = NSHTTPURLResponse::create(NSURL::URLWithString("https://api.example.com/"), 304, "HTTP/1.1", fields);
    EXPECT_EQ(response->statusCode(), 304);
    EXPECT_EQ(response->MIMEType(), "text/html");
    EXPECT_EQ(response->textEncodingName(), "utf-8");
    EXPECT_EQ(response->allHeaderFields(), fields);
    EXPECT_EQ(response->valueForHTTPHeaderField("x-trace"), "abc");
}
