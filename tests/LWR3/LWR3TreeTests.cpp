// The pattern tree: shapes after insertion, placeholder parsing, refusals,
// compilation and matching.
#include <gtest/gtest.h>


#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "LWR3/LWR3.h"
#include "LWR3/LWR3Malloc.h"
#include "LWR3/LWR3Slug.h"
#include "Foundation/NSLog.h"

namespace {

std::string dumpOf(const LWR3Node* tree) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    LWR3TreeDump(tree, 0, out);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

std::string pointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// A tree whose endpoints carry the pattern text they were inserted with, as
// their data and as their owner.
class Tree {
public:
    explicit Tree(const std::vector<std::string>& patterns) : root_(LWR3NodeCreate(10)) {
        for (const std::string& pattern : patterns) EXPECT_TRUE(insert(pattern)) << pattern << ": " << lastError;
    }

    bool insert(const std::string& pattern) {
        std::string& stored = patterns_.emplace_back(pattern);
        lastError.clear();
        LWR3Node* endpoint = LWR3TreeInsertPath(root_.get(), stored.data(), stored.size(), nullptr, &stored, &lastError);
        if (endpoint) endpoint->owner = &stored;
        return endpoint != nullptr;
    }

    int compile() {
        lastError.clear();
        return LWR3TreeCompile(root_.get(), &lastError);
    }

    // The pattern the path belongs to ("" for none).
    std::string match(const std::string& path, LWR3CaptureDictionary* captures = nullptr,
                      LWR3StringList* list = nullptr) const {
        const LWR3Node* node = LWR3TreeMatch(root_.get(), path.data(), path.size(), list, captures);
        return node ? *static_cast<const std::string*>(node->data) : std::string();
    }

    const void* dataOf(const std::string& pattern) const {
        for (const std::string& p : patterns_)
            if (p == pattern) return &p;
        return nullptr;
    }

    LWR3Node* root() const { return root_.get(); }
    std::string lastError;

private:
    std::deque<std::string> patterns_;  // stable addresses: the tree points at them
    LWR3NodePtr root_;
};

// ------------------------------------------------------------------ shapes

TEST(LWR3TreeShape, SharedLiteralPrefixSplitsIntoANodeThatIsNoEndpoint) {
    Tree tree({"/about", "/addresseditor"});
    ASSERT_EQ(tree.compile(), 0);
    EXPECT_EQ(dumpOf(tree.root()),
              "(o) endpoint:0\n"
              "  |-\"/a\"\n"
              "  (o) endpoint:0\n"
              "    |-\"bout\"\n"
              "    (o) endpoint:1 data:" +
                  pointerText(tree.dataOf("/about")) +
                  "\n"
                  "\n"
                  "    |-\"ddresseditor\"\n"
                  "    (o) endpoint:1 data:" +
                  pointerText(tree.dataOf("/addresseditor")) +
                  "\n"
                  "\n"
                  "\n");
    EXPECT_EQ(tree.match("/a"), "");
    EXPECT_EQ(tree.match("/about"), "/about");
}

TEST(LWR3TreeShape, PlaceholdersGetEdgesOfTheirOwnAndNodesTheirExpression) {
    Tree tree({"/users/list", "/users/{id}", "/orders/{no:\\d+}", "/shop/{shop}/goods/{goods:[a-z]+}"});
    ASSERT_EQ(tree.compile(), 0) << tree.lastError;
    const std::string dump = dumpOf(tree.root());
    // Literal edge first, placeholder second: the node needs the expression.
    EXPECT_NE(dump.find("(o) regexp:^(list)|^([^/]+) endpoint:0\n      |-\"list\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("|-\"{id}\" opcode:3"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(o) regexp:^(\\d+) endpoint:0\n      |-\"{no:\\d+}\" opcode:1"), std::string::npos) << dump;
    // Several placeholders: each edge holds text up to the next placeholder.
    EXPECT_NE(dump.find("|-\"shop/{shop}/goods/\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("(o) regexp:^(users/)|^(orders/)|^shop/([^/]+)/goods/ endpoint:0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("|-\"{goods:[a-z]+}\" opcode:5"), std::string::npos) << dump;
}

// ----------------------------------------------------------- placeholders

TEST(LWR3Slug, CountsNestedAndEscapedBracesAndRefusesUnbalancedOnes) {
    struct Case {
        std::string text;
        int count;
        std::string error;
    };
    const Case cases[] = {
        {"/about", 0, ""},
        {"/users/{id}", 1, ""},
        {"/code/{id:\\d{2}}", 1, ""},  // inner braces belong to the pattern
        {"/a/{x}/b/{y:[0-9]+}", 2, ""},
        {"/a/\\{x", 0, ""},  // escaped brace is literal
        {"/a/{x", -1, "Incomplete slug pattern. PATTERN (5): '/a/{x', OFFSET: 5, STATE: 1"},
        {"/a/{x:\\d{2}", -1, "Incomplete slug pattern. PATTERN (11): '/a/{x:\\d{2}', OFFSET: 11, STATE: 1"},
        {"/a/x}", -1, "Incomplete slug pattern. PATTERN (5): '/a/x}', OFFSET: 4, STATE: -1"},
        {"/x}{y", -1, "Incomplete slug pattern. PATTERN (5): '/x}{y', OFFSET: 2, STATE: -1"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(LWR3SlugCount(c.text.data(), c.text.size(), &error), c.count) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(LWR3Slug, ParseFindsNamePatternAndEndFromAnOffset) {
    const std::string text = "/s/{shop}/g/{goods:\\d{2}}";
    LWR3Slug slug;
    ASSERT_EQ(LWR3SlugParse(&slug, text.data(), text.size(), 0, nullptr), 1);
    EXPECT_EQ(std::string(slug.begin, slug.length), "shop");
    EXPECT_EQ(slug.pattern, nullptr);
    const size_t next = static_cast<size_t>(slug.end - text.data()) + 1;
    ASSERT_EQ(LWR3SlugParse(&slug, text.data(), text.size(), next, nullptr), 1);
    EXPECT_EQ(std::string(slug.begin, slug.length), "goods:\\d{2}");
    EXPECT_EQ(std::string(slug.pattern, slug.patternLength), "\\d{2}");
    EXPECT_EQ(LWR3SlugParse(&slug, text.data(), text.size(), text.size(), nullptr), 0);

    std::string error;
    EXPECT_EQ(LWR3SlugParse(&slug, "/a/{x", 5, 0, &error), -1);
    EXPECT_EQ(error, "Incomplete slug pattern. PATH (5): '/a/{x', OFFSET: 5, STATE: 1");
}

TEST(LWR3Slug, PatternTextChoosesItsScanner) {
    struct Case {
        std::string pattern;
        uint8_t opcode;
    };
    const Case cases[] = {
        {"\\w+", LWR3OpcodeLettersDigits},
        {"[0-9a-z]+", LWR3OpcodeLettersDigits},
        {"[a-z0-9]+", LWR3OpcodeLettersDigits},
        {"[a-z]+", LWR3OpcodeLetters},
        {"\\d+", LWR3OpcodeDigits},
        {"[0-9]+", LWR3OpcodeDigits},
        {"[^/]+", LWR3OpcodeNoSlash},
        {"[^-]+", LWR3OpcodeNoDash},
        {"\\d", LWR3OpcodeDigits},          // a leading part of a listed text takes its row
        {"[a-z", LWR3OpcodeLettersDigits},  // "[a-z0-9]+" comes first
        {"\\d+x", LWR3OpcodeNone},          // longer than any listed text
        {"\\d{2}", LWR3OpcodeNone},
        {"[A-Z]+", LWR3OpcodeNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LWR3PatternToOpcode(c.pattern.data(), c.pattern.size()), c.opcode) << c.pattern;
}

TEST(LWR3Slug, EdgeExpressionGroupsTheFirstPlaceholderAndEscapesLiteralText) {
    const auto compile = [](const std::string& edge) { return LWR3SlugCompile(edge.data(), edge.size()); };
    EXPECT_EQ(compile("{id}"), "^([^/]+)");
    EXPECT_EQ(compile("{id:\\d{2}}"), "^(\\d{2})");
    EXPECT_EQ(compile("{id:}"), "^([^/]+)");  // an empty pattern is no pattern
    EXPECT_EQ(compile("v1/{id}/goods/"), "^v1/([^/]+)/goods/");
    EXPECT_EQ(compile("a.b/{id}+"), "^a\\.b/([^/]+)\\+");
    EXPECT_EQ(compile("plain"), "plain");
}

TEST(LWR3Slug, CommonPrefixNeverEndsInsideAPlaceholder) {
    Tree tree({"/{id}"});
    LWR3Node* slash = tree.root()->edges[0]->child;
    LWR3Edge* edge = nullptr;
    size_t prefix = 99;
    // "{name}" shares "{" with "{id}", which would split the placeholder.
    ASSERT_EQ(LWR3NodeFindCommonPrefix(slash, "{name}", 6, &edge, &prefix, nullptr), 0);
    EXPECT_EQ(edge, nullptr);
    EXPECT_EQ(prefix, 0u);
    ASSERT_EQ(LWR3NodeFindCommonPrefix(slash, "{id}/x", 6, &edge, &prefix, nullptr), 0);
    EXPECT_EQ(edge, slash->edges[0]);
    EXPECT_EQ(prefix, 4u);
    ASSERT_EQ(LWR3NodeFindCommonPrefix(tree.root(), "/{id", 4, &edge, &prefix, nullptr), -1);
}

// ----------------------------------------------------------------- refusals

TEST(LWR3TreeInsert, RefusesBadPatternsWithAReasonAndKeepsTheFirstRegistration) {
    Tree tree({"/login", "/users/{id}", "/p/{v}", "/p/{v:\\d+}"});
    struct Case {
        std::string pattern;
        std::string error;
    };
    const Case cases[] = {
        {"/login", "The pattern was inserted before."},
        {"/users/{id}", "The pattern was inserted before."},
        {"/p/{v:\\d+}", "The pattern was inserted before."},  // found by its whole text, not by prefix
        {"", "Empty path."},
        {"/a/{x", "Incomplete slug pattern. PATTERN (5): '/a/{x', OFFSET: 5, STATE: 1"},
        {"/lo}gin", "Incomplete slug pattern. PATTERN (7): '/lo}gin', OFFSET: 3, STATE: -1"},
        {"/" + std::string(300, 'x'), "Edge pattern of 300 bytes"},
        {std::string(70000, '/'), "Path of 70000 bytes is longer than 65535 bytes."},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(tree.insert(c.pattern)) << c.pattern.substr(0, 40);
        EXPECT_EQ(tree.lastError.substr(0, c.error.size()), c.error) << c.pattern.substr(0, 40);
    }
    ASSERT_EQ(tree.compile(), 0);
    EXPECT_EQ(tree.match("/login"), "/login");
    EXPECT_EQ(tree.match("/users/7"), "/users/{id}");
    EXPECT_EQ(tree.match("/p/7"), "/p/{v:\\d+}");
}

TEST(LWR3TreeInsert, ANodeHoldsAtMost255Edges) {
    Tree tree({});
    char pattern[32];
    for (int i = 0; i < 255; ++i) {
        std::snprintf(pattern, sizeof pattern, "/{p%d:x%03d}", i, i);
        ASSERT_TRUE(tree.insert(pattern)) << tree.lastError;
    }
    EXPECT_FALSE(tree.insert("/{last:y}"));
    EXPECT_EQ(tree.lastError, "Too many edges under one node (at most 255).");
    ASSERT_EQ(tree.compile(), 0) << tree.lastError;
    LWR3CaptureDictionary captures;
    EXPECT_EQ(tree.match("/x254", &captures), "/{p254:x254}");
    EXPECT_EQ(captures, (LWR3CaptureDictionary{{"p254", "x254"}}));
    EXPECT_EQ(tree.match("/x000"), "/{p0:x000}");
}

TEST(LWR3TreeCompile, BadExpressionsFailWithTheEngineText) {
    struct Case {
        std::string pattern;
        std::string errorPart;
    };
    const Case cases[] = {
        {"/a/{id:[0-9}", "missing terminating ]"},
        {"/a/{id:(\\d+)}", "must not hold capturing groups"},
        {"/a/{id:x)}", "unmatched closing parenthesis"},
    };
    std::vector<std::string> logged;
    const KVLogSink previous = KVSetLogSink([&](const std::string& m) { logged.push_back(m); });
    for (const Case& c : cases) {
        Tree tree({c.pattern});
        EXPECT_EQ(tree.compile(), -1) << c.pattern;
        EXPECT_NE(tree.lastError.find(c.errorPart), std::string::npos) << tree.lastError;
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.back(), "NSRegularExpression compile failed:" + tree.lastError);
        EXPECT_EQ(tree.match("/a/1"), "");  // a failed node matches nothing, and nothing crashes
    }
    KVSetLogSink(previous);

    Tree nonCapturing({"/a/{id:(?:ab)+}"});
    EXPECT_EQ(nonCapturing.compile(), 0) << nonCapturing.lastError;
    EXPECT_EQ(nonCapturing.match("/a/abab"), "/a/{id:(?:ab)+}");
}

// ----------------------------------------------------------------- matching

TEST(LWR3TreeMatch, PathsFindTheirPatternAndCaptures) {
    Tree tree({
        "/about",
        "/addresseditor",
        "/search",
        "/users/list",
        "/users/{id}",
        "/orders/{no:\\d+}",
        "/code/{c:\\d{2}}",
        "/tag/{t:[^-]+}",
        "/cat/{c:[a-z]+}",
        "/shop/{shop}/goods/{goods:\\d+}",
        "/users/{id}/posts",
        "/w/{w:\\w+}",
        "/f/a.b",
        "/f/{n:\\d+}",
    });
    ASSERT_EQ(tree.compile(), 0) << tree.lastError;
    struct Case {
        std::string path;
        std::string pattern;  // "" = no match
        LWR3CaptureDictionary captures;
    };
    const std::vector<Case> cases = {
        {"/about", "/about", {}},
        {"/search", "/search", {}},
        {"/about/", "", {}},  // no trailing slash is taken off
        {"/abou", "", {}},
        {"/aboutx", "", {}},
        {"/About", "", {}},      // literal nodes are case-sensitive
        {"/about?x=1", "", {}},  // queries are not taken off
        {"/a", "", {}},          // a split node is no endpoint
        {"/users/42", "/users/{id}", {{"id", "42"}}},
        {"/users/", "", {}},  // a placeholder takes at least one byte
        {"/users/list", "/users/list", {}},
        {"/users/LIST", "/users/list", {}},  // expressions are case-insensitive
        {"/USERS/list", "", {}},
        {"/users/listing", "", {}},  // the earliest alternative wins, not the longest
        {"/users/42/posts", "/users/{id}/posts", {{"id", "42"}}},
        {"/users/%34%32", "/users/{id}", {{"id", "%34%32"}}},  // escapes are not decoded
        {"/users/\xE4\xB8\xAD", "/users/{id}", {{"id", "\xE4\xB8\xAD"}}},
        {"/orders/42", "/orders/{no:\\d+}", {{"no", "42"}}},
        {"/orders/4x", "", {}},  // the digit scanner takes "4"; "x" leads nowhere
        {"/code/42", "/code/{c:\\d{2}}", {{"c", "42"}}},
        {"/code/4", "", {}},
        {"/code/123", "", {}},
        {"/tag/a-b", "", {}},
        {"/tag/abc", "/tag/{t:[^-]+}", {{"t", "abc"}}},
        {"/cat/AbC", "/cat/{c:[a-z]+}", {{"c", "AbC"}}},
        {"/w/a1_b", "", {}},  // the scanner takes ASCII letters and digits only
        {"/w/a1", "/w/{w:\\w+}", {{"w", "a1"}}},
        {"/shop/12/goods/34", "/shop/{shop}/goods/{goods:\\d+}", {{"shop", "12"}, {"goods", "34"}}},
        {"/shop/12/goods/x", "", {}},
        {"/f/a.b", "/f/a.b", {}},
        {"/f/axb", "", {}},  // literal text in an expression is not a pattern
        {"/f/12", "/f/{n:\\d+}", {{"n", "12"}}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        LWR3CaptureDictionary captures;
        const std::string found = tree.match(c.path, &captures);
        EXPECT_EQ(found, c.pattern) << c.path;
        if (!c.pattern.empty()) {
            EXPECT_EQ(captures, c.captures) << c.path;
        }
    }
}

// A node that mixes literal and placeholder edges runs its alternatives in
// order; simple placeholders among them are scanned, and must take exactly
// what their expression takes.
TEST(LWR3TreeMatch, MixedNodesTakeWhatTheirExpressionsTake) {
    Tree tree({
        "/m/new",
        "/m/{id:\\d+}",
        "/w/new",
        "/w/{w:\\w+}",
        "/c/list",
        "/c/{c:[a-z]+}/x",
        "/n/list",
        "/n/{n}",
        "/d/list",
        "/d/{d:[^-]+}-{e}",
    });
    ASSERT_EQ(tree.compile(), 0) << tree.lastError;
    struct Case {
        std::string path;
        std::string pattern;  // "" = no match
        LWR3CaptureDictionary captures;
    };
    const std::vector<Case> cases = {
        {"/m/42", "/m/{id:\\d+}", {{"id", "42"}}},
        {"/m/NEW", "/m/new", {}},
        {"/m/4x", "", {}},
        {"/m/x", "", {}},
        {"/w/a_b", "/w/{w:\\w+}", {{"w", "a_b"}}},  // "\\w" takes "_", unlike the letters scanner
        {"/c/AbC/x", "/c/{c:[a-z]+}/x", {{"c", "AbC"}}},
        {"/c/ab1/x", "", {}},
        {"/n/lists", "", {}},  // the literal alternative comes first
        {"/n/a%2Fb", "/n/{n}", {{"n", "a%2Fb"}}},
        {"/n/a/b", "", {}},
        {"/d/ab-cd", "/d/{d:[^-]+}-{e}", {{"d", "ab"}, {"e", "cd"}}},
    };
    for (const Case& c : cases) {
        LWR3CaptureDictionary captures;
        EXPECT_EQ(tree.match(c.path, &captures), c.pattern) << c.path;
        if (!c.pattern.empty()) EXPECT_EQ(captures, c.captures) << c.path;
    }
}

// Wide nodes look their edges up by first byte; the lookup must keep the
// edge order of the alternatives, the caseless first byte of the expression,
// and see edges added after the last compile.
TEST(LWR3TreeMatch, WideNodesKeepEdgeOrderAndCaseAndSeeLaterEdges) {
    Tree tree({"/x/{a:\\d+}", "/x/9lives", "/x/about", "/x/Alpha", "/x/{b}", "/x/beta"});
    ASSERT_EQ(tree.compile(), 0) << tree.lastError;
    struct Case {
        std::string path;
        std::string pattern;  // "" = no match
        LWR3CaptureDictionary captures;
    };
    const std::vector<Case> cases = {
        {"/x/42", "/x/{a:\\d+}", {{"a", "42"}}},
        {"/x/9lives", "", {}},  // the digits come first and leave "lives" with nowhere to go
        {"/x/about", "/x/about", {}},
        {"/x/ABOUT", "/x/about", {}},
        {"/x/alpha", "/x/Alpha", {}},
        {"/x/beta", "/x/{b}", {{"b", "beta"}}},  // the placeholder was inserted first
        {"/x/zeta", "/x/{b}", {{"b", "zeta"}}},
        {"/x/%41", "/x/{b}", {{"b", "%41"}}},
    };
    for (const Case& c : cases) {
        LWR3CaptureDictionary captures;
        EXPECT_EQ(tree.match(c.path, &captures), c.pattern) << c.path;
        if (!c.pattern.empty()) EXPECT_EQ(captures, c.captures) << c.path;
    }

    Tree literal({"/a", "/b", "/c", "/d"});
    ASSERT_EQ(literal.compile(), 0);
    ASSERT_TRUE(literal.insert("/e"));
    ASSERT_TRUE(literal.insert("/bb"));  // splits "b" below the wide node
    for (const char* path : {"/a", "/b", "/bb", "/e"}) EXPECT_EQ(literal.match(path), path);
    EXPECT_EQ(literal.match("/f"), "");
}

TEST(LWR3TreeMatch, CaptureListKeepsOrderAndFailedPathsLeaveWhatWasTaken) {
    Tree tree({"/shop/{shop}/goods/{goods:\\d+}", "/users/{id}/posts"});
    ASSERT_EQ(tree.compile(), 0);
    LWR3StringList list;
    LWR3CaptureDictionary captures;
    EXPECT_EQ(tree.match("/shop/s1/goods/9", &captures, &list), "/shop/{shop}/goods/{goods:\\d+}");
    EXPECT_EQ(list, (LWR3StringList{"s1", "9"}));

    captures.clear();
    EXPECT_EQ(tree.match("/users/42/comments", &captures), "");
    EXPECT_EQ(captures, (LWR3CaptureDictionary{{"id", "42"}}));  // the caller clears these
}

TEST(LWR3TreeMatch, PathLengthIsCheckedBeforeMatching) {
    Tree tree({"/{all}"});
    ASSERT_EQ(tree.compile(), 0);
    const std::string longest = "/" + std::string(65534, 'x');
    EXPECT_EQ(tree.match(longest), "/{all}");
    EXPECT_EQ(tree.match(longest + "x"), "");
    EXPECT_EQ(LWR3TreeMatch(nullptr, "/x", 2, nullptr, nullptr), nullptr);
    EXPECT_EQ(LWR3TreeMatch(tree.root(), nullptr, 2, nullptr, nullptr), nullptr);
}

TEST(LWR3TreeMatch, LineBreaksInAPathDoNotLetTheExpressionSkipBytes) {
    Tree tree({"/users/list", "/users/{id}"});
    ASSERT_EQ(tree.compile(), 0);
    // "^" also matches after a line break; the expression must still start at
    // the first byte of what is left.
    EXPECT_EQ(tree.match("/users/x\nlist"), "/users/{id}");
    EXPECT_EQ(tree.match("/users//\nlist"), "");
}

TEST(LWR3TreeMatch, AnUncompiledTreeMatchesLiteralEdgesOnly) {
    Tree tree({"/about", "/users/{id}"});
    EXPECT_EQ(tree.match("/about"), "/about");
    EXPECT_EQ(tree.match("/users/42"), "");
    EXPECT_EQ(tree.match("/users/{id}"), "/users/{id}");
    ASSERT_EQ(tree.compile(), 0);
    EXPECT_EQ(tree.match("/users/42"), "/users/{id}");
}

TEST(LWR3TreeMatch, InsertingAfterCompileKeepsCompiledNodesWithTheirEdges) {
    Tree moved({"/p/{id}"});
    ASSERT_EQ(moved.compile(), 0);
    // "/q" splits the root edge "/p/": the compiled node's edges, and its
    // scanners with them, move below the new edge "p/".
    ASSERT_TRUE(moved.insert("/q"));
    EXPECT_EQ(moved.match("/p/42"), "/p/{id}");
    EXPECT_EQ(moved.match("/q"), "/q");

    Tree stale({"/u/list", "/u/{id}"});
    ASSERT_EQ(stale.compile(), 0);
    // "/u/lime" splits an edge of a compiled node, whose expression is stale
    // until the next compile; matching it must stay safe.
    ASSERT_TRUE(stale.insert("/u/lime"));
    for (const char* path : {"/u/lime", "/u/list", "/u/li", "/u/9"}) stale.match(path);
    ASSERT_EQ(stale.compile(), 0);
    EXPECT_EQ(stale.match("/u/lime"), "/u/lime");
    EXPECT_EQ(stale.match("/u/list"), "/u/list");
    EXPECT_EQ(stale.match("/u/9"), "/u/{id}");
}

// Trees of a hundred patterns and more are matched through their segment
// index. Whatever the path, it must answer what the edge walk answers: the
// same endpoint, the same values in the same order. An insertion drops the
// index (the walk answers), the next compile makes it anew.
TEST(LWR3TreeIndex, TheIndexAnswersWhatTheEdgeWalkAnswers) {
    std::vector<std::string> patterns = {
        "/about",
        "/about/",                          // an endpoint right after a "/"
        "/shop/{shop}/goods/{goods:\\d+}",  // "/shop" leads to a placeholder node within the segment
        "/shoppingcart",
        "/shop",
        "/user-{id}/posts",  // a placeholder right after literal text
        "/user-list",
        "/order/detail/{id}",
        "/order/{no:\\d+}/invoice",
        "/orderdetail",
        "/Mixed/Case",
        "/x/{a:\\d+}",
        "/x/about",
        "/x/{b}",
        "/deep/a/b/c/d/e",
        "/deep/a/b/{c}/d",
        "/long/segment-of-more-than-sixteen-bytes/end",
        "/long/segment-of-more-than-sixteen-bytes-too",
        "/v/{vid:[a-z0-9]+}",
        "/slash//double",
        // Two segments keyed together, next to what only single segments decide:
        "/a1/b1/c1",
        "/a1/b1/{v}",
        "/a1/b1",       // the second segment ends the path
        "/a1/b1-{w}",   // a placeholder within the second segment
        "/a1/{any}/c2",  // a placeholder where the second segment fails
        "/first-segment-of-20/second-segment-of-21/{id}",  // a key past the slot
        "/e//f/{id}",   // an empty segment
        "/g/h/",        // an endpoint right after the second "/"
    };
    for (int i = 0; i < 100; ++i) patterns.push_back("/pad/" + std::to_string(i) + "/p" + std::to_string(i % 7));
    ASSERT_GE(patterns.size(), LWR3SegmentIndexMinEndpoints);

    std::vector<std::string> paths = {"", "/", "//", "/shop/", "/shop/s1/goods/", "/user-", "/zzz/", "/pad", "/pad/"};
    const char* values[] = {"42", "abc", "A-b", "%41", "x y"};
    for (const std::string& pattern : patterns) {
        for (const char* value : values) {
            std::string path;
            for (size_t i = 0; i < pattern.size(); ++i) {
                if (pattern[i] != '{') {
                    path.push_back(pattern[i]);
                    continue;
                }
                int depth = 0;
                for (; i < pattern.size(); ++i) {
                    if (pattern[i] == '{') ++depth;
                    if (pattern[i] == '}' && --depth == 0) break;
                }
                path += value;
            }
            paths.push_back(path);
            paths.push_back(path + "/");
            paths.push_back(path + "/more");
            paths.push_back(path.substr(0, path.size() - 1));
            std::string upper = path;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            paths.push_back(upper);
        }
    }

    Tree tree(patterns);
    ASSERT_EQ(tree.compile(), 0) << tree.lastError;
    // Endpoints without owner, reached by a whole path, after a placeholder
    // value and after the segment that follows one: the owner's lookup finds
    // no registration there once the tree is compiled again.
    for (const char* path : {"/x/about", "/a1/b1/42", "/v/abc", "/order/42/invoice"}) {
        LWR3Node* endpoint = LWR3TreeMatch(tree.root(), path, nullptr);
        ASSERT_NE(endpoint, nullptr) << path;
        endpoint->owner = nullptr;
    }
    ASSERT_EQ(tree.compile(), 0) << tree.lastError;
    ASSERT_NE(tree.root()->segmentIndex, nullptr);
    struct Answer {
        std::string pattern;
        LWR3StringList list;
        LWR3CaptureDictionary viewed;  // made from the views at once: they last as long as the tree is unchanged
    };
    const auto answers = [&tree, &paths] {
        std::vector<Answer> out;
        for (const std::string& path : paths) {
            Answer& a = out.emplace_back();
            a.pattern = tree.match(path, nullptr, &a.list);
            LWR3Captures views;
            const LWR3Node* viewed = LWR3TreeMatch(tree.root(), path, &views);
            EXPECT_EQ(viewed ? *static_cast<const std::string*>(viewed->data) : std::string(), a.pattern) << path;
            a.viewed = views.dictionary();
            LWR3Captures ownerViews;
            EXPECT_EQ(LWR3TreeMatchOwner(tree.root(), path, &ownerViews), viewed ? viewed->owner : nullptr) << path;
            EXPECT_EQ(ownerViews.dictionary(), a.viewed) << path;
        }
        return out;
    };
    const std::vector<Answer> indexed = answers();

    // A pattern no path above reaches: the tree answers by walking its edges.
    ASSERT_TRUE(tree.insert("/zz-unreached"));
    EXPECT_EQ(tree.root()->segmentIndex, nullptr);
    const std::vector<Answer> walked = answers();
    ASSERT_EQ(tree.compile(), 0);
    EXPECT_NE(tree.root()->segmentIndex, nullptr);
    const std::vector<Answer> reindexed = answers();

    size_t found = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(indexed[i].pattern, walked[i].pattern) << paths[i];
        EXPECT_EQ(indexed[i].list, walked[i].list) << paths[i];
        EXPECT_EQ(indexed[i].viewed, walked[i].viewed) << paths[i];
        EXPECT_EQ(reindexed[i].pattern, walked[i].pattern) << paths[i];
        found += !indexed[i].pattern.empty();
    }
    EXPECT_GE(found, patterns.size()) << "every pattern takes some of the values";

    // Spot checks of what both answer.
    const auto at = [&](const std::string& path) {
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i] == path) return indexed[i].pattern;
        return std::string("(not probed)");
    };
    EXPECT_EQ(at("/shoppingcart"), "/shoppingcart");
    EXPECT_EQ(at("/shop/42/goods/42"), "/shop/{shop}/goods/{goods:\\d+}");
    EXPECT_EQ(at("/shop"), "/shop");
    EXPECT_EQ(at("/about/"), "/about/");
    EXPECT_EQ(at("/ABOUT"), "") << "literal nodes compare case";
    EXPECT_EQ(at("/X/ABOUT"), "") << "so does the literal text before a placeholder node";
    EXPECT_EQ(at("/user-abc/posts"), "/user-{id}/posts");
    EXPECT_EQ(at("/long/segment-of-more-than-sixteen-bytes/end"), "/long/segment-of-more-than-sixteen-bytes/end");
    EXPECT_EQ(at("/pad/42/p0"), "/pad/42/p0");
    EXPECT_EQ(at("/pad/42/p"), "");
    EXPECT_EQ(at("/a1/b1"), "/a1/b1");
    EXPECT_EQ(at("/a1/b1/42"), "/a1/b1/{v}");
    EXPECT_EQ(at("/a1/b1-42"), "/a1/b1-{w}");
    EXPECT_EQ(at("/a1/42/c2"), "/a1/{any}/c2");
    EXPECT_EQ(at("/first-segment-of-20/second-segment-of-21/abc"), "/first-segment-of-20/second-segment-of-21/{id}");
    EXPECT_EQ(at("/e//f/42"), "/e//f/{id}");
}

// Views point into the matched path and the tree's patterns; the dictionary
// made from them is the one the copying form fills.
TEST(LWR3TreeMatch, CapturesAsViewsAreThoseOfTheCopyingForm) {
    Tree tree({"/a/{id}/b/{id}/c/{name:[a-z]+}"});
    ASSERT_EQ(tree.compile(), 0);
    const std::string path = "/a/1/b/2/c/xyz";
    LWR3Captures views;
    ASSERT_NE(LWR3TreeMatch(tree.root(), path, &views), nullptr);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].name, "id");
    EXPECT_EQ(views[0].value, "1");
    EXPECT_EQ(views[2].value.data(), path.data() + 11) << "a view into the path, not a copy";
    ASSERT_NE(views.find("id"), nullptr);
    EXPECT_EQ(*views.find("id"), "2") << "the later value of a name";
    EXPECT_EQ(views.find("none"), nullptr);
    LWR3CaptureDictionary copied;
    tree.match(path, &copied);
    EXPECT_EQ(views.dictionary(), copied);
}

TEST(LWR3TreeMemory, EveryBlockOfATreeIsAccountedAndReturned) {
    const size_t before = LWR3MallocUsedMemory();
    {
        Tree tree({"/about", "/addresseditor", "/users/{id}", "/users/list"});
        ASSERT_EQ(tree.compile(), 0);
        EXPECT_GT(LWR3MallocUsedMemory(), before);
    }
    EXPECT_EQ(LWR3MallocUsedMemory(), before);

    char* copy = LWR3Strndup("abcdef", 3);
    EXPECT_STREQ(copy, "abc");
    LWR3Free(copy);
    EXPECT_EQ(LWR3MallocUsedMemory(), before);
}

TEST(LWR3TreeInsert, RouteRecordsCollectRegistrationsOfOnePattern) {
    LWR3NodePtr root(LWR3NodeCreate(10));
    int first = 1, second = 2;
    LWR3Route a, b;
    LWR3Node* end = LWR3TreeInsertPath(root.get(), "/r", 2, &a, &first, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(LWR3TreeInsertPath(root.get(), "/r", 2, &b, &second, nullptr), end);
    EXPECT_EQ(end->endpoint, 2);
    EXPECT_EQ(end->routeCount, 2);
    EXPECT_EQ(a.data, &first);
    EXPECT_EQ(b.data, &second);
}

// A path the pattern matches: each placeholder replaced by value().
std::string pathFor(const std::string& pattern, const std::function<std::string()>& value) {
    std::string path;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '{') {
            path.push_back(pattern[i]);
            continue;
        }
        i = pattern.find('}', i);
        path += value();
    }
    return path;
}

}  // namespace

// Random trees of short pieces (literal text, "/", "//", placeholders of every
// scanner and a long segment) and paths made from their patterns and from the
// same pieces: the index answers what the edge walk does, values included.
TEST(LWR3TreeIndex, RandomTreesAnswerWhatTheEdgeWalkAnswers) {
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"/",  "a", "b",       "ab", "/a",          "a/",
                                             "-",  "c/", "//",     "{x}", "{n:\\d+}",   "{w:[a-z]+}",
                                             "xyzxyzxyzxyzxyz/"};
    const std::vector<std::string> values = {"1", "12", "a", "ab", "Q", "a-b", "9z"};
    const auto pick = [&random](const std::vector<std::string>& from, size_t limit = SIZE_MAX) {
        return from[random() % std::min(limit, from.size())];
    };
    size_t indexed = 0, found = 0, mismatches = 0;
    for (int round = 0; round < 40 && mismatches < 5; ++round) {
        std::set<std::string> patterns;
        while (patterns.size() < 120) {
            std::string pattern = "/";
            for (int k = 1 + random() % 7; k > 0; --k) pattern += pick(pieces);
            if (pattern.find("}{") == std::string::npos) patterns.insert(pattern);  // no placeholders side by side
        }
        Tree tree({patterns.begin(), patterns.end()});
        ASSERT_EQ(tree.compile(), 0) << tree.lastError;
        if (!tree.root()->segmentIndex) continue;
        ++indexed;

        std::vector<std::string> paths;
        for (const std::string& pattern : patterns) {
            const std::string path = pathFor(pattern, [&] { return pick(values); });
            paths.insert(paths.end(), {path, path + "/", path.substr(0, path.size() - 1)});
        }
        for (int k = 0; k < 200; ++k) {
            std::string path = "/";
            for (int j = 1 + random() % 8; j > 0; --j) path += (j % 2) ? pick(values) : pick(pieces, 6);
            paths.push_back(path);
        }
        const auto answers = [&tree, &paths] {
            std::vector<std::pair<std::string, LWR3CaptureDictionary>> out;
            for (const std::string& path : paths) {
                LWR3CaptureDictionary captures;
                std::string pattern = tree.match(path, &captures);
                out.emplace_back(std::move(pattern), std::move(captures));
            }
            return out;
        };
        const auto withIndex = answers();
        ASSERT_TRUE(tree.insert("/zz-unreached"));  // drops the index: the walk answers
        const auto walked = answers();
        for (size_t i = 0; i < paths.size() && mismatches < 5; ++i) {
            found += !withIndex[i].first.empty();
            if (withIndex[i] == walked[i]) continue;
            ++mismatches;
            ADD_FAILURE() << paths[i] << ": indexed '" << withIndex[i].first << "', walked '" << walked[i].first << "'";
        }
    }
    EXPECT_GT(indexed, 30u);
    EXPECT_GT(found, 1000u);
}

// Small trees (no segment index) answer their routes of literal edges from a
// table of whole paths: random trees whose placeholder edges often come before
// the literal ones, and caseless expression nodes, answer what the walk does.
TEST(LWR3TreeLiteralPaths, SmallRandomTreesAnswerWhatTheEdgeWalkAnswers) {
    std::mt19937 random(11);
    const std::vector<std::string> pieces = {"/", "a", "ab", "b/", "{x}", "{n:\\d+}", "{w:[a-z]+}", "Ab", "x-y/"};
    const std::vector<std::string> values = {"1", "a", "ab", "Ab", "b", "x-y"};
    size_t tables = 0, shadowed = 0, mismatches = 0;
    for (int round = 0; round < 60 && mismatches < 5; ++round) {
        std::vector<std::string> patterns;
        std::set<std::string> seen;
        while (patterns.size() < 5 + static_cast<size_t>(round)) {
            std::string pattern = "/";
            for (int k = 1 + random() % 4; k > 0; --k) pattern += pieces[random() % pieces.size()];
            if (pattern.find("}{") == std::string::npos && seen.insert(pattern).second) patterns.push_back(pattern);
        }
        Tree tree(patterns);
        ASSERT_EQ(tree.compile(), 0) << tree.lastError;
        ASSERT_EQ(tree.root()->segmentIndex, nullptr);
        tables += tree.root()->literalPaths != nullptr;

        std::vector<std::string> paths;
        for (const std::string& pattern : patterns) {
            const std::string path = pathFor(pattern, [&] { return values[random() % values.size()]; });
            std::string upper = path;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            paths.insert(paths.end(), {pattern, path, upper, path + "/", path.substr(0, path.size() - 1)});
        }
        struct Answer {
            std::string pattern;
            LWR3CaptureDictionary captures;
            const void* owner;
            bool operator==(const Answer&) const = default;
        };
        const auto answers = [&tree, &paths] {
            std::vector<Answer> out;
            for (const std::string& path : paths) {
                Answer& a = out.emplace_back();
                a.pattern = tree.match(path, &a.captures);
                LWR3Captures views;
                a.owner = LWR3TreeMatchOwner(tree.root(), path, &views);
                EXPECT_EQ(views.dictionary(), a.captures) << path;
            }
            return out;
        };
        const auto withTable = answers();
        ASSERT_TRUE(tree.insert("/zz-unreached"));
        EXPECT_EQ(tree.root()->literalPaths, nullptr) << "an insertion drops the table";
        const auto walked = answers();
        for (size_t i = 0; i < paths.size() && mismatches < 5; ++i) {
            // A literal pattern another pattern answers for, with a value.
            if (paths[i].find('{') == std::string::npos && !walked[i].captures.empty() && seen.count(paths[i]))
                ++shadowed;
            if (withTable[i] == walked[i]) continue;
            ++mismatches;
            ADD_FAILURE() << paths[i] << ": with the table '" << withTable[i].pattern << "', walked '"
                          << walked[i].pattern << "'";
        }
    }
    EXPECT_GT(tables, 50u);
    EXPECT_GT(shadowed, 0u) << "some literal routes are taken by an earlier placeholder edge";
}

TEST(LWR3TreeLiteralPaths, LiteralRoutesGetWhatTheWalkGivesThem) {
    Tree tree({"/about", "/{id}", "/shop", "/Mall/x"});
    ASSERT_EQ(tree.compile(), 0) << tree.lastError;
    ASSERT_NE(tree.root()->literalPaths, nullptr);
    LWR3CaptureDictionary captures;
    EXPECT_EQ(tree.match("/about", &captures), "/about");
    EXPECT_TRUE(captures.empty());
    EXPECT_EQ(tree.match("/ABOUT"), "/about") << "the expression node compares caseless";
    EXPECT_EQ(tree.match("/shop", &captures), "/{id}") << "the placeholder edge comes first";
    EXPECT_EQ(captures["id"], "shop");
    EXPECT_EQ(tree.match("/Mall/x"), "") << "the placeholder takes \"Mall\", and the walk does not go back";
}

// The scanners read a word at a time: a value of every length up to three
// words, ending at every place within a word, takes exactly its bytes.
TEST(LWR3TreeMatch, ScannedValuesOfEveryLengthEndWhereTheirBytesEnd) {
    Tree tree({"/d/{n:\\d+}", "/d/{n:\\d+}/t", "/s/{x}", "/s/{x}/t", "/m/{x:[^-]+}-t"});
    ASSERT_EQ(tree.compile(), 0) << tree.lastError;
    for (size_t length = 1; length <= 24; ++length) {
        const std::string digits = std::string("9081726354").substr(0, std::min<size_t>(length, 10)) +
                                   std::string(length > 10 ? length - 10 : 0, '5');
        const std::string text(length, 'k');
        for (const auto& [path, pattern, value] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"/d/" + digits, "/d/{n:\\d+}", digits},
                 {"/d/" + digits + "/t", "/d/{n:\\d+}/t", digits},
                 {"/s/" + text, "/s/{x}", text},
                 {"/s/" + text + "/t", "/s/{x}/t", text},
                 {"/m/" + text + "-t", "/m/{x:[^-]+}-t", text},
             }) {
            LWR3CaptureDictionary captures;
            EXPECT_EQ(tree.match(path, &captures), pattern) << path;
            EXPECT_EQ(captures.begin() != captures.end() ? captures.begin()->second : "", value) << path;
        }
        // A byte next to the digits (":" after "9", "/" before "0"), a letter,
        // or a byte with a digit's low half ("y", 0xb5) ends the value there.
        for (const char stop : {':', '/', 'A', 'a', 'y', '\xb5'}) {
            std::string path = "/d/" + digits;
            path[3 + length / 2] = stop;
            EXPECT_NE(tree.match(path), "/d/{n:\\d+}") << path;
        }
    }
}
