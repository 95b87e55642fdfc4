// URLs and their components as they arrive from outside: links in server
// data, push payloads and pasted text. The input is a reference, optionally
// followed by a newline and a base URL to resolve it against.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/NSURL.h"
#include "Foundation/NSURLComponents.h"

namespace {

void readAll(const NSURL& url) {
    (void)url.absoluteString();
    (void)url.relativeString();
    (void)url.scheme();
    (void)url.host();
    (void)url.port();
    (void)url.user();
    (void)url.password();
    (void)url.path();
    (void)url.query();
    (void)url.fragment();
    (void)url.lastPathComponent();
    (void)url.pathExtension();
    (void)url.isFileURL();
    if (auto appended = url.URLByAppendingPathComponent("a b/c%")) (void)appended->absoluteString();
}

void components(const std::string& text) {
    auto parsed = NSURLComponents::componentsWithString(text);
    if (!parsed) return;
    (void)parsed->user();
    (void)parsed->password();
    (void)parsed->host();
    (void)parsed->port();
    (void)parsed->path();
    (void)parsed->query();
    (void)parsed->fragment();
    (void)parsed->string();
    if (auto url = parsed->URL()) readAll(*url);

    // Items written back with setQueryItems read back unchanged.
    const auto items = parsed->queryItems();
    if (!items) return;
    NSURLComponents rebuilt = *parsed;
    rebuilt.setQueryItems(items);
    if (rebuilt.queryItems() != items) __builtin_trap();

    // So do the decoded components set through their plain setters.
    NSURLComponents copy;
    copy.setHost(parsed->host());
    copy.setPath(parsed->path());
    copy.setQuery(parsed->query());
    copy.setFragment(parsed->fragment());
    if (copy.host() != parsed->host() || copy.path() != parsed->path() || copy.query() != parsed->query() ||
        copy.fragment() != parsed->fragment()) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string reference = input.substr(0, newline);
    const std::string baseText = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    auto url = NSURL::URLWithString(reference);
    if (url) readAll(*url);
    if (auto base = NSURL::URLWithString(baseText)) {
        readAll(*base);
        if (auto resolved = NSURL::URLWithString(reference, base)) {
            readAll(*resolved);
            if (auto absolute = resolved->absoluteURL()) readAll(*absolute);
        }
    }
    components(reference);
    return 0;
}
