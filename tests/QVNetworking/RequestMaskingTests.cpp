// What the debug log shows of headers, JSON bodies and URLs: every value
// whose name carries a credential (token, password, cookie, in any case) is
// masked, everything else is shown as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVRequestLogger.h"

namespace {

// Selects which of the logger's three masking functions a case goes through.
enum class Shown { Headers, JSON, URL };

// One row of the table. Input and expectation are both text, so that headers, bodies and URLs fit
// the same struct and a mismatch prints readably.
struct MaskCase {
    const char* name;
    Shown kind;
    std::string input;     // headers and JSON as JSON text
    std::string expected;  // compact JSON text, or the URL
};

// Turns the case's text into what the matching logger function takes, calls it, and returns the
// result as text. Headers and JSON are dumped compactly with their keys in byte order, so an
// expected text lists keys sorted, not as the input has them: capitals come first, which puts
// "Set-Cookie" before "cookie" and "LNG" before "lat".
std::string masked(const MaskCase& c) {
    switch (c.kind) {
        case Shown::Headers: {
            const nlohmann::json fields = nlohmann::json::parse(c.input);
            HTTPHeaderFields headers;
            // Header values must be JSON strings here; get throws on any other kind, so a case
            // with a number as a header value would end the test.
            for (const auto& [name, value] : fields.items()) headers[name] = value.get<std::string>();
            return QVRequestLogger::maskedHeaders(headers).dump();
        }
        case Shown::JSON:
            return QVRequestLogger::maskedJSON(nlohmann::json::parse(c.input)).dump();
        case Shown::URL:
            return QVRequestLogger::maskedURL(c.input);
    }
    // Reached only if kind holds none of the three enumerators; each case above returns.
    return {};
}

// The three kinds treat empty values differently, and the table pins that down: an empty header or
// query value stays empty, while an empty JSON string is masked and only a JSON null stays as it
// is. Names match by containing token, password or cookie, so tokenVersion is masked, but
// coordinate names must match more closely: lat is masked while latest and platform are not. In a
// URL only the query counts: in "?token=t#part?password=p" the t is masked and the p after the '#'
// is kept.
TEST(RequestMaskingTest, ShowsNoCredential) {
    const std::vector<MaskCase> cases = {
        // Headers.
        {"session token header", Shown::Headers, R"({"QV-Token":"t-17","QV-APP-Version":"3.2.1"})",
         R"({"QV-APP-Version":"3.2.1","QV-Token":"******"})"},
        {"cookies both ways, any case", Shown::Headers, R"({"cookie":"sid=42","Set-Cookie":"a=b; Path=/"})",
         R"({"Set-Cookie":"******","cookie":"******"})"},
        {"any header named for a token", Shown::Headers, R"({"X-CSRF-Token":"c-1","Accept":"application/json"})",
         R"({"Accept":"application/json","X-CSRF-Token":"******"})"},
        {"empty secret header stays empty", Shown::Headers, R"({"QV-Token":"","QV-User-Tag":"0"})",
         R"({"QV-Token":"","QV-User-Tag":"0"})"},
        {"headers with nothing to mask", Shown::Headers, R"({"QV-Request-ID":"170000000012","User-Agent":"korvane"})",
         R"({"QV-Request-ID":"170000000012","User-Agent":"korvane"})"},
        {"no headers", Shown::Headers, R"({})", R"({})"},
        {"the member's position headers", Shown::Headers, R"({"QV-Lat":"31.230400","qv-lng":"121.473700","Accept":"*/*"})",
         R"({"Accept":"*/*","QV-Lat":"******","qv-lng":"******"})"},
        {"coordinates in a body, but not names that merely hold them", Shown::JSON,
         R"({"lat":31.23,"LNG":121.47,"latest":1,"platform":"ios"})",
         R"({"LNG":"******","lat":"******","latest":1,"platform":"ios"})"},

        // JSON bodies.
        {"token member", Shown::JSON, R"({"token":"login-99","page":1})", R"({"page":1,"token":"******"})"},
        {"several secrets, any case, inside names", Shown::JSON,
         R"({"smsToken":"a","newPassword":"b","COOKIE":"c","mobile":"13800000000"})",
         R"({"COOKIE":"******","mobile":"13800000000","newPassword":"******","smsToken":"******"})"},
        {"nested objects and arrays", Shown::JSON,
         R"({"user":{"token":"x","name":"n"},"list":[{"accessToken":"y"},2]})",
         R"({"list":[{"accessToken":"******"},2],"user":{"name":"n","token":"******"}})"},
        {"a secret object is masked whole", Shown::JSON, R"({"token":{"value":"x","expires":5}})",
         R"({"token":"******"})"},
        {"numbers and booleans are masked too", Shown::JSON, R"({"passwordSet":true,"tokenVersion":3})",
         R"({"passwordSet":"******","tokenVersion":"******"})"},
        {"null stays null, empty text is masked", Shown::JSON, R"({"token":null,"password":""})",
         R"({"password":"******","token":null})"},
        {"JSON with nothing to mask", Shown::JSON, R"({"page":1,"items":["token",2],"shown":true})",
         R"({"items":["token",2],"page":1,"shown":true})"},
        {"values are never names", Shown::JSON, R"(["token","password"])", R"(["token","password"])"},

        // Query strings of the logged URL.
        {"token in the query", Shown::URL, "https://127.0.0.1:18440/xhr/x?token=abc&page=1",
         "https://127.0.0.1:18440/xhr/x?token=******&page=1"},
        {"several secrets in the query", Shown::URL, "https://h/x?access_token=a&Password=b&q=c&sessionCookie=d",
         "https://h/x?access_token=******&Password=******&q=c&sessionCookie=******"},
        {"a value holding '=' is masked whole", Shown::URL, "https://h/x?token=a=b&n=1",
         "https://h/x?token=******&n=1"},
        {"empty value stays empty", Shown::URL, "https://h/x?token=&page=1", "https://h/x?token=&page=1"},
        {"field without a value", Shown::URL, "https://h/x?token&page=1", "https://h/x?token&page=1"},
        {"fragment kept as it is", Shown::URL, "https://h/x?token=t#part?password=p",
         "https://h/x?token=******#part?password=p"},
        {"'?' only in the fragment", Shown::URL, "https://h/x#a?token=t", "https://h/x#a?token=t"},
        {"query with nothing to mask", Shown::URL, "https://h/x?page=1&size=20&&", "https://h/x?page=1&size=20&&"},
        {"no query", Shown::URL, "https://h/xhr/front/user/info", "https://h/xhr/front/user/info"},
        {"empty URL", Shown::URL, "", ""},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the name tells
    // which row failed.
    for (const MaskCase& c : cases) EXPECT_EQ(masked(c), c.expected) << c.name;
}

}  // namespace
