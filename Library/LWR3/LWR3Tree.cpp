#include "LWR3/LWR3.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "LWR3/LWR3Malloc.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSString.h"

namespace {

constexpr int kDefaultNodeCapacity = 3;

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// A NUL-terminated copy of exactly `length` bytes (a path may hold NUL bytes).
char* copyBytes(const char* bytes, size_t length) {
    auto* copy = static_cast<char*>(LWR3Malloc(length + 1));
    if (length) std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    return copy;
}

constexpr uint32_t kExpressionOptions = PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_MULTILINE | PCRE2_ANCHORED;
// Edge flag: the edge's expression runs as JIT-compiled code.
constexpr uint8_t kEdgeJIT = 0x20;

void freeEdgeExpression(LWR3Edge* edge) {
    pcre2_code_free(edge->expression);
    edge->expression = nullptr;
    edge->flags &= static_cast<uint8_t>(~kEdgeJIT);
    edge->expressionScanner = LWR3OpcodeNone;
}

void freeCompiledState(LWR3Node* node) {
    for (uint8_t i = 0; i < node->edgeCount; ++i) freeEdgeExpression(node->edges[i]);
    pcre2_code_free(node->expression);
    LWR3Free(node->combinedPattern);
    LWR3Free(node->candidateEdges);
    node->expression = nullptr;
    node->combinedPattern = nullptr;
    node->candidateEdges = nullptr;
    node->compareType = LWR3CompareTypeLiteral;
    node->captureSlotCount = 0;
}

template <class Word>
bool wordEqual(const char* a, const char* b) {
    Word x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
}

// Equal bytes, compared a word at a time (edge patterns are short): the last
// word overlaps the one before it rather than ending in a byte loop.
bool bytesEqual(const char* a, const char* b, size_t length) {
    if (length >= 8) {
        for (size_t i = 0; i + 8 < length; i += 8)
            if (!wordEqual<uint64_t>(a + i, b + i)) return false;
        return wordEqual<uint64_t>(a + length - 8, b + length - 8);
    }
    if (length >= 4) return wordEqual<uint32_t>(a, b) && wordEqual<uint32_t>(a + length - 4, b + length - 4);
    if (length >= 2) return wordEqual<uint16_t>(a, b) && wordEqual<uint16_t>(a + length - 2, b + length - 2);
    return length == 0 || *a == *b;
}

// The last edge whose first byte is c, or -1.
int lastEdgeStartingWith(const LWR3Node* node, char c) {
    if (node->lastEdgeByFirstByte) return node->lastEdgeByFirstByte[static_cast<unsigned char>(c)] - 1;
    int i = node->edgeCount - 1;
    while (i >= 0 && node->edgeFirstBytes[i] != c) --i;
    return i;
}

unsigned char foldASCII(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c | 0x20) : c;
}

// Equal bytes ignoring ASCII case, as the expressions compare literal text.
bool bytesEqualIgnoringCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (foldASCII(static_cast<unsigned char>(a[i])) != foldASCII(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Bytes before the edge's placeholder (a backslash keeps the next byte literal).
size_t literalLead(const LWR3Edge* edge) {
    for (size_t i = 0; i < edge->patternLength; ++i) {
        if (edge->pattern[i] == '\\') return i;  // escaped text: let the expression judge
        if (edge->pattern[i] == '{') return i;
    }
    return edge->patternLength;
}

// Fills the facts matching reads instead of parsing the pattern again; called
// whenever an edge's pattern changes.
void describeEdge(LWR3Edge* edge) {
    edge->literalLead = static_cast<uint8_t>(literalLead(edge));
    edge->slugNameOffset = edge->slugNameLength = 0;
    LWR3Slug slug;
    if (LWR3SlugParse(&slug, edge->pattern, edge->patternLength, 0, nullptr) != 1) return;
    const char* nameEnd = slug.pattern ? slug.pattern - 1 : slug.end;
    edge->slugNameOffset = static_cast<uint8_t>(slug.begin - edge->pattern);
    edge->slugNameLength = static_cast<uint8_t>(nameEnd - slug.begin);
}

// The scanner that takes exactly what the edge's expression takes, when the
// edge is one placeholder alone and its pattern is one the scanners mirror
// (caseless, as the expressions run); else LWR3OpcodeNone. "\w+" is left to
// the expression: it also takes "_".
uint8_t exactScanner(const LWR3Edge* edge) {
    LWR3Slug slug;
    if (LWR3SlugParse(&slug, edge->pattern, edge->patternLength, 0, nullptr) != 1) return LWR3OpcodeNone;
    if (slug.begin != edge->pattern + 1 || slug.end != edge->pattern + edge->patternLength - 1) return LWR3OpcodeNone;
    if (!slug.patternLength) return LWR3OpcodeNoSlash;
    struct Row {
        std::string_view text;
        uint8_t opcode;
    };
    static constexpr Row rows[] = {
        {"[0-9a-z]+", LWR3OpcodeLettersDigits}, {"[a-z0-9]+", LWR3OpcodeLettersDigits},
        {"[a-z]+", LWR3OpcodeLetters},          {"\\d+", LWR3OpcodeDigits},
        {"[0-9]+", LWR3OpcodeDigits},           {"[^/]+", LWR3OpcodeNoSlash},
        {"[^-]+", LWR3OpcodeNoDash},
    };
    const std::string_view pattern(slug.pattern, slug.patternLength);
    for (const Row& row : rows)
        if (row.text == pattern) return row.opcode;
    return LWR3OpcodeNone;
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes the scanner `opcode` takes from the start of text.
size_t scan(uint8_t opcode, const char* text, size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    switch (opcode) {
        case LWR3OpcodeDigits:
            while (i < length && isDigit(p[i])) ++i;
            break;
        case LWR3OpcodeLettersDigits:
            while (i < length && (isDigit(p[i]) || isLetter(p[i]))) ++i;
            break;
        case LWR3OpcodeLetters:
            while (i < length && isLetter(p[i])) ++i;
            break;
        case LWR3OpcodeNoSlash: {
            const void* stop = std::memchr(p, '/', length);
            i = stop ? static_cast<size_t>(static_cast<const unsigned char*>(stop) - p) : length;
            break;
        }
        case LWR3OpcodeNoDash: {
            const void* stop = std::memchr(p, '-', length);
            i = stop ? static_cast<size_t>(static_cast<const unsigned char*>(stop) - p) : length;
            break;
        }
        default:
            break;
    }
    return i;
}

bool edgeHasSlug(const LWR3Edge* edge) {
    LWR3Slug slug;
    return LWR3SlugParse(&slug, edge->pattern, edge->patternLength, 0, nullptr) == 1;
}

// Kept out of the match loop: lookups that want no captures skip it whole.
[[gnu::noinline]] void storeCapture(const LWR3Edge* edge, const char* text, size_t length, LWR3StringList* list,
                                    LWR3CaptureDictionary* captures) {
    if (list) list->emplace_back(text, length);
    if (!captures) return;
    // The text goes straight into the map's node; a name taken before gets the later text.
    const auto [at, added] =
        captures->try_emplace(std::string(edge->pattern + edge->slugNameOffset, edge->slugNameLength), text, length);
    if (!added) at->second.assign(text, length);
}

void recordCapture(const LWR3Edge* edge, const char* text, size_t length, LWR3StringList* list,
                   LWR3CaptureDictionary* captures) {
    if ((edge->flags & LWR3EdgeHasSlug) && (list || captures)) storeCapture(edge, text, length, list, captures);
}

// ------------------------------------------------------------------ building

bool appendEdge(LWR3Node* node, LWR3Edge* edge, std::string* error) {
    if (node->edgeCount >= LWR3MaxEdges) {
        setError(error, NSStringFormat("Too many edges under one node (at most %zu).", LWR3MaxEdges));
        return false;
    }
    if (!node->edges || node->edgeCount == node->edgeCapacity) {
        size_t capacity = node->edges ? node->edgeCapacity * size_t{2}
                                      : (node->edgeCapacity ? node->edgeCapacity : kDefaultNodeCapacity);
        capacity = std::clamp<size_t>(capacity, kDefaultNodeCapacity, LWR3MaxEdges);
        node->edges = static_cast<LWR3Edge**>(LWR3Realloc(node->edges, capacity * sizeof(LWR3Edge*)));
        node->edgeFirstBytes = static_cast<char*>(LWR3Realloc(node->edgeFirstBytes, capacity));
        node->edgeCapacity = static_cast<uint8_t>(capacity);
    }
    node->edgeFirstBytes[node->edgeCount] = edge->pattern[0];
    node->edges[node->edgeCount++] = edge;
    if (node->lastEdgeByFirstByte) {
        node->lastEdgeByFirstByte[static_cast<unsigned char>(edge->pattern[0])] = node->edgeCount;
    } else if (node->edgeCount >= LWR3WideNodeEdges) {
        node->lastEdgeByFirstByte = static_cast<uint8_t*>(LWR3Calloc(256, 1));
        for (uint8_t i = 0; i < node->edgeCount; ++i)
            node->lastEdgeByFirstByte[static_cast<unsigned char>(node->edgeFirstBytes[i])] = static_cast<uint8_t>(i + 1);
    }
    return true;
}

bool appendRoute(LWR3Node* node, LWR3Route* route, void* data, std::string* error) {
    if (node->routeCount >= 255) {
        setError(error, "Too many route records on one node (at most 255).");
        return false;
    }
    if (!node->routes || node->routeCount == node->routeCapacity) {
        const size_t capacity = std::min<size_t>(node->routes ? node->routeCapacity * size_t{2} : 3, 255);
        node->routes = static_cast<LWR3Route**>(LWR3Realloc(node->routes, capacity * sizeof(LWR3Route*)));
        node->routeCapacity = static_cast<uint8_t>(capacity);
    }
    route->data = data;
    node->routes[node->routeCount++] = route;
    return true;
}

// The edge whose whole pattern is the text, else a new edge with a new child.
LWR3Edge* connect(LWR3Node* node, const char* text, size_t length, std::string* error) {
    for (uint8_t i = 0; i < node->edgeCount; ++i) {
        LWR3Edge* edge = node->edges[i];
        if (edge->patternLength == length && std::memcmp(edge->pattern, text, length) == 0) return edge;
    }
    if (length == 0 || length > LWR3MaxEdgePatternLength) {
        setError(error, NSStringFormat("Edge pattern of %zu bytes: '%.*s' (1 to %zu bytes allowed).", length,
                                       static_cast<int>(std::min<size_t>(length, 64)), text, LWR3MaxEdgePatternLength));
        return nullptr;
    }
    if (node->edgeCount >= LWR3MaxEdges) {
        setError(error, NSStringFormat("Too many edges under one node (at most %zu).", LWR3MaxEdges));
        return nullptr;
    }
    auto* edge = static_cast<LWR3Edge*>(LWR3Calloc(1, sizeof(LWR3Edge)));
    edge->pattern = copyBytes(text, length);
    edge->patternLength = static_cast<uint8_t>(length);
    edge->flags = edgeHasSlug(edge) ? LWR3EdgeHasSlug : 0;
    describeEdge(edge);
    edge->child = LWR3NodeCreate(kDefaultNodeCapacity);
    appendEdge(node, edge, error);  // room was checked above
    return edge;
}

// Splits the edge after `prefix` bytes: a new node takes over everything the
// child had, and the tail of the pattern leads from the child to it.
void branch(LWR3Edge* edge, size_t prefix) {
    LWR3Node* child = edge->child;
    LWR3Node* takeover = LWR3NodeCreate(0);
    std::swap(*takeover, *child);  // child is now empty; takeover holds edges, routes, endpoint, data, expression

    auto* tail = static_cast<LWR3Edge*>(LWR3Calloc(1, sizeof(LWR3Edge)));
    tail->pattern = copyBytes(edge->pattern + prefix, edge->patternLength - prefix);
    tail->patternLength = static_cast<uint8_t>(edge->patternLength - prefix);
    tail->child = takeover;
    tail->flags = edgeHasSlug(tail) ? LWR3EdgeHasSlug : 0;
    describeEdge(tail);
    appendEdge(child, tail, nullptr);  // an empty node always has room

    char* head = copyBytes(edge->pattern, prefix);
    freeEdgeExpression(edge);  // compiled for the whole pattern; the next compile makes it anew
    LWR3Free(edge->pattern);
    edge->pattern = head;
    edge->patternLength = static_cast<uint8_t>(prefix);
    // A split never cuts a placeholder, so the head keeps its scanner only
    // while it still holds the placeholder.
    edge->flags = edgeHasSlug(edge) ? static_cast<uint8_t>(edge->flags | LWR3EdgeHasSlug) : 0;
    describeEdge(edge);
}

// Makes node an endpoint of a registration without route record; a second
// registration of the same pattern is refused.
LWR3Node* markEndpoint(LWR3Node* node, LWR3Route* route, void* data, std::string* error) {
    if (route) {
        if (node->endpoint == 255 || !appendRoute(node, route, data, error)) {
            setError(error, "Too many registrations end at one node.");
            return nullptr;
        }
        node->endpoint++;
        node->data = data;
        return node;
    }
    if (node->endpoint != 0) {
        setError(error, "The pattern was inserted before.");
        return nullptr;
    }
    node->endpoint = 1;
    node->data = data;
    return node;
}

LWR3Node* insertPath(LWR3Node* node, const char* path, size_t length, LWR3Route* route, void* data,
                     std::string* error) {
    LWR3Edge* edge = nullptr;
    size_t prefix = 0;
    if (LWR3NodeFindCommonPrefix(node, path, length, &edge, &prefix, error) != 0) return nullptr;

    if (edge && prefix > 0) {
        const size_t rest = length - prefix;
        if (prefix == edge->patternLength) {
            if (rest > 0) return insertPath(edge->child, path + prefix, rest, route, data, error);
            if (route) {
                LWR3Node* child = edge->child;
                if (child->endpoint == 255 || !appendRoute(child, route, data, error)) {
                    setError(error, "Too many registrations end at one node.");
                    return nullptr;
                }
                child->endpoint++;
                return child;
            }
            return markEndpoint(edge->child, nullptr, data, error);
        }
        if (prefix > edge->patternLength) {
            std::fputs("unexpected route.", stderr);
            setError(error, "unexpected route.");
            return nullptr;
        }
        branch(edge, prefix);
        if (rest == 0) return markEndpoint(edge->child, route, data, error);
        return insertPath(edge->child, path + prefix, rest, route, data, error);
    }

    const int slugs = LWR3SlugCount(path, length, error);
    if (slugs < 0) return nullptr;

    if (slugs >= 2) {
        LWR3Slug first, second;
        LWR3SlugParse(&first, path, length, 0, nullptr);
        LWR3SlugParse(&second, path, length, static_cast<size_t>(first.end - path) + 1, nullptr);
        const size_t cut = static_cast<size_t>(second.begin - path) - 1;  // the second "{"
        LWR3Edge* head = connect(node, path, cut, error);
        if (!head) return nullptr;
        return insertPath(head->child, path + cut, length - cut, route, data, error);
    }

    if (slugs == 1) {
        LWR3Slug slug;
        LWR3SlugParse(&slug, path, length, 0, nullptr);
        const size_t open = static_cast<size_t>(slug.begin - path) - 1;
        const size_t close = static_cast<size_t>(slug.end - path);
        const uint8_t opcode =
            slug.patternLength ? LWR3PatternToOpcode(slug.pattern, slug.patternLength) : LWR3OpcodeNoSlash;
        LWR3Node* at = node;
        if (open > 0) {
            LWR3Edge* literal = connect(at, path, open, error);
            if (!literal) return nullptr;
            at = literal->child;
        }
        LWR3Edge* placeholder = connect(at, path + open, close - open + 1, error);
        if (!placeholder) return nullptr;
        placeholder->flags = static_cast<uint8_t>((placeholder->flags & ~LWR3EdgeOpcodeMask) | opcode);
        if (close + 1 < length)
            return insertPath(placeholder->child, path + close + 1, length - close - 1, route, data, error);
        return markEndpoint(placeholder->child, route, data, error);
    }

    LWR3Edge* whole = connect(node, path, length, error);
    if (!whole) return nullptr;
    return markEndpoint(whole->child, route, data, error);
}

// ----------------------------------------------------------------- compiling

// The match ranges of one edge expression: the whole match and its group.
// Each thread has its own, so a compiled tree stays read-only while matching.
pcre2_match_data* matchRanges() {
    struct Free {
        void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
    };
    thread_local const std::unique_ptr<pcre2_match_data, Free> ranges(pcre2_match_data_create(2, nullptr));
    return ranges.get();
}

int compilePatterns(LWR3Node* node, std::string* error);

int compileNode(LWR3Node* node, std::string* error) {
    try {
        return compilePatterns(node, error);
    } catch (const std::bad_alloc&) {
        freeCompiledState(node);
        setError(error, "Can not allocate memory");
        return -1;
    }
}

// The node's candidate lists (see LWR3Node::candidateEdges). An edge that
// starts with a placeholder (or escaped text) is a candidate for every byte,
// one that starts with literal text only for its first byte. Bytes no literal
// edge starts with share the list of those placeholder edges. A later split
// keeps every edge's first byte and its placeholder lead, so the lists stay
// true until the next compile.
void indexCandidates(LWR3Node* node) {
    std::vector<uint16_t> open, list;
    std::array<bool, 256> literalStart{};
    for (uint8_t k = 0; k < node->edgeCount; ++k) {
        if (!node->edges[k]->literalLead) open.push_back(k);
        else literalStart[foldASCII(static_cast<unsigned char>(node->edgeFirstBytes[k]))] = true;
    }
    std::array<uint16_t, 512> ranges{};
    list = open;
    for (size_t b = 0; b < 256; ++b) {
        ranges[b] = 0;
        ranges[256 + b] = static_cast<uint16_t>(open.size());
        if (!literalStart[b]) continue;
        ranges[b] = static_cast<uint16_t>(list.size());
        for (uint8_t k = 0; k < node->edgeCount; ++k) {
            const LWR3Edge* edge = node->edges[k];
            if (!edge->literalLead || foldASCII(static_cast<unsigned char>(node->edgeFirstBytes[k])) == b) list.push_back(k);
        }
        ranges[256 + b] = static_cast<uint16_t>(list.size());
    }
    auto* index = static_cast<uint16_t*>(LWR3Malloc((ranges.size() + list.size()) * sizeof(uint16_t)));
    std::memcpy(index, ranges.data(), ranges.size() * sizeof(uint16_t));
    std::memcpy(index + ranges.size(), list.data(), list.size() * sizeof(uint16_t));
    node->candidateEdges = index;
}

int compilePatterns(LWR3Node* node, std::string* error) {
    freeCompiledState(node);

    std::string combined;
    bool everyEdgeScans = true;
    for (uint8_t i = 0; i < node->edgeCount; ++i) {
        const LWR3Edge* edge = node->edges[i];
        if (i) combined.push_back('|');
        if (edge->flags & LWR3EdgeHasSlug) {
            combined += LWR3SlugCompile(edge->pattern, edge->patternLength);
        } else {
            combined += "^(";
            LWR3AppendEscaped(combined, edge->pattern, edge->patternLength);
            combined.push_back(')');
        }
        if ((edge->flags & LWR3EdgeOpcodeMask) == LWR3OpcodeNone) everyEdgeScans = false;
    }

    // Case-insensitive, "." takes line ends, "^" also after a line end; the
    // expression is only tried at the current position. The tree works on
    // bytes and so does the engine (a split may leave half a character at the
    // start of an edge), so classes and case folding are those of ASCII.
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* expression = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(combined.data()), combined.size(),
                                           kExpressionOptions, &code, &offset, nullptr);
    std::string failure;
    if (!expression) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        failure = NSStringFormat("%s at offset %zu of '%s'", reinterpret_cast<const char*>(message),
                                 static_cast<size_t>(offset), combined.c_str());
    } else {
        uint32_t groups = 0;
        pcre2_pattern_info(expression, PCRE2_INFO_CAPTURECOUNT, &groups);
        if (groups != node->edgeCount) {
            failure = NSStringFormat("placeholder patterns must not hold capturing groups: '%s'", combined.c_str());
            pcre2_code_free(expression);
            expression = nullptr;
        }
    }
    if (!expression) {
        NSLog("NSRegularExpression compile failed:%s", failure.c_str());
        setError(error, std::move(failure));
        return -1;
    }
    node->expression = expression;

    // Matching runs the alternatives one by one in edge order, which is what
    // the combined expression does: every alternative is anchored and nothing
    // follows the alternation, so the first alternative that matches is the
    // match. Literal alternatives are a caseless byte comparison; each
    // placeholder edge gets its alternative compiled on its own.
    for (uint8_t i = 0; i < node->edgeCount; ++i) {
        LWR3Edge* edge = node->edges[i];
        if (!(edge->flags & LWR3EdgeHasSlug)) continue;
        const std::string alternative = LWR3SlugCompile(edge->pattern, edge->patternLength);
        edge->expression = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(alternative.data()), alternative.size(),
                                         kExpressionOptions, &code, &offset, nullptr);
        if (!edge->expression) {
            freeCompiledState(node);
            setError(error, NSStringFormat("cannot compile '%s' on its own", alternative.c_str()));
            NSLog("NSRegularExpression compile failed:%s", error ? error->c_str() : alternative.c_str());
            return -1;
        }
        edge->expressionScanner = exactScanner(edge);
        if (edge->expressionScanner != LWR3OpcodeNone) continue;
        // The interpreter stands in where JIT is unavailable.
        if (pcre2_jit_compile(edge->expression, PCRE2_JIT_COMPLETE) == 0) edge->flags |= kEdgeJIT;
    }
    node->combinedPattern = copyBytes(combined.data(), combined.size());
    if (node->edgeCount >= LWR3WideNodeEdges) indexCandidates(node);
    node->compareType = everyEdgeScans ? LWR3CompareTypeOpcode : LWR3CompareTypeExpression;
    node->captureSlotCount = static_cast<uint16_t>(3 * node->edgeCount + 3);
    return 0;
}

// The node's expression at the start of path: the edge whose alternative
// matched first, the range of its group and the end of the whole match.
// nullptr when nothing matched or the deciding group took nothing.
const LWR3Edge* matchExpression(const LWR3Node* node, const char* path, uint16_t length, size_t* groupStart,
                                size_t* groupEnd, size_t* wholeEnd) {
    // Edges added after the last compile are not part of the expression.
    const size_t compiled = std::min<size_t>((node->captureSlotCount - 3) / 3, node->edgeCount);
    const unsigned char first = length ? foldASCII(static_cast<unsigned char>(path[0])) : 0;
    // Wide nodes try only the edges listed for the first byte (all compiled).
    const uint16_t* candidates = node->candidateEdges;
    const size_t begin = candidates ? candidates[first] : 0;
    const size_t end = candidates ? candidates[256 + first] : compiled;
    for (size_t c = begin; c < end; ++c) {
        const size_t k = candidates ? candidates[512 + c] : c;
        const LWR3Edge* edge = node->edges[k];
        // An edge that starts with literal text other than the path's first
        // byte cannot be the match; most edges of a wide node end here.
        if (edge->literalLead && foldASCII(static_cast<unsigned char>(node->edgeFirstBytes[k])) != first) continue;
        if (!(edge->flags & LWR3EdgeHasSlug)) {
            // Paths mostly come in the case they were registered in: the
            // word compare settles those, the caseless loop the rest.
            if (edge->patternLength <= length && (bytesEqual(edge->pattern, path, edge->patternLength) ||
                                                  bytesEqualIgnoringCase(edge->pattern, path, edge->patternLength))) {
                *groupStart = 0;
                *groupEnd = *wholeEnd = edge->patternLength;
                return edge;
            }
            continue;
        }
        if (!edge->expression) continue;  // split since the last compile
        if (edge->expressionScanner != LWR3OpcodeNone) {
            const size_t n = scan(edge->expressionScanner, path, length);
            if (n == 0) continue;
            *groupStart = 0;
            *groupEnd = *wholeEnd = n;
            return edge;
        }
        const size_t lead = edge->literalLead;
        if (lead > length || !bytesEqualIgnoringCase(edge->pattern, path, lead)) continue;
        pcre2_match_data* data = matchRanges();
        if (!data) return nullptr;
        const auto subject = reinterpret_cast<PCRE2_SPTR>(path);
        const int rc = (edge->flags & kEdgeJIT)
                           ? pcre2_jit_match(edge->expression, subject, length, 0, 0, data, nullptr)
                           : pcre2_match(edge->expression, subject, length, 0, 0, data, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) continue;
        if (rc < 0) return nullptr;
        const PCRE2_SIZE* ranges = pcre2_get_ovector_pointer(data);
        if (rc < 2 || ranges[2] == PCRE2_UNSET || ranges[3] <= ranges[2]) return nullptr;
        *groupStart = ranges[2];
        *groupEnd = ranges[3];
        *wholeEnd = ranges[1];
        return edge;
    }
    return nullptr;
}

}  // namespace

// --------------------------------------------------------------------- nodes

LWR3Node* LWR3NodeCreate(int capacity) {
    auto* node = static_cast<LWR3Node*>(LWR3Calloc(1, sizeof(LWR3Node)));
    capacity = std::clamp(capacity, 0, static_cast<int>(LWR3MaxEdges));
    if (capacity > 0) {
        node->edges = static_cast<LWR3Edge**>(LWR3Calloc(static_cast<size_t>(capacity), sizeof(LWR3Edge*)));
        node->edgeFirstBytes = static_cast<char*>(LWR3Calloc(static_cast<size_t>(capacity), 1));
    }
    node->edgeCapacity = static_cast<uint8_t>(capacity);
    return node;
}

void LWR3NodeFree(LWR3Node* node) {
    if (!node) return;
    freeCompiledState(node);
    for (uint8_t i = 0; i < node->edgeCount; ++i) {
        LWR3Edge* edge = node->edges[i];
        LWR3Free(edge->pattern);
        LWR3NodeFree(edge->child);
        LWR3Free(edge);
    }
    LWR3Free(node->edges);
    LWR3Free(node->edgeFirstBytes);
    LWR3Free(node->lastEdgeByFirstByte);
    LWR3Free(node->routes);
    LWR3Free(node);
}

std::string_view LWR3EdgeSlugName(const LWR3Edge* edge) {
    LWR3Slug slug;
    if (LWR3SlugParse(&slug, edge->pattern, edge->patternLength, 0, nullptr) != 1) return {};
    const char* nameEnd = slug.pattern ? slug.pattern - 1 : slug.end;
    return {slug.begin, static_cast<size_t>(nameEnd - slug.begin)};
}

int LWR3NodeFindCommonPrefix(const LWR3Node* node, const char* path, size_t length, LWR3Edge** edge, size_t* prefix,
                             std::string* error) {
    *edge = nullptr;
    *prefix = 0;
    LWR3Edge* candidate = nullptr;
    size_t shared = 0;
    for (uint8_t i = 0; i < node->edgeCount && !candidate; ++i) {
        LWR3Edge* e = node->edges[i];
        const size_t limit = std::min<size_t>(e->patternLength, length);
        size_t n = 0;
        while (n < limit && e->pattern[n] == path[n]) ++n;
        if (n > 0) {
            candidate = e;
            shared = n;
        }
    }
    if (!candidate) return 0;

    // A shared prefix never ends inside a placeholder.
    size_t offset = 0;
    while (shared < length) {
        LWR3Slug slug;
        const int found = LWR3SlugParse(&slug, path, length, offset, error);
        if (found < 0) return -1;
        if (found == 0) break;
        const size_t open = static_cast<size_t>(slug.begin - path) - 1;
        const size_t close = static_cast<size_t>(slug.end - path);
        if (shared <= open) break;
        if (shared <= close) {
            shared = open;
            break;
        }
        offset = close + 1;
    }
    *edge = shared ? candidate : nullptr;
    *prefix = shared;
    return 0;
}

// ---------------------------------------------------------------------- tree

LWR3Node* LWR3TreeInsertPath(LWR3Node* tree, const char* path, size_t length, LWR3Route* route, void* data,
                             std::string* error) {
    if (!tree) {
        setError(error, "No tree.");
        return nullptr;
    }
    if (!path || length == 0) {
        setError(error, "Empty path.");
        return nullptr;
    }
    if (length > LWR3MaxPathLength) {
        setError(error, NSStringFormat("Path of %zu bytes is longer than %zu bytes.", length, LWR3MaxPathLength));
        return nullptr;
    }
    // Unbalanced braces are refused before the tree changes.
    if (LWR3SlugCount(path, length, error) < 0) return nullptr;
    return insertPath(tree, path, length, route, data, error);
}

int LWR3TreeCompile(LWR3Node* tree, std::string* error) {
    if (!tree) return 0;
    bool hasSlugEdge = false;
    for (uint8_t i = 0; i < tree->edgeCount; ++i) {
        LWR3Edge* edge = tree->edges[i];
        edge->flags =
            static_cast<uint8_t>((edge->flags & ~LWR3EdgeHasSlug) | (edgeHasSlug(edge) ? LWR3EdgeHasSlug : 0));
        describeEdge(edge);
        hasSlugEdge = hasSlugEdge || (edge->flags & LWR3EdgeHasSlug);
    }
    if (hasSlugEdge) {
        if (compileNode(tree, error) != 0) return -1;
    } else {
        freeCompiledState(tree);
    }
    for (uint8_t i = 0; i < tree->edgeCount; ++i) {
        if (LWR3TreeCompile(tree->edges[i]->child, error) != 0) return -1;
    }
    return 0;
}

LWR3Node* LWR3TreeMatch(const LWR3Node* tree, const char* path, size_t length, LWR3StringList* captureList,
                        LWR3CaptureDictionary* captures) {
    if (!tree || !path || length == 0 || length > LWR3MaxPathLength) return nullptr;
    const LWR3Node* node = tree;
    auto remaining = static_cast<uint16_t>(length);

    for (;;) {
        const LWR3Edge* taken = nullptr;
        uint16_t consumed = 0;

        if (node->compareType == LWR3CompareTypeOpcode) {
            for (int i = node->edgeCount - 1; i >= 0; --i) {
                const LWR3Edge* edge = node->edges[i];
                const size_t n = scan(edge->flags & LWR3EdgeOpcodeMask, path, remaining);
                if (n > 0) {
                    taken = edge;
                    consumed = static_cast<uint16_t>(n);
                    recordCapture(edge, path, n, captureList, captures);
                    break;
                }
            }
        }

        if (!taken && node->expression) {
            size_t start = 0, end = 0, wholeEnd = 0;
            taken = matchExpression(node, path, remaining, &start, &end, &wholeEnd);
            if (!taken) return nullptr;
            if (wholeEnd == remaining && !taken->child->endpoint) return nullptr;
            recordCapture(taken, path + start, end - start, captureList, captures);
            consumed = static_cast<uint16_t>(wholeEnd);
        } else if (!taken) {
            // The last edge whose pattern starts with the path's first byte.
            const int i = lastEdgeStartingWith(node, path[0]);
            if (i < 0) return nullptr;
            taken = node->edges[i];
            if (taken->patternLength > remaining || !bytesEqual(taken->pattern, path, taken->patternLength)) {
                return nullptr;
            }
            consumed = taken->patternLength;
        }

        remaining = static_cast<uint16_t>(remaining - consumed);
        if (remaining == 0) return taken->child->endpoint ? taken->child : nullptr;
        path += consumed;
        node = taken->child;
    }
}

void LWR3TreeDump(const LWR3Node* tree, int depth, FILE* out) {
    if (!tree) return;
    const auto indent = [out](int level) {
        for (int i = 0; i < level; ++i) std::fputs("  ", out);
    };
    indent(depth);
    std::fputs("(o)", out);
    if (tree->combinedPattern) std::fprintf(out, " regexp:%s", tree->combinedPattern);
    std::fprintf(out, " endpoint:%d", tree->endpoint);
    if (tree->data) std::fprintf(out, " data:%p", tree->data);
    std::fputc('\n', out);
    for (uint8_t i = 0; i < tree->edgeCount; ++i) {
        const LWR3Edge* edge = tree->edges[i];
        indent(depth + 1);
        std::fprintf(out, "|-\"%s\"", edge->pattern);
        if (edge->flags & LWR3EdgeOpcodeMask) std::fprintf(out, " opcode:%d", edge->flags & LWR3EdgeOpcodeMask);
        if (edge->child) {
            std::fputc('\n', out);
            LWR3TreeDump(edge->child, depth + 1, out);
        }
        std::fputc('\n', out);
    }
}
