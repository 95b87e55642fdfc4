#include "LWR3/LWR3.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "LWR3/LWR3Bytes.h"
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

[[gnu::always_inline]] inline bool bytesEqual(const char* a, const char* b, size_t length) {
    return LWR3BytesEqual(a, b, length);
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

// Up to 8 bytes as a little-endian word, zeros after them.
[[gnu::always_inline]] inline uint64_t loadPartial(const char* bytes, size_t n) {
    uint64_t word = 0;
    if (n >= 8) {
        std::memcpy(&word, bytes, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        return word;
    }
    // Never past the path's end: a word that overlaps the bytes before, when
    // there are 4 or more, else byte by byte.
    if (n >= 4) {
        uint32_t low = 0, high = 0;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + n - 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        return low | (static_cast<uint64_t>(high) << (8 * (n - 4)));
    }
    for (size_t k = 0; k < n; ++k) word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
    return word;
}

// Flags (0x80) the bytes of word equal to c; the lowest flag is exact (a
// borrow only runs upwards), those above it may not be.
[[gnu::always_inline]] inline uint64_t bytesEqualTo(uint64_t word, char c) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHighs;
}

// The offset of the first byte c in text, or length: placeholder values are
// short, and a word at a time in line beats the library's call for them. A
// value under 8 bytes is one word of two overlapping loads (loadPartial).
[[gnu::always_inline]] inline size_t findByte(const char* text, size_t length, char c) {
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        if (const uint64_t found = bytesEqualTo(word, c)) return i + static_cast<size_t>(std::countr_zero(found)) / 8;
    }
    const size_t rest = length - i;
    if (rest >= 4) {
        // The zeros after the bytes may flag too when c is NUL: only a flag
        // within them counts.
        const uint64_t found = bytesEqualTo(loadPartial(text + i, rest), c);
        const size_t at = found ? static_cast<size_t>(std::countr_zero(found)) / 8 : 8;
        return i + std::min(at, rest);
    }
    for (; i < length; ++i)
        if (text[i] == c) return i;
    return length;
}

// A byte of word that is not an ASCII digit is nonzero in the answer, a digit
// is zero: its high half must be 3, and its low half must not carry into bit
// 4 when 6 is added (no carry leaves a byte: each low half takes at most 0x15).
[[gnu::always_inline]] inline uint64_t nonDigits(uint64_t word) {
    constexpr uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0ull;
    const uint64_t high = (word & kHighHalves) ^ 0x3030303030303030ull;
    const uint64_t carry = ((word & ~kHighHalves) + 0x0606060606060606ull) & kHighHalves;
    return high | carry;
}

// The digits at the start of text, a word at a time.
[[gnu::always_inline]] inline size_t scanDigits(const char* text, size_t length) {
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        if (const uint64_t other = nonDigits(word)) return i + static_cast<size_t>(std::countr_zero(other)) / 8;
    }
    // The zeros after the last bytes are no digits, so the answer is never past them.
    const uint64_t other = nonDigits(loadPartial(text + i, length - i));
    return i + static_cast<size_t>(std::countr_zero(other)) / 8;
}

// Bytes the scanner `opcode` takes from the start of text.
[[gnu::always_inline]] inline size_t scan(uint8_t opcode, const char* text, size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    switch (opcode) {
        case LWR3OpcodeDigits:
            i = scanDigits(text, length);
            break;
        case LWR3OpcodeLettersDigits:
            while (i < length && (isDigit(p[i]) || isLetter(p[i]))) ++i;
            break;
        case LWR3OpcodeLetters:
            while (i < length && isLetter(p[i])) ++i;
            break;
        case LWR3OpcodeNoSlash:
            i = findByte(text, length, '/');
            break;
        case LWR3OpcodeNoDash:
            i = findByte(text, length, '-');
            break;
        default:
            break;
    }
    return i;
}

bool edgeHasSlug(const LWR3Edge* edge) {
    LWR3Slug slug;
    return LWR3SlugParse(&slug, edge->pattern, edge->patternLength, 0, nullptr) == 1;
}

// Where a match puts its placeholder values: copied into a list and a
// dictionary, or kept as views into the path.
struct CopyingSink {
    LWR3StringList* list;
    LWR3CaptureDictionary* captures;
    bool wanted() const { return list || captures; }
    // Kept out of the match loop: lookups that want no captures skip it whole.
    [[gnu::noinline]] void take(std::string_view name, const char* text, size_t length) const {
        if (list) list->emplace_back(text, length);
        if (!captures) return;
        // The text goes straight into the map's node; a name taken before gets the later text.
        const auto [at, added] = captures->try_emplace(std::string(name), text, length);
        if (!added) at->second.assign(text, length);
    }
};

struct ViewSink {
    LWR3Captures* captures;
    bool wanted() const { return captures; }
    void take(std::string_view name, const char* text, size_t length) const { captures->add(name, {text, length}); }
};

template <class Sink>
void recordCapture(const LWR3Edge* edge, const char* text, size_t length, const Sink& sink) {
    if ((edge->flags & LWR3EdgeHasSlug) && sink.wanted())
        sink.take({edge->pattern + edge->slugNameOffset, edge->slugNameLength}, text, length);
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

// ------------------------------------------------------------------ matching

bool isLiteralNode(const LWR3Node* node) {
    return node->compareType == LWR3CompareTypeLiteral && !node->expression;
}

// One step of the edge walk: the edge the node takes at the start of path and
// the bytes it took (placeholder values go to sink), or nullptr.
template <class Sink>
[[gnu::always_inline]] inline const LWR3Edge* stepNode(const LWR3Node* node, const char* path, uint16_t remaining,
                                                       uint16_t* consumed, const Sink& sink) {
    if (node->compareType == LWR3CompareTypeOpcode) {
        for (int i = node->edgeCount - 1; i >= 0; --i) {
            const LWR3Edge* edge = node->edges[i];
            const size_t n = scan(edge->flags & LWR3EdgeOpcodeMask, path, remaining);
            if (n > 0) {
                recordCapture(edge, path, n, sink);
                *consumed = static_cast<uint16_t>(n);
                return edge;
            }
        }
    }
    if (node->expression) {
        size_t start = 0, end = 0, wholeEnd = 0;
        const LWR3Edge* taken = matchExpression(node, path, remaining, &start, &end, &wholeEnd);
        if (!taken) return nullptr;
        if (wholeEnd == remaining && !taken->child->endpoint) return nullptr;
        recordCapture(taken, path + start, end - start, sink);
        *consumed = static_cast<uint16_t>(wholeEnd);
        return taken;
    }
    if (node->compareType == LWR3CompareTypeOpcode) return nullptr;
    // The last edge whose pattern starts with the path's first byte.
    const int i = lastEdgeStartingWith(node, path[0]);
    if (i < 0) return nullptr;
    const LWR3Edge* taken = node->edges[i];
    if (taken->patternLength > remaining || !bytesEqual(taken->pattern, path, taken->patternLength)) return nullptr;
    *consumed = taken->patternLength;
    return taken;
}

// The edge walk from node to the end of the path.
template <class Sink>
[[gnu::always_inline]] inline const LWR3Node* walkEdges(const LWR3Node* node, const char* path, uint16_t remaining,
                                                        const Sink& sink) {
    for (;;) {
        uint16_t consumed = 0;
        const LWR3Edge* taken = stepNode(node, path, remaining, &consumed, sink);
        if (!taken) return nullptr;
        remaining = static_cast<uint16_t>(remaining - consumed);
        if (remaining == 0) return taken->child->endpoint ? taken->child : nullptr;
        path += consumed;
        node = taken->child;
    }
}

}  // namespace

// The segment index of a compiled tree. A segment is what is left of the path
// up to and including its next "/" after the first byte (or all of it when
// there is none). A state is a place in the tree (a node, or a byte within an
// edge) that a match reaches at the start of a segment:
//   table  every run of literal edges from here over one segment is an entry
//          keyed by (state, segment bytes), leading to the state after it; a
//          run that meets a node with placeholder edges within the segment
//          is an entry keyed by the bytes up to that node, whose lengths the
//          state lists (tried only when the whole segment finds nothing: the
//          two cannot both match, as literal edges leave no choice)
//   step   a node with placeholder edges: one step of the edge walk, then the
//          state of the child reached
// Every entry is what the edge walk would do over those bytes (the same edge
// for each byte, byte-exact), so both answer the same; no entry means no
// match. Routes made of literal edges alone also have their whole path as an
// entry, tried first.
// A table state whose segment leads to another table state also keys the two
// segments together (under kPairBit | state), leading where the second one
// leads: one probe and no stop at the state between. A pair is only an entry
// where both single probes would find theirs, so when the pair finds nothing
// the single probe decides, as it would have without pairs.
struct LWR3SegmentIndex {
    enum Mode : uint8_t { kTable, kStep };
    // What a step reads, and nothing it does not: 32 bytes on a boundary of
    // 32, so that a step, which reads most of them, waits for one cache line.
    struct alignas(32) State {
        const LWR3Node* node;  // the node, or the node the edge leads to
        // Scanning steps (below): the child their edge leads to.
        const LWR3Node* child;
        union {
            // Table states: the lengths of their entries that end at a
            // placeholder node within a segment
            // (prefixLengths[prefixAt, prefixAt + prefixCount)).
            uint32_t prefixAt;
            // Scanning steps: where their placeholder's name lies in `names`.
            uint32_t nameAt;
        };
        uint32_t childState;
        uint16_t prefixCount;
        Mode mode;
        // At the node, and the node is an endpoint: a path that ends here
        // matches (kept here so that the last step reads no node).
        bool endpoint;
        // Step nodes whose one edge scans (the usual "{id}"): what the step
        // needs, kept here so that it reads neither the node nor the edge.
        uint8_t scanner;  // LWR3Opcode...; LWR3OpcodeNone for the others
        bool childEndpoint;
        uint8_t nameLength;
        // Table states with two-segment entries.
        bool pairs;
    };
    static_assert(sizeof(State) == 32);
    // One slot of the open-addressed table; keys of up to 16 bytes are kept in
    // the slot itself, longer ones in `keys`.
    struct Entry {
        uint32_t hash;  // upper half of the key's hash
        uint32_t state;
        uint32_t target;  // 0 = free slot (the root is never a target)
        uint32_t keyLength;
        union {
            char bytes[16];
            uint64_t offset;
        } key;
        const char* keyBytes(const char* keys) const { return keyLength <= 16 ? key.bytes : keys + key.offset; }
    };
    State* states;  // within statesBlock, on its boundary of 32
    void* statesBlock;
    // The names of the scanning steps' placeholders, side by side.
    char* names;
    // For each state, the owner (LWR3Node::owner) of the endpoint a path that
    // ends there answers, or nullptr: what the owner's lookup reads last,
    // eight bytes a state, instead of the node.
    void* const* owners;
    Entry* entries;
    size_t slotMask;
    char* keys;
    uint16_t* prefixLengths;
    // Whole paths of the routes reached from the root over literal edges
    // alone, keyed under kWholePath: one probe answers them. A path whose
    // length (modulo 64) no such route has skips the probe.
    uint64_t wholePathLengths;
    static constexpr uint32_t kWholePath = UINT32_MAX;
    static constexpr uint32_t kPairBit = 0x80000000u;
};

namespace {

using SegmentIndex = LWR3SegmentIndex;

// Segment keys are hashed a word at a time from their first byte, the last
// word filled up with zeros, so that finding a segment's end and hashing it
// can be one pass (mixSegment).
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;

uint64_t mixWord(uint64_t h, uint64_t word) {
    h = (h ^ word) * kHashMultiplier;
    return h ^ (h >> 29);
}

uint64_t finishHash(uint64_t h, size_t length) {
    return (h ^ length) * kHashMultiplier;
}

uint64_t seedHash(uint32_t state) {
    return (state + 1) * kHashMultiplier;
}

// Mixes bytes into h a word at a time from their first byte, the last word
// filled up with zeros.
uint64_t mixBytes(uint64_t h, const char* bytes, size_t length) {
    for (size_t i = 0; i < length; i += 8) h = mixWord(h, loadPartial(bytes + i, std::min<size_t>(8, length - i)));
    return h;
}

[[gnu::always_inline]] inline uint64_t segmentHash(uint32_t state, const char* bytes, size_t length) {
    return finishHash(mixBytes(seedHash(state), bytes, length), length);
}

// A two-segment key is hashed as its first segment, then its second, each
// from its own first byte, under the seed of the state it starts from; the
// match gets both from one pass over the path (mixSegment).
uint64_t pairHash(uint32_t state, const char* bytes, size_t first, size_t length) {
    const uint64_t h = mixBytes(mixBytes(seedHash(state), bytes, first), bytes + first, length - first);
    return finishHash(h, length);
}

// Mixes the segment at the start of path (up to and including the first "/"
// after its first byte, else all of it) into h, unfinished, and answers its
// length.
[[gnu::always_inline]] inline uint16_t mixSegment(uint64_t& h, const char* path, uint16_t remaining) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    size_t i = 0;
    size_t n = std::min<size_t>(8, remaining);
    uint64_t word = loadPartial(path, n);
    // Bytes equal to "/" become zero; the first byte never ends the segment.
    uint64_t x = (word ^ (kOnes * '/')) | 1;
    for (;;) {
        // The lowest flagged byte is exact.
        const uint64_t zeros = (x - kOnes) & ~x & kHighs;
        if (zeros) {
            const size_t at = static_cast<size_t>(std::countr_zero(zeros)) / 8;  // within the word
            if (at < n) {
                // The bytes up to and including the "/": below the flag's bit
                // and that bit's byte (all eight when the flag is the top bit).
                word &= ((zeros & (~zeros + 1)) << 1) - 1;
                h = mixWord(h, word);
                return static_cast<uint16_t>(i + at + 1);
            }
        }
        h = mixWord(h, word);
        i += n;
        if (i == remaining) return remaining;
        n = std::min<size_t>(8, remaining - i);
        word = loadPartial(path + i, n);
        x = word ^ (kOnes * '/');
    }
}

// Inlined with mixSegment into the match loop: both run once per segment.
[[gnu::always_inline]] inline const SegmentIndex::Entry* findSegment(const SegmentIndex* index, uint32_t state,
                                                                     const char* bytes, size_t length, uint64_t hash) {
    for (size_t slot = hash & index->slotMask;; slot = (slot + 1) & index->slotMask) {
        const SegmentIndex::Entry& entry = index->entries[slot];
        if (!entry.target) return nullptr;
        if (entry.hash == (hash >> 32) && entry.state == state && entry.keyLength == length &&
            bytesEqual(entry.keyBytes(index->keys), bytes, length))
            return &entry;
    }
}

void freeSegmentIndex(LWR3Node* root) {
    if (SegmentIndex* index = root->segmentIndex) {
        LWR3Free(index->statesBlock);
        LWR3Free(index->names);
        LWR3Free(const_cast<void**>(index->owners));
        LWR3Free(index->entries);
        LWR3Free(index->keys);
        LWR3Free(index->prefixLengths);
        LWR3Free(index);
        root->segmentIndex = nullptr;
    }
}

template <class T>
T* accountedCopy(const std::vector<T>& items) {
    auto* copy = static_cast<T*>(LWR3Malloc(std::max<size_t>(1, items.size()) * sizeof(T)));
    if (!items.empty()) std::memcpy(static_cast<void*>(copy), items.data(), items.size() * sizeof(T));
    return copy;
}

class SegmentIndexBuilder {
public:
    explicit SegmentIndexBuilder(LWR3Node* root) { nodeState(root); }

    void build(LWR3Node* root) {
        while (!todo_.empty()) {
            const uint32_t state = todo_.back();
            todo_.pop_back();
            describe(state);
        }
        if (isLiteralNode(root)) {
            std::string path;
            addWholePaths(root, path);
        }
        addPairs();
        auto* index = static_cast<SegmentIndex*>(LWR3Calloc(1, sizeof(SegmentIndex)));
        index->statesBlock = LWR3Malloc(states_.size() * sizeof(SegmentIndex::State) + alignof(SegmentIndex::State));
        const auto at = reinterpret_cast<uintptr_t>(index->statesBlock);
        index->states = reinterpret_cast<SegmentIndex::State*>((at + alignof(SegmentIndex::State) - 1) &
                                                               ~uintptr_t{alignof(SegmentIndex::State) - 1});
        std::uninitialized_copy(states_.begin(), states_.end(), index->states);
        index->names = accountedCopy(names_);
        std::vector<void*> owners(states_.size());
        for (size_t k = 0; k < states_.size(); ++k)
            if (states_[k].endpoint) owners[k] = states_[k].node->owner;
        index->owners = accountedCopy(owners);
        // Filled up to three quarters: a probe runs a little longer than at
        // half, but the table takes half the cache lines, which a match that
        // shares the cache with other work feels more.
        size_t capacity = 8;
        while (capacity * 3 < entries_.size() * 4) capacity *= 2;
        index->entries = static_cast<SegmentIndex::Entry*>(LWR3Calloc(capacity, sizeof(SegmentIndex::Entry)));
        index->slotMask = capacity - 1;
        for (const Keyed& keyed : entries_) {
            const uint64_t hash =
                keyed.split ? pairHash(keyed.state & ~SegmentIndex::kPairBit, keyed.key.data(), keyed.split, keyed.key.size())
                            : segmentHash(keyed.state, keyed.key.data(), keyed.key.size());
            size_t slot = hash & index->slotMask;
            while (index->entries[slot].target) slot = (slot + 1) & index->slotMask;
            SegmentIndex::Entry& entry = index->entries[slot];
            entry.hash = static_cast<uint32_t>(hash >> 32);
            entry.state = keyed.state;
            entry.target = keyed.target;
            entry.keyLength = static_cast<uint32_t>(keyed.key.size());
            if (keyed.key.size() <= sizeof entry.key.bytes) {
                std::memcpy(entry.key.bytes, keyed.key.data(), keyed.key.size());
            } else {
                entry.key.offset = longKeys_.size();
                longKeys_.insert(longKeys_.end(), keyed.key.begin(), keyed.key.end());
            }
        }
        index->keys = accountedCopy(longKeys_);
        index->prefixLengths = accountedCopy(prefixLengths_);
        for (const Keyed& keyed : entries_)
            if (keyed.state == SegmentIndex::kWholePath)
                index->wholePathLengths |= uint64_t{1} << (keyed.key.size() % 64);
        root->segmentIndex = index;
    }

private:
    uint32_t nodeState(const LWR3Node* node) {
        if (auto found = nodes_.find(node); found != nodes_.end()) return found->second;
        const uint32_t id = addState(node, nullptr, 0, node->endpoint != 0);
        nodes_.emplace(node, id);
        // The tree being compiled is the compile's to change.
        const_cast<LWR3Node*>(node)->segmentState = id;
        todo_.push_back(id);
        return id;
    }

    // The state after `offset` bytes of the edge.
    uint32_t placeState(const LWR3Edge* edge, size_t offset) {
        if (offset == edge->patternLength) return nodeState(edge->child);
        const auto key = std::make_pair(edge, offset);
        if (auto found = places_.find(key); found != places_.end()) return found->second;
        const uint32_t id = addState(edge->child, edge, offset, false);
        places_.emplace(key, id);
        todo_.push_back(id);
        return id;
    }

    uint32_t addState(const LWR3Node* node, const LWR3Edge* edge, size_t offset, bool endpoint) {
        const auto id = static_cast<uint32_t>(states_.size());
        SegmentIndex::State state{};
        state.node = node;
        state.mode = SegmentIndex::kTable;
        state.endpoint = endpoint;
        state.scanner = LWR3OpcodeNone;
        states_.push_back(state);
        where_.push_back({edge, offset});
        return id;
    }

    void describe(uint32_t id) {
        const SegmentIndex::State state = states_[id];
        const Where where = where_[id];
        if (!where.edge && !isLiteralNode(state.node)) {
            states_[id].mode = SegmentIndex::kStep;
            for (uint8_t i = 0; i < state.node->edgeCount; ++i) nodeState(state.node->edges[i]->child);
            const LWR3Edge* only = state.node->edges[0];
            if (state.node->compareType == LWR3CompareTypeOpcode && state.node->edgeCount == 1 &&
                (only->flags & LWR3EdgeOpcodeMask) != LWR3OpcodeNone) {
                SegmentIndex::State& step = states_[id];
                step.scanner = only->flags & LWR3EdgeOpcodeMask;
                step.childEndpoint = only->child->endpoint != 0;
                step.child = only->child;
                step.childState = only->child->segmentState;
                step.nameLength = only->slugNameLength;
                step.nameAt = static_cast<uint32_t>(names_.size());
                names_.insert(names_.end(), only->pattern + only->slugNameOffset,
                              only->pattern + only->slugNameOffset + only->slugNameLength);
            }
            return;
        }
        pending_.clear();
        segment_.clear();
        if (where.edge) followEdge(where.edge, where.offset);
        else followNode(state.node);
        std::set<std::string_view> keys;
        const auto prefixAt = static_cast<uint32_t>(prefixLengths_.size());
        for (const Pending& p : pending_) {
            if (p.prefix) prefixLengths_.push_back(static_cast<uint16_t>(p.key.size()));
            // A placeholder node that is also the endpoint of its bytes is one
            // entry for both uses.
            if (keys.insert(p.key).second)
                entries_.push_back({id, p.edge ? placeState(p.edge, p.offset) : nodeState(p.node), p.key});
        }
        states_[id].prefixAt = prefixAt;
        states_[id].prefixCount = static_cast<uint16_t>(prefixLengths_.size() - prefixAt);
    }

    // For each entry (S, first) leading to a table state T, and each entry
    // (T, second): (S, first + second) leads where (T, second) does. The first
    // key must end in "/" (else no segment can follow it). A place is reached
    // by one entry at most, so there are no more pairs than entries.
    void addPairs() {
        std::map<uint32_t, std::vector<size_t>> byState;
        for (size_t k = 0; k < entries_.size(); ++k) byState[entries_[k].state].push_back(k);
        const size_t singles = entries_.size();
        for (size_t k = 0; k < singles; ++k) {
            const Keyed first = entries_[k];
            if (first.state == SegmentIndex::kWholePath || first.key.size() < 2 || first.key.back() != '/') continue;
            if (states_[first.target].mode != SegmentIndex::kTable) continue;
            const auto next = byState.find(first.target);
            if (next == byState.end()) continue;
            for (size_t j : next->second) {
                entries_.push_back({first.state | SegmentIndex::kPairBit, entries_[j].target,
                                    first.key + entries_[j].key, first.key.size()});
                states_[first.state].pairs = true;
            }
        }
    }

    // Every endpoint below node over the literal edges the walk takes, with
    // the whole path to it.
    void addWholePaths(const LWR3Node* node, std::string& path) {
        for (uint8_t i = 0; i < node->edgeCount; ++i) {
            const LWR3Edge* edge = node->edges[i];
            if (lastEdgeStartingWith(node, edge->pattern[0]) != i) continue;
            const LWR3Node* child = edge->child;
            const size_t mark = path.size();
            path.append(edge->pattern, edge->patternLength);
            if (child->endpoint) entries_.push_back({SegmentIndex::kWholePath, nodeState(child), path});
            if (isLiteralNode(child)) addWholePaths(child, path);
            path.resize(mark);
        }
    }

    // The literal edges the walk can take from node (the last one per first
    // byte), each followed to the end of the segment.
    void followNode(const LWR3Node* node) {
        for (uint8_t i = 0; i < node->edgeCount; ++i) {
            const LWR3Edge* edge = node->edges[i];
            if (lastEdgeStartingWith(node, edge->pattern[0]) == i) followEdge(edge, 0);
        }
    }

    void followEdge(const LWR3Edge* edge, size_t offset) {
        const size_t mark = segment_.size();
        for (size_t k = offset; k < edge->patternLength; ++k) {
            segment_.push_back(edge->pattern[k]);
            if (edge->pattern[k] == '/' && segment_.size() >= 2) {
                pending_.push_back({segment_, edge, k + 1, nullptr, false});
                segment_.resize(mark);
                return;
            }
        }
        const LWR3Node* child = edge->child;
        if (child->endpoint) pending_.push_back({segment_, nullptr, 0, child, false});
        if (child->edgeCount) {
            if (isLiteralNode(child)) followNode(child);
            else pending_.push_back({segment_, nullptr, 0, child, true});
        }
        segment_.resize(mark);
    }

    struct Pending {
        std::string key;
        const LWR3Edge* edge;  // the place after the key: inside this edge after `offset` bytes,
        size_t offset;
        const LWR3Node* node;  // or at this node
        bool prefix;           // the bytes end at a placeholder node within the segment
    };
    struct Keyed {
        uint32_t state;
        uint32_t target;
        std::string key;
        size_t split = 0;  // two-segment keys: the first one's length
    };
    // Where each state is, for the builder: inside this edge after `offset`
    // bytes, or (edge nullptr) at the state's node.
    struct Where {
        const LWR3Edge* edge;
        size_t offset;
    };
    std::vector<SegmentIndex::State> states_;
    std::vector<Where> where_;
    std::vector<Keyed> entries_;
    std::vector<char> longKeys_;
    std::vector<char> names_;
    std::vector<uint16_t> prefixLengths_;
    std::vector<uint32_t> todo_;
    std::map<const LWR3Node*, uint32_t> nodes_;
    std::map<std::pair<const LWR3Edge*, size_t>, uint32_t> places_;
    std::vector<Pending> pending_;
    std::string segment_;
};

// What a match answers: the endpoint node, or the owner kept with it.
struct NodeAnswer {
    using Type = const LWR3Node*;
    static Type atState(const SegmentIndex* index, uint32_t id) {
        const SegmentIndex::State& end = index->states[id];
        return end.endpoint ? end.node : nullptr;
    }
    static Type atNode(const LWR3Node* node) { return node->endpoint ? node : nullptr; }
};
struct OwnerAnswer {
    using Type = void*;
    static Type atState(const SegmentIndex* index, uint32_t id) { return index->owners[id]; }
    static Type atNode(const LWR3Node* node) { return node->endpoint ? node->owner : nullptr; }
};

template <class Answer, class Sink>
typename Answer::Type matchSegments(const SegmentIndex* index, const char* path, uint16_t remaining,
                                    const Sink& sink) {
    if (index->wholePathLengths >> (remaining % 64) & 1) {
        const auto* entry = findSegment(index, SegmentIndex::kWholePath, path, remaining,
                                        segmentHash(SegmentIndex::kWholePath, path, remaining));
        if (entry) return Answer::atState(index, entry->target);
    }
    uint32_t id = 0;  // the root
    for (;;) {
        const SegmentIndex::State& state = index->states[id];
        switch (state.mode) {
            case SegmentIndex::kTable: {
                uint64_t mixed = seedHash(id);
                uint16_t length = mixSegment(mixed, path, remaining);
                const SegmentIndex::Entry* entry = nullptr;
                if (state.pairs && length < remaining && path[length - 1] == '/') {
                    // This segment and the next together.
                    uint64_t both = mixed;
                    const auto pairLength = static_cast<uint16_t>(
                        length + mixSegment(both, path + length, static_cast<uint16_t>(remaining - length)));
                    entry = findSegment(index, id | SegmentIndex::kPairBit, path, pairLength,
                                        finishHash(both, pairLength));
                    if (entry) length = pairLength;
                }
                if (!entry) entry = findSegment(index, id, path, length, finishHash(mixed, length));
                if (!entry) {
                    // Bytes that lead to a placeholder node within the segment.
                    for (uint32_t k = 0; k < state.prefixCount && !entry; ++k) {
                        const uint16_t prefix = index->prefixLengths[state.prefixAt + k];
                        if (prefix < length) {
                            entry = findSegment(index, id, path, prefix, segmentHash(id, path, prefix));
                            if (entry) length = prefix;
                        }
                    }
                    if (!entry) return nullptr;
                }
                remaining = static_cast<uint16_t>(remaining - length);
                id = entry->target;
                if (remaining == 0) return Answer::atState(index, id);
                path += length;
                break;
            }
            case SegmentIndex::kStep: {
                if (state.scanner != LWR3OpcodeNone) {
                    // The child is what a path ending in this value answers,
                    // and its caller reads it next: fetched while the scan runs.
                    if constexpr (std::is_same_v<Answer, NodeAnswer>) __builtin_prefetch(state.child);
                    else __builtin_prefetch(&index->owners[state.childState]);
                    // What stepNode does first on such a node; when the scan takes
                    // nothing, stepNode below tries the expression.
                    const size_t n = scan(state.scanner, path, remaining);
                    if (n > 0) {
                        if (sink.wanted()) sink.take({index->names + state.nameAt, state.nameLength}, path, n);
                        remaining = static_cast<uint16_t>(remaining - n);
                        if (remaining == 0) {
                            if constexpr (std::is_same_v<Answer, NodeAnswer>)
                                return state.childEndpoint ? state.child : nullptr;
                            else return index->owners[state.childState];
                        }
                        path += n;
                        id = state.childState;
                        break;
                    }
                }
                uint16_t consumed = 0;
                const LWR3Edge* taken = stepNode(state.node, path, remaining, &consumed, sink);
                if (!taken) return nullptr;
                remaining = static_cast<uint16_t>(remaining - consumed);
                if (remaining == 0) return Answer::atNode(taken->child);
                path += consumed;
                id = taken->child->segmentState;
                break;
            }
        }
    }
}

}  // namespace

// The literal-path table of a small compiled tree (see LWR3.h): open
// addressing over the whole path's hash, filled to half at most.
struct LWR3LiteralPathTable {
    struct Slot {
        uint64_t hash;
        const char* key;       // into keys
        const LWR3Node* node;  // what the walk answers for the key; nullptr = free slot
        size_t length;
    };
    Slot* slots;
    size_t slotMask;
    char* keys;
    // Bit (length % 64) for each key's length: a path of a length no key has
    // skips the hash.
    uint64_t lengths;
};

namespace {

using LiteralPathTable = LWR3LiteralPathTable;

// The walk's answer for the path when the table holds it, else nullptr (and
// the walk decides).
[[gnu::always_inline]] inline const LWR3Node* findLiteralPath(const LiteralPathTable* table, const char* path,
                                                              size_t length) {
    if (!(table->lengths >> (length % 64) & 1)) return nullptr;
    const uint64_t hash = LWR3HashBytesInline(path, length);
    for (size_t slot = hash & table->slotMask;; slot = (slot + 1) & table->slotMask) {
        const LiteralPathTable::Slot& entry = table->slots[slot];
        if (!entry.node) return nullptr;
        if (entry.hash == hash && entry.length == length && bytesEqual(entry.key, path, length)) return entry.node;
    }
}

void freeLiteralPaths(LWR3Node* root) {
    if (LiteralPathTable* table = root->literalPaths) {
        LWR3Free(table->slots);
        LWR3Free(table->keys);
        LWR3Free(table);
        root->literalPaths = nullptr;
    }
}

// Counts the placeholder values a walk takes, and keeps none.
struct CountingSink {
    size_t* count;
    bool wanted() const { return true; }
    void take(std::string_view, const char*, size_t) const { ++*count; }
};

// Every route of literal edges alone, keyed by its whole path, with what the
// walk answers for that path: the walk itself decides each entry, so a hit
// is the walk's answer. Paths the walk answers with a placeholder value (an
// earlier placeholder edge takes the bytes) or with nothing stay out.
void buildLiteralPaths(LWR3Node* root) {
    struct Key {
        std::string path;
        const LWR3Node* node;
    };
    std::vector<Key> found;
    std::set<std::string> seen;
    std::string path;
    LWR3TreeForEachLiteralPath(
        root,
        [&](std::string_view whole, const LWR3Node*) {
            if (whole.size() > LWR3MaxPathLength || !seen.emplace(whole).second) return;
            size_t taken = 0;
            const LWR3Node* answer =
                walkEdges(root, whole.data(), static_cast<uint16_t>(whole.size()), CountingSink{&taken});
            if (answer && taken == 0) found.push_back({std::string(whole), answer});
        },
        path);
    if (found.empty()) return;
    size_t capacity = 8;
    while (capacity < found.size() * 2) capacity *= 2;
    size_t keyBytes = 0;
    for (const Key& key : found) keyBytes += key.path.size();
    auto* table = static_cast<LiteralPathTable*>(LWR3Calloc(1, sizeof(LiteralPathTable)));
    table->slots = static_cast<LiteralPathTable::Slot*>(LWR3Calloc(capacity, sizeof(LiteralPathTable::Slot)));
    table->slotMask = capacity - 1;
    table->keys = static_cast<char*>(LWR3Malloc(std::max<size_t>(1, keyBytes)));
    size_t at = 0;
    for (const Key& key : found) {
        std::memcpy(table->keys + at, key.path.data(), key.path.size());
        const uint64_t hash = LWR3HashBytes(key.path.data(), key.path.size());
        size_t slot = hash & table->slotMask;
        while (table->slots[slot].node) slot = (slot + 1) & table->slotMask;
        table->slots[slot] = {hash, table->keys + at, key.node, key.path.size()};
        table->lengths |= uint64_t{1} << (key.path.size() % 64);
        at += key.path.size();
    }
    root->literalPaths = table;
}

// The walk out of line: the probe before it, which answers most lookups of a
// small tree, then needs none of the registers and stack the walk saves.
template <class Sink>
[[gnu::noinline]] const LWR3Node* walkFromRoot(const LWR3Node* tree, const char* path, uint16_t remaining,
                                               const Sink& sink) {
    return walkEdges(tree, path, remaining, sink);
}

template <class Sink>
LWR3Node* matchTree(const LWR3Node* tree, const char* path, size_t length, const Sink& sink) {
    if (!tree || !path || length == 0 || length > LWR3MaxPathLength) return nullptr;
    const auto remaining = static_cast<uint16_t>(length);
    if (tree->segmentIndex)
        return const_cast<LWR3Node*>(matchSegments<NodeAnswer>(tree->segmentIndex, path, remaining, sink));
    if (tree->literalPaths)
        if (const LWR3Node* hit = findLiteralPath(tree->literalPaths, path, remaining)) return const_cast<LWR3Node*>(hit);
    return const_cast<LWR3Node*>(walkFromRoot(tree, path, remaining, sink));
}

// The literal-path table is left out here: the one caller, the URL matcher,
// answers the URLs of literal routes from its own table of whole URLs before
// it asks the tree, so the probe would miss nearly every time.
template <class Sink>
void* matchOwner(const LWR3Node* tree, const char* path, size_t length, const Sink& sink) {
    if (!tree || !path || length == 0 || length > LWR3MaxPathLength) return nullptr;
    const auto remaining = static_cast<uint16_t>(length);
    if (tree->segmentIndex) return matchSegments<OwnerAnswer>(tree->segmentIndex, path, remaining, sink);
    const LWR3Node* found = walkEdges(tree, path, remaining, sink);
    return found ? found->owner : nullptr;
}

size_t countEndpoints(const LWR3Node* node) {
    size_t count = node->endpoint ? 1 : 0;
    for (uint8_t i = 0; i < node->edgeCount; ++i) count += countEndpoints(node->edges[i]->child);
    return count;
}

int compileTree(LWR3Node* tree, std::string* error) {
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
        if (compileTree(tree->edges[i]->child, error) != 0) return -1;
    }
    return 0;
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
    freeSegmentIndex(node);
    freeLiteralPaths(node);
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
    // The index and the literal paths describe the tree as compiled.
    freeSegmentIndex(tree);
    freeLiteralPaths(tree);
    return insertPath(tree, path, length, route, data, error);
}

int LWR3TreeCompile(LWR3Node* tree, std::string* error) {
    if (!tree) return 0;
    freeSegmentIndex(tree);
    freeLiteralPaths(tree);
    if (compileTree(tree, error) != 0) return -1;
    // A small tree stays in the cache, where its edge walk takes about what
    // a hash probe does; the index pays from about a hundred routes on (the
    // app's 48 walk quicker without it, 1,000 twice as quick with it). Its
    // routes of literal edges alone are one probe all the same: a node with
    // a placeholder edge on their way (the app's "user/{uid}/address/"
    // beside its hosts) makes their walk run that node's expression.
    if (countEndpoints(tree) < LWR3SegmentIndexMinEndpoints) {
        try {
            buildLiteralPaths(tree);
        } catch (const std::bad_alloc&) {
            freeLiteralPaths(tree);  // the walk answers without it
        }
        return 0;
    }
    try {
        SegmentIndexBuilder(tree).build(tree);
    } catch (const std::bad_alloc&) {
        // Matching walks the edges without it.
        freeSegmentIndex(tree);
    }
    return 0;
}

LWR3Node* LWR3TreeMatch(const LWR3Node* tree, const char* path, size_t length, LWR3StringList* captureList,
                        LWR3CaptureDictionary* captures) {
    return matchTree(tree, path, length, CopyingSink{captureList, captures});
}

LWR3Node* LWR3TreeMatch(const LWR3Node* tree, std::string_view path, LWR3Captures* captures) {
    return matchTree(tree, path.data(), path.size(), ViewSink{captures});
}

void* LWR3TreeMatchOwner(const LWR3Node* tree, std::string_view path, LWR3Captures* captures) {
    return matchOwner(tree, path.data(), path.size(), ViewSink{captures});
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
