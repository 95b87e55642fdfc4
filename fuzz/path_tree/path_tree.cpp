// The route path tree: patterns with placeholders ({id}, {id:\d+}) are
// parsed and compiled, then concrete paths from outside (opened links) are
// matched against it. The input is lines: a line starting with "+" is a
// pattern to insert, every other line a path to match once all patterns are
// in and the tree is compiled.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LWR3/LWR3.h"
#include "LWR3/LWR3Slug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> patterns, paths;
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(start, end - start);
        if (!line.empty() && line.front() == '+') patterns.emplace_back(line.substr(1));
        else paths.emplace_back(line);
        start = end + 1;
    }

    LWR3NodePtr tree(LWR3NodeCreate(10));
    std::vector<LWR3Route> routes(patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i) {
        const std::string& pattern = patterns[i];
        std::string error;
        const int count = LWR3SlugCount(pattern.data(), pattern.size(), &error);
        if (count > 0) {
            LWR3Slug slug;
            size_t offset = 0;
            while (offset < pattern.size() && LWR3SlugParse(&slug, pattern.data(), pattern.size(), offset, &error) == 1) {
                if (slug.pattern) (void)LWR3PatternToOpcode(slug.pattern, slug.patternLength);
                offset = static_cast<size_t>(slug.end - pattern.data()) + 1;
            }
            (void)LWR3SlugCompile(pattern.data(), pattern.size());
        }
        // Every other pattern carries a route record, as the router's do.
        LWR3Route* route = i % 2 ? &routes[i] : nullptr;
        (void)LWR3TreeInsertPath(tree.get(), pattern.data(), pattern.size(), route, &routes[i], &error);
    }
    std::string error;
    if (LWR3TreeCompile(tree.get(), &error) != 0) return 0;
    for (const std::string& path : paths) {
        LWR3StringList list;
        LWR3CaptureDictionary captures;
        const LWR3Node* endpoint = LWR3TreeMatch(tree.get(), path.data(), path.size(), &list, &captures);
        if (endpoint && !endpoint->endpoint) __builtin_trap();
    }
    return 0;
}
