// Reading JSON that comes from outside the process: server answers, text a
// caller hands over, files on disk.
//
// The parser itself walks the text without recursion, but nearly everything
// done with the value afterwards does recurse once per level of nesting:
// copying it, comparing it, writing it out, mapping it into models. A few
// hundred kilobytes of "[[[[…" would therefore overflow the stack far away
// from the parse. The reader refuses such text while parsing, before any
// deep value exists, so that code holding a parsed value may walk it freely.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"

// How many arrays and objects may enclose one another. Real answers nest a
// handful of levels; 256 leaves ample room for them and keeps a recursive
// walk of the deepest accepted value well inside a worker thread's stack,
// sanitizers included.
inline constexpr size_t kKVJSONMaxDepth = 256;

// Parses the whole text as one JSON value. Answers a discarded value
// (is_discarded()) when the text is not JSON or when arrays and objects nest
// deeper than maxDepth; *tooDeep, when given, tells the second case apart.
// Brackets inside strings are text and do not count. Nothing but white space
// may follow the value: any other byte after it, a NUL byte included, makes
// the text not JSON.
nlohmann::json KVJSONParse(std::string_view text, size_t maxDepth = kKVJSONMaxDepth, bool* tooDeep = nullptr);
nlohmann::json KVJSONParse(const NSData& bytes, size_t maxDepth = kKVJSONMaxDepth, bool* tooDeep = nullptr);
