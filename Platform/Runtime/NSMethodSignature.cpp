/*
 * Turns type encodings into sizes, alignments and positions with a recursive-descent parser.
 * parseType handles one type and calls itself for pointers and arrays, while parseAggregate lays
 * out structures and unions by calling back into it. Each parser answers the position after what
 * it consumed, or nullptr, and a nullptr at any depth fails the whole parse.
 * signatureWithObjCTypes walks the text type by type, taking the first as the return type and the
 * rest as arguments.
 */
#include "Runtime/NSMethodSignature.h"

#include <algorithm>
#include <cstring>

namespace {

// Each nested type costs stack frames, so depth is capped: 64 "^" before an "i" parse, a 65th
// makes the result nullptr.
constexpr int kMaxNesting = 64;
// Far below the range of a 64-bit size_t, so the sums and products checked against it cannot wrap
// before the check.
constexpr size_t kMaxTypeSize = size_t{1} << 40;

// strchr also matches the terminating zero, so '\0' is excluded first; otherwise parseType's
// qualifier loop would run past the end of the text.
bool isQualifier(char c) { return c != '\0' && std::strchr("rnNoORV", c) != nullptr; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Integer division drops the remainder: roundUp(13, 8) is 20 / 8 * 8 = 16. The multiple must not
// be 0, which is why alignments start at 1, even for void.
size_t roundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

const char* parseType(const char* p, size_t& size, size_t& align, int depth);

// A structure "{name=fields}" or union "(name=fields)"; p is at the opener.
const char* parseAggregate(const char* p, size_t& size, size_t& align, int depth) {
    const char close = *p == '{' ? '}' : ')';
    const bool isUnion = *p == '(';
    ++p;
    // The tag name runs to "=" or, for an opaque aggregate, to the closer.
    while (*p && *p != '=' && *p != close) ++p;
    // The text ended inside the tag name, as in "{A".
    if (!*p) return nullptr;
    size_t total = 0;
    size_t maxAlign = 1;
    if (*p == '=') {
        ++p;
        while (*p && *p != close) {
            if (*p == '"') {  // field name
                const char* end = std::strchr(p + 1, '"');
                if (!end) return nullptr;
                p = end + 1;
                continue;
            }
            size_t fieldSize = 0, fieldAlign = 1;
            p = parseType(p, fieldSize, fieldAlign, depth + 1);
            if (!p) return nullptr;
            maxAlign = std::max(maxAlign, fieldAlign);
            // Union members overlap, so the largest counts; a structure field starts at the next
            // multiple of its alignment. For "{A=ci}" the char ends at 1, the int starts at 4 and
            // the total is 8.
            total = isUnion ? std::max(total, fieldSize) : roundUp(total, fieldAlign) + fieldSize;
            if (total > kMaxTypeSize) return nullptr;
        }
        if (!*p) return nullptr;
    }
    // Tail padding keeps array elements aligned: "{A=ic}" totals 5 and becomes 8. An opaque "{A}"
    // arrives here with size 0 and alignment 1.
    size = roundUp(total, maxAlign);
    align = maxAlign;
    return p + 1;
}

const char* parseType(const char* p, size_t& size, size_t& align, int depth) {
    // A null typePtr passed to NSGetSizeAndAlignment is caught here as well.
    if (!p || depth > kMaxNesting) return nullptr;
    while (isQualifier(*p)) ++p;
    // Captures p by reference, so it answers the position after the code letter, past any
    // qualifiers already skipped.
    auto scalar = [&](size_t n, size_t a) {
        size = n;
        align = a;
        return p + 1;
    };
    switch (*p) {
        case 'c': case 'C': case 'B': return scalar(1, 1);
        case 's': case 'S': return scalar(2, 2);
        case 'i': case 'I': case 'l': case 'L': case 'f': return scalar(4, 4);
        case 'q': case 'Q': case 'd': return scalar(8, 8);
        case 'D': return scalar(16, 16);
        case 'v': return scalar(0, 1);
        case '*': case '#': case ':': return scalar(8, 8);
        case '@': {
            const char* next = scalar(8, 8);
            if (*next == '?') return next + 1;  // a block
            if (*next == '"') {                 // a class name
                const char* end = std::strchr(next + 1, '"');
                return end ? end + 1 : nullptr;
            }
            return next;
        }
        case '^': {
            const char* next = p + 1;
            if (*next == '?') next += 1;  // a function pointer
            else {
                // The pointee is parsed only to find where it ends; its size is discarded, so
                // "^{A}" works for an opaque structure.
                size_t innerSize = 0, innerAlign = 1;
                next = parseType(next, innerSize, innerAlign, depth + 1);
                if (!next) return nullptr;
            }
            size = 8;
            align = 8;
            return next;
        }
        case '[': {
            ++p;
            size_t count = 0;
            if (!isDigit(*p)) return nullptr;
            for (; isDigit(*p); ++p) {
                count = count * 10 + static_cast<size_t>(*p - '0');
                // Checked at each digit, so count is at most 2^40 before the next multiplication
                // by 10 and cannot wrap.
                if (count > kMaxTypeSize) return nullptr;
            }
            size_t elementSize = 0, elementAlign = 1;
            p = parseType(p, elementSize, elementAlign, depth + 1);
            if (!p || *p != ']') return nullptr;
            // Dividing the limit avoids overflow in the product below. The zero test protects the
            // division for elements such as void or opaque structures. "[4i]" passes and gives 16
            // bytes with alignment 4.
            if (elementSize != 0 && count > kMaxTypeSize / elementSize) return nullptr;
            size = count * elementSize;
            align = elementAlign;
            return p + 1;
        }
        case '{': case '(': return parseAggregate(p, size, align, depth);
        default: return nullptr;  // bit fields and unknown codes are not supported
    }
}

// Offset digits (possibly signed) that follow a type in a method encoding.
const char* skipOffset(const char* p) {
    if (*p == '+' || *p == '-') {
        // A sign without a digit after it is not an offset; it stays in the text, where the next
        // parseType rejects it.
        if (!isDigit(p[1])) return p;
        ++p;
    }
    while (isDigit(*p)) ++p;
    return p;
}

}  // namespace

const char* NSGetSizeAndAlignment(const char* typePtr, size_t* sizep, size_t* alignp) {
    size_t size = 0, align = 1;
    const char* end = parseType(typePtr, size, align, 0);
    if (!end) return nullptr;
    if (sizep) *sizep = size;
    if (alignp) *alignp = align;
    return skipOffset(end);
}

std::shared_ptr<NSMethodSignature> NSMethodSignature::signatureWithObjCTypes(const char* types) {
    // Empty text is refused here, so the loop below either returns nullptr or stores at least one
    // type, and parsed.front() is valid.
    if (!types || !*types) return nullptr;
    std::vector<TypeInfo> parsed;
    for (const char* p = types; *p;) {
        TypeInfo info;
        const char* end = parseType(p, info.size, info.alignment, 0);
        if (!end) return nullptr;
        // Copied from before the qualifiers up to the end of the type, which keeps "r" in "r*16"
        // but leaves out the offset 16.
        info.type.assign(p, end);
        parsed.push_back(std::move(info));
        p = skipOffset(end);
    }
    TypeInfo returnType = std::move(parsed.front());
    parsed.erase(parsed.begin());
    return std::make_shared<NSMethodSignature>(Token{}, types, std::move(returnType), std::move(parsed));
}

NSMethodSignature::NSMethodSignature(Token, std::string types, TypeInfo returnType, std::vector<TypeInfo> arguments)
    : types_(std::move(types)), returnType_(std::move(returnType)), arguments_(std::move(arguments)) {}

// Both index accessors go through this check. Index 0 is the first type after the return type, so
// in "v@:i" the "i" has index 2.
const NSMethodSignature::TypeInfo& NSMethodSignature::argument(size_t idx) const {
    if (idx >= arguments_.size()) {
        throw objc::NSException(objc::NSInvalidArgumentException,
                                "-[NSMethodSignature getArgumentTypeAtIndex:]: index (" + std::to_string(idx) +
                                    ") out of bounds [0, " + std::to_string(arguments_.size()) + ")");
    }
    return arguments_[idx];
}

const char* NSMethodSignature::getArgumentTypeAtIndex(size_t idx) const { return argument(idx).type.c_str(); }

size_t NSMethodSignature::argumentSizeAtIndex(size_t idx) const { return argument(idx).size; }

size_t NSMethodSignature::frameLength() const {
    size_t total = 0;
    // For "v@:i" the sizes 8, 8 and 4 take 8 + 8 + 8 = 24 bytes. The offsets written in the
    // encoding play no part.
    for (const TypeInfo& a : arguments_) total += roundUp(a.size, 8);
    return total;
}

std::string NSMethodSignature::description() const {
    std::string base = NSObject::description();
    // Reopens the base text by removing its closing bracket, so the types go inside it.
    if (!base.empty() && base.back() == '>') base.pop_back();
    return base + " types=" + types_ + ">";
}
