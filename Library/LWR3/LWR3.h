// A prefix tree of URL path patterns (a radix tree whose edges carry byte
// strings) and the search that answers, for a concrete path, the pattern it
// belongs to and the values its placeholders took.
//
// Patterns may hold placeholders ("slugs"): {name} takes one or more bytes
// other than "/", {name:pattern} takes what the regular expression `pattern`
// matches (it must not contain capturing groups). Brace pairs nest inside a
// placeholder, so {id:\d{2}} is one placeholder; a backslash makes the next
// byte literal for the brace count.
//
// After the last insertion, LWR3TreeCompile turns every node with placeholder
// edges into one anchored expression, or, when every edge of the node is a
// simple placeholder, into byte scanners that do without the engine. Matching
// is byte-exact and case-sensitive on literal nodes; expressions are
// case-insensitive.
//
// Compiling also indexes the tree by path segment (see LWR3SegmentIndex in
// LWR3Tree.cpp): a match then takes a run of literal edges a whole segment
// (the bytes up to and including the next "/") at a time, with one hash probe,
// instead of comparing edge by edge, and where a segment's literal run goes on
// over the next one, both segments with one probe. The index belongs to the
// root the tree was compiled from; an insertion through that root drops it
// until the next compile, and matching falls back to the edge walk meanwhile.
// Trees of fewer than LWR3SegmentIndexMinEndpoints patterns are not indexed:
// the edge walk of a tree that small is as quick, except where the path is
// one of its routes of literal edges alone. Those trees keep a table of such
// whole paths instead, each with the walk's own answer for it (computed by
// the walk at compile time, kept only where the walk takes no placeholder
// value), tried before the walk; the same insertion drops it.
//
// Limits: a node holds at most 255 edges, an edge at most 255 bytes, and a
// path at most 65,535 bytes. Input beyond them is refused with an error text.
//
// The tree is plain records over the accounting allocator of LWR3Malloc.h.
// It has no locks: build, compile and match from one thread (matching does not
// change a compiled tree).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LWR3/LWR3Slug.h"

struct pcre2_real_code_8;

// Placeholder name -> captured text.
using LWR3CaptureDictionary = std::map<std::string, std::string>;
// Captured texts in the order they were taken.
using LWR3StringList = std::vector<std::string>;

// One placeholder value as views: the name into the tree's pattern, the value
// into the path that was matched.
struct LWR3Capture {
    std::string_view name;
    std::string_view value;
};

// The placeholder values of a match, in the order they were taken, without
// copying any text: valid while the tree is unchanged and the matched path
// alive. dictionary() makes the strings when a route's handler needs them.
class LWR3Captures {
public:
    void clear() { items_.clear(); }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const LWR3Capture& operator[](size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void add(std::string_view name, std::string_view value) { items_.push_back({name, value}); }
    // The value last taken under the name, or nullptr.
    const std::string_view* find(std::string_view name) const {
        for (auto it = items_.rbegin(); it != items_.rend(); ++it)
            if (it->name == name) return &it->value;
        return nullptr;
    }
    // Name -> value as strings; a name taken twice keeps its later value.
    LWR3CaptureDictionary dictionary() const {
        LWR3CaptureDictionary out;
        for (const LWR3Capture& c : items_) out.insert_or_assign(std::string(c.name), std::string(c.value));
        return out;
    }

private:
    std::vector<LWR3Capture> items_;
};

// How a compiled node is matched.
inline constexpr uint8_t LWR3CompareTypeLiteral = 0;     // not compiled, or no placeholder edge: bytes
inline constexpr uint8_t LWR3CompareTypeExpression = 1;  // the node's expression
inline constexpr uint8_t LWR3CompareTypeOpcode = 2;      // every edge scans; the expression is the fallback

// An edge's flags: its scanner (LWR3Opcode... of LWR3Slug.h) in the low four
// bits, and whether it holds a placeholder.
inline constexpr uint8_t LWR3EdgeOpcodeMask = 0x0f;
inline constexpr uint8_t LWR3EdgeHasSlug = 0x10;

inline constexpr size_t LWR3MaxEdges = 255;
inline constexpr size_t LWR3MaxEdgePatternLength = 255;
inline constexpr size_t LWR3MaxPathLength = 65535;
inline constexpr size_t LWR3SegmentIndexMinEndpoints = 100;

// An optional record an insertion can attach to its endpoint node; its data
// receives the inserted data. The tree does not own route records.
struct LWR3Route {
    void* data = nullptr;
};

struct LWR3Edge;
struct LWR3SegmentIndex;
struct LWR3LiteralPathTable;

struct LWR3Node {
    LWR3Edge** edges;     // child edges in insertion order (owned)
    uint8_t compareType;  // LWR3CompareType...
    uint8_t edgeCount;
    uint8_t endpoint;           // registrations ending here; 0 = not an endpoint
    uint16_t captureSlotCount;  // 3 x edge count + 3 once compiled
    uint8_t edgeCapacity;
    uint8_t routeCount;
    uint8_t routeCapacity;
    pcre2_real_code_8* expression;  // compiled combined pattern (owned)
    LWR3Route** routes;             // attached route records (array owned, records not)
    char* combinedPattern;          // the expression's source (owned)
    void* data;                     // what an insertion ending here stored (not owned)
    // What the caller that inserted the pattern ending here keeps with it
    // (not owned), beside data so that a caller reading both touches one
    // cache line. It moves with the endpoint when a later insertion splits
    // the edge above, as data does. Compiling copies it into the segment
    // index for LWR3TreeMatchOwner: set it before the compile.
    void* owner;
    char* edgeFirstBytes;           // first byte of each edge, for the literal scan (owned)
    // Nodes of LWR3WideNodeEdges edges or more: 1 + the last edge starting
    // with each byte, 0 for none, kept up to date by every insertion (owned).
    uint8_t* lastEdgeByFirstByte;
    // Compiled nodes of that width with an expression: for each byte (ASCII
    // case folded) the edges that can match a path starting with it, in edge
    // order: 256 begin offsets, 256 end offsets, then the edge numbers (owned).
    uint16_t* candidateEdges;
    // The segment index of a compiled root (owned; nullptr on every other node).
    LWR3SegmentIndex* segmentIndex;
    // The literal-path table of a compiled root too small for the segment
    // index (owned; nullptr on every other node).
    LWR3LiteralPathTable* literalPaths;
    // This node's state in its root's segment index (valid while it exists).
    uint32_t segmentState;
};

// Width from which a node indexes its edges by first byte; below it, a scan
// of the first bytes is as quick.
inline constexpr uint8_t LWR3WideNodeEdges = 4;

struct LWR3Edge {
    char* pattern;    // the edge's bytes, NUL-terminated (owned)
    LWR3Node* child;  // owned; every edge has one
    uint8_t patternLength;
    uint8_t flags;  // opcode | LWR3EdgeHasSlug
    // Kept with the pattern so that matching never parses it: the bytes
    // before the first placeholder, and where that placeholder's name lies.
    uint8_t literalLead;
    uint8_t slugNameOffset;
    uint8_t slugNameLength;
    // Compiled edges that are one placeholder whose scanner takes exactly what
    // its expression takes: that scanner, used in place of the expression.
    uint8_t expressionScanner;
    // This edge's alternative of its node's expression, compiled on its own so
    // that a match tries only the alternatives it needs (owned; placeholder
    // edges of compiled nodes only).
    pcre2_real_code_8* expression;
};

// A node with `capacity` edge slots (0: the array is made on first append).
LWR3Node* LWR3NodeCreate(int capacity);
// Frees the node and everything below it; leaves data and route records alone.
void LWR3NodeFree(LWR3Node* node);

struct LWR3NodeDeleter {
    void operator()(LWR3Node* node) const { LWR3NodeFree(node); }
};
using LWR3NodePtr = std::unique_ptr<LWR3Node, LWR3NodeDeleter>;

// Inserts a pattern of `length` bytes; answers its endpoint node, or nullptr
// with a reason in *error (when given): unbalanced braces, a pattern inserted
// before (without route record), an empty or over-long path, a tree limit.
LWR3Node* LWR3TreeInsertPath(LWR3Node* tree, const char* path, size_t length, LWR3Route* route, void* data,
                             std::string* error);

// Compiles every node of the tree and indexes it by segment: 0, or -1 with
// the reason in *error.
int LWR3TreeCompile(LWR3Node* tree, std::string* error);

// The endpoint node the path belongs to, or nullptr. Placeholder values go
// into captures (name -> text) and, in order, into captureList; either may be
// nullptr. Captures taken on the way down stay when the path fails deeper:
// the caller clears them.
LWR3Node* LWR3TreeMatch(const LWR3Node* tree, const char* path, size_t length, LWR3StringList* captureList,
                        LWR3CaptureDictionary* captures);
// The same match with the placeholder values as views into path (captures may
// be nullptr); what the first form does, without a string per value.
LWR3Node* LWR3TreeMatch(const LWR3Node* tree, std::string_view path, LWR3Captures* captures);
// The owner of the endpoint that form finds, or nullptr when it finds none or
// the endpoint has no owner. An indexed tree answers the owner noted by the
// last compile without reading the node: one memory read less at the end of
// a match.
void* LWR3TreeMatchOwner(const LWR3Node* tree, std::string_view path, LWR3Captures* captures);

// Calls visit(path, endpoint) for every endpoint reached from the tree through
// edges without placeholder, path being the bytes of those edges in order.
template <class Visit>
void LWR3TreeForEachLiteralPath(const LWR3Node* tree, Visit&& visit, std::string& path);

// Prints the tree, two spaces of indent per depth.
void LWR3TreeDump(const LWR3Node* tree, int depth, FILE* out = stdout);

// The building blocks, exposed for the tools that inspect patterns (the
// placeholder ones are in LWR3Slug.h).

// The name of the edge's first placeholder ("" when it has none).
std::string_view LWR3EdgeSlugName(const LWR3Edge* edge);
// The first edge (insertion order) sharing at least one leading byte with the
// path, and the shared length cut back so that it never ends inside a
// placeholder. Answers 0, or -1 with the parse error in *error.
int LWR3NodeFindCommonPrefix(const LWR3Node* node, const char* path, size_t length, LWR3Edge** edge, size_t* prefix,
                             std::string* error);

template <class Visit>
void LWR3TreeForEachLiteralPath(const LWR3Node* tree, Visit&& visit, std::string& path) {
    if (!tree) return;
    for (uint8_t i = 0; i < tree->edgeCount; ++i) {
        const LWR3Edge* edge = tree->edges[i];
        if (edge->flags & LWR3EdgeHasSlug) continue;
        const size_t before = path.size();
        path.append(edge->pattern, edge->patternLength);
        if (edge->child->endpoint) visit(std::string_view(path), static_cast<const LWR3Node*>(edge->child));
        LWR3TreeForEachLiteralPath(edge->child, visit, path);
        path.resize(before);
    }
}
