/*
 * Stores a call as bytes and later makes it through a plain function pointer. The signature
 * decides everything about the layout: buildFrame turns it into sizes and offsets, and the
 * accessors, invoke and the archiving code all work from those. Arguments go into the frame
 * through setArgument, invoke reads them back as 8-byte words, and the result lands in a separate
 * buffer for getReturnValue. The frame holds bare pointers until retainArguments takes ownership
 * of what they point to, so before that the caller must keep objects and strings alive.
 */
#include "LWHook/LWInvocation.h"

#include "LWHook/LWArchiver.h"
#include "LWHook/LWUnarchiver.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace {

constexpr size_t kMaxArguments = 10;  // target, selector and eight more

[[noreturn]] void raiseInvalidArgument(const std::string& reason) {
    throw objc::NSException(objc::NSInvalidArgumentException, reason);
}

// Integer division rounds up to the next multiple of 8: 4 gives 11 / 8 * 8 = 8, and 12 gives 19 /
// 8 * 8 = 16. Zero stays zero, so an empty argument takes no room in the frame.
size_t promotedSize(size_t naturalSize) { return (naturalSize + 7) / 8 * 8; }

// The test for the terminator is needed because strchr also finds the '\0' that ends its search
// string; without it skipQualifiers would run past the end of the type.
bool isQualifier(char c) { return c != '\0' && std::strchr("rnNoORV", c) != nullptr; }

const char* skipQualifiers(const char* type) {
    while (isQualifier(*type)) ++type;
    return type;
}

// Casts imp to a function type with exactly argSize parameters and calls it. Target and selector
// come from t and s, so a[0] and a[1] are not read: argSize 4 passes t, s, a[2] and a[3]. Counts
// below 2 still pass both. A count above 10 calls nothing and gives a zero R. R has to match the
// function's real kind of result, because integers and floating-point values are generally
// returned in different registers.
template <class R>
R callWithSlots(LWIMP imp, NSObject* t, const char* s, size_t argSize, const intptr_t* a) {
    using W = intptr_t;
    switch (argSize) {
        case 0: case 1: case 2: return reinterpret_cast<R (*)(NSObject*, const char*)>(imp)(t, s);
        case 3: return reinterpret_cast<R (*)(NSObject*, const char*, W)>(imp)(t, s, a[2]);
        case 4: return reinterpret_cast<R (*)(NSObject*, const char*, W, W)>(imp)(t, s, a[2], a[3]);
        case 5: return reinterpret_cast<R (*)(NSObject*, const char*, W, W, W)>(imp)(t, s, a[2], a[3], a[4]);
        case 6:
            return reinterpret_cast<R (*)(NSObject*, const char*, W, W, W, W)>(imp)(t, s, a[2], a[3], a[4], a[5]);
        case 7:
            return reinterpret_cast<R (*)(NSObject*, const char*, W, W, W, W, W)>(imp)(t, s, a[2], a[3], a[4], a[5],
                                                                                       a[6]);
        case 8:
            return reinterpret_cast<R (*)(NSObject*, const char*, W, W, W, W, W, W)>(imp)(t, s, a[2], a[3], a[4],
                                                                                          a[5], a[6], a[7]);
        case 9:
            return reinterpret_cast<R (*)(NSObject*, const char*, W, W, W, W, W, W, W)>(imp)(
                t, s, a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
        case 10:
            return reinterpret_cast<R (*)(NSObject*, const char*, W, W, W, W, W, W, W, W)>(imp)(
                t, s, a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
        default:
            if constexpr (std::is_void_v<R>) return;
            else return R{};
    }
}

}  // namespace

// Interns the text, so a selector slot can hold a bare pointer that does not depend on the
// caller's SEL staying alive.
const char* LWSelectorName(const SEL& sel) {
    static std::mutex mutex;
    // Never destroyed: names handed out stay valid for the whole process.
    static auto* names = new std::unordered_set<std::string>;
    std::lock_guard lock(mutex);
    // insert gives back the existing element for a text seen before. The set is node-based, so
    // growing it does not move the strings, and pointers handed out earlier remain good.
    return names->insert(sel).first->c_str();
}

// --------------------------------------------------------------- creation

LWInvocation::LWInvocation(std::shared_ptr<NSMethodSignature> signature, LWIMP originalIMP)
    : signature_(std::move(signature)), originalIMP_(originalIMP) {
    // The constructor that takes arguments delegates here, so its copy also runs only after this
    // check and with the frame already sized.
    if (!signature_) raiseInvalidArgument("nil signature in LWInvocation creation");
    buildFrame();
}

LWInvocation::LWInvocation(std::shared_ptr<NSMethodSignature> signature, const void* arguments, LWIMP originalIMP)
    : LWInvocation(std::move(signature), originalIMP) {
    // The buffer must hold at least argumentFrameSize_ bytes, padding included. Pointers in it are
    // copied as they are, not what they point to.
    if (arguments && argumentFrameSize_ > 0) std::memcpy(argumentFrame_.data(), arguments, argumentFrameSize_);
}

LWInvocation::~LWInvocation() = default;

std::shared_ptr<LWInvocation> LWInvocation::invocationWithMethodSignatureOriginalIMP(
    std::shared_ptr<NSMethodSignature> signature, LWIMP originalIMP) {
    return std::make_shared<LWInvocation>(std::move(signature), originalIMP);
}

std::shared_ptr<LWInvocation> LWInvocation::invocationWithMethodSignatureArgumentsOriginalIMP(
    std::shared_ptr<NSMethodSignature> signature, const void* arguments, LWIMP originalIMP) {
    return std::make_shared<LWInvocation>(std::move(signature), arguments, originalIMP);
}

// Must run once signature_ is set and before any slot is touched. Each offset is the sum of the
// rounded sizes before it: arguments of 8, 8, 4 and 12 bytes get offsets 0, 8, 16 and 24, and the
// frame is 40 bytes long.
void LWInvocation::buildFrame() {
    size_t size = 0;
    NSGetSizeAndAlignment(signature_->methodReturnType(), &size, nullptr);
    returnSize_ = size;
    // At least 8 bytes are reserved, even for void, but the accessors copy only returnSize_ of
    // them.
    returnValue_.assign(std::max<size_t>(8, returnSize_), 0);

    const size_t count = signature_->numberOfArguments();
    argumentSizes_.assign(count, 0);
    argumentOffsets_.assign(count, 0);
    argumentFrameSize_ = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t argumentSize = 0;
        NSGetSizeAndAlignment(signature_->getArgumentTypeAtIndex(i), &argumentSize, nullptr);
        argumentOffsets_[i] = argumentFrameSize_;
        argumentSizes_[i] = argumentSize;
        argumentFrameSize_ += promotedSize(argumentSize);
    }
    argumentFrame_.assign(argumentFrameSize_, 0);
}

// -------------------------------------------------------------- arguments

void LWInvocation::checkIndex(size_t idx, const char* operation) const {
    if (idx >= argumentSizes_.size()) {
        raiseInvalidArgument(std::string("-[LWInvocation ") + operation + "]: index (" + std::to_string(idx) +
                             ") out of bounds [0, " + std::to_string(argumentSizes_.size()) + ")");
    }
}

// No bounds check here: callers either go through checkIndex or loop below argumentSizes_.size().
uint8_t* LWInvocation::slot(size_t idx) { return argumentFrame_.data() + argumentOffsets_[idx]; }
const uint8_t* LWInvocation::slot(size_t idx) const { return argumentFrame_.data() + argumentOffsets_[idx]; }

void LWInvocation::getArgument(void* argumentLocation, size_t idx) const {
    checkIndex(idx, "getArgument:atIndex:");
    const size_t natural = argumentSizes_[idx];
    const size_t promoted = promotedSize(natural);
    if (natural == promoted) {
        // Sizes that are multiples of 8 are copied whole. Size 0 also takes this branch, and
        // nothing is copied.
        if (natural) std::memcpy(argumentLocation, slot(idx), natural);
    } else if (promoted == 8) {
        // The slot holds a 64-bit value; its low bytes are the argument.
        std::memcpy(argumentLocation, slot(idx), natural);
    } else {
        // Reached for sizes such as 12, whose slot would be 16 bytes.
        raiseInvalidArgument("Unable to convert naturalSize=" + std::to_string(natural) +
                             " to promotedSize=" + std::to_string(promoted));
    }
}

void LWInvocation::setArgument(const void* argumentLocation, size_t idx) {
    checkIndex(idx, "setArgument:atIndex:");
    const size_t natural = argumentSizes_[idx];
    const size_t promoted = promotedSize(natural);
    if (natural == promoted) {
        if (natural) std::memcpy(slot(idx), argumentLocation, natural);
    } else if (promoted == 8) {
        // The callee receives the slot as a full 64-bit word, so small integers are widened by
        // value: an int16_t of -2 fills the slot as -2. An unsigned byte of 200 is widened as -56,
        // yet its low byte is still 200, which is what getArgument copies back.
        int64_t value = 0;
        switch (natural) {
            case 1: { int8_t v; std::memcpy(&v, argumentLocation, 1); value = v; break; }
            case 2: { int16_t v; std::memcpy(&v, argumentLocation, 2); value = v; break; }
            case 4: { int32_t v; std::memcpy(&v, argumentLocation, 4); value = v; break; }
            default:  // odd-sized structures: their bytes, the rest of the slot zero
                std::memcpy(&value, argumentLocation, natural);
        }
        // All 8 bytes are written, so nothing of an earlier, wider value remains in the slot.
        std::memcpy(slot(idx), &value, sizeof value);
    } else {
        raiseInvalidArgument("Unable to convert naturalSize=" + std::to_string(natural) +
                             " to promotedSize=" + std::to_string(promoted));
    }
}

NSObject* LWInvocation::target() const {
    NSObject* target = nullptr;
    getArgument(&target, 0);
    return target;
}

// Stores the bare pointer without retaining the object. With a signature that has no arguments,
// the index check raises.
void LWInvocation::setTarget(NSObject* target) { setArgument(&target, 0); }

SEL LWInvocation::selector() const {
    const char* name = nullptr;
    getArgument(&name, 1);
    // A zero-filled frame has a null name here, which must not be turned into a string.
    return name ? SEL(name) : SEL();
}

void LWInvocation::setSelector(const SEL& selector) {
    const char* name = LWSelectorName(selector);
    setArgument(&name, 1);
}

void LWInvocation::getReturnValue(void* retLoc) const {
    // The caller's buffer must have room for returnSize_ bytes.
    if (returnSize_) std::memcpy(retLoc, returnValue_.data(), returnSize_);
}

void LWInvocation::setReturnValue(const void* retLoc) {
    if (returnSize_) std::memcpy(returnValue_.data(), retLoc, returnSize_);
}

void LWInvocation::retainArguments() {
    // Call this after the arguments are set: a second call returns at once, so pointers stored
    // later are kept as given.
    if (retainArguments_) return;
    retainArguments_ = true;
    for (size_t i = 0; i < argumentSizes_.size(); ++i) {
        const char* type = skipQualifiers(signature_->getArgumentTypeAtIndex(i));
        if (*type == '@') {
            NSObject* object = nullptr;
            std::memcpy(&object, slot(i), sizeof object);
            // Objects not owned by a shared_ptr have their lifetime managed elsewhere.
            if (object) {
                if (id strong = object->weak_from_this().lock()) retainedObjects_.push_back(std::move(strong));
            }
        } else if (*type == '*') {
            const char* text = nullptr;
            std::memcpy(&text, slot(i), sizeof text);
            if (!text) continue;
            const size_t length = std::strlen(text) + 1;
            auto copy = std::make_unique<char[]>(length);
            std::memcpy(copy.get(), text, length);
            const char* copied = copy.get();
            // The slot now points to the private copy. Moving the unique_ptr into ownedStrings_
            // does not move the characters, so this address holds for the life of the invocation.
            std::memcpy(slot(i), &copied, sizeof copied);
            ownedStrings_.push_back(std::move(copy));
        }
    }
}

// --------------------------------------------------------------- invoking

std::vector<intptr_t> LWInvocation::slotWords() const {
    std::vector<intptr_t> words(argumentSizes_.size(), 0);
    for (size_t i = 0; i < words.size(); ++i) {
        // Only the first 8 bytes of a slot travel: a 16-byte structure gives its first half, and
        // an empty argument leaves its word at 0.
        std::memcpy(&words[i], slot(i), std::min<size_t>(8, promotedSize(argumentSizes_[i])));
    }
    return words;
}

intptr_t LWInvocation::LWInvokeMsgSendV(NSObject* target, const char* selector, LWIMP originalIMP, size_t argSize,
                                        const intptr_t* argFrame) {
    if (argSize > kMaxArguments) return 0;
    return callWithSlots<intptr_t>(originalIMP, target, selector, argSize, argFrame);
}

// Checks the return type and the implementation first, then flattens the frame into words, calls,
// and stores the result. The return type code chooses between the void, float, double and integer
// forms of the call.
void LWInvocation::invoke() {
    const char* returnType = signature_->methodReturnType();
    if (isQualifier(*returnType)) ++returnType;
    const char code = *returnType;
    static constexpr std::string_view kKeptTypes = "cCsSiIlLqQ@#*:fd";
    // Only a type outside the list that is also wider than 8 bytes is refused. An 8-byte structure
    // passes and is handled as an integer word; one of 16 bytes raises.
    if (code != 'v' && kKeptTypes.find(code) == std::string_view::npos && returnSize_ > 8) {
        throw objc::NSException(objc::NSInvalidArgumentException,
                                "LWInvocation: current implementation of struct returning invocation is not "
                                "supported by Clang.");
    }

    const size_t count = argumentSizes_.size();
    // A missing implementation is accepted for more than ten arguments, since nothing would be
    // called in that case.
    if (count <= kMaxArguments && !originalIMP_) raiseInvalidArgument("LWInvocation: no implementation to invoke");
    const std::vector<intptr_t> words = slotWords();
    // A signature with fewer than two arguments has no such slots, so the missing values are
    // passed as null.
    auto* target = count > 0 ? reinterpret_cast<NSObject*>(words[0]) : nullptr;
    auto* selector = count > 1 ? reinterpret_cast<const char*>(words[1]) : nullptr;

    switch (code) {
        case 'v':
            if (count <= kMaxArguments) callWithSlots<void>(originalIMP_, target, selector, count, words.data());
            return;
        case 'f': {
            // A float result has to be fetched through a function type that returns float; the
            // integer path below would not pick it up. The same holds for double.
            const float result = callWithSlots<float>(originalIMP_, target, selector, count, words.data());
            setReturnValue(&result);
            return;
        }
        case 'd': {
            const double result = callWithSlots<double>(originalIMP_, target, selector, count, words.data());
            setReturnValue(&result);
            return;
        }
        default:
            break;
    }

    const intptr_t result = LWInvokeMsgSendV(target, selector, originalIMP_, count, words.data());
    // Bits above the width of the return type carry no meaning, so the word is narrowed before
    // storing: 0x1FF under 'c' stores the single byte 0xFF.
    switch (code) {
        case 'c': case 'C': { const auto v = static_cast<int8_t>(result); setReturnValue(&v); break; }
        case 's': case 'S': { const auto v = static_cast<int16_t>(result); setReturnValue(&v); break; }
        case 'i': case 'I': { const auto v = static_cast<int32_t>(result); setReturnValue(&v); break; }
        case 'l': case 'L': case 'q': case 'Q': { const auto v = static_cast<int64_t>(result); setReturnValue(&v); break; }
        case '@': case '#': case '*': case ':': { const auto v = reinterpret_cast<void*>(result); setReturnValue(&v); break; }
        default: setReturnValue(&result);  // other types of at most 8 bytes: the low bytes
    }
}

void LWInvocation::invokeWithTarget(NSObject* target) {
    // The new target stays in slot 0 after the call.
    setTarget(target);
    invoke();
}

// -------------------------------------------------------------- archiving

void LWInvocation::encodeWithCoder(LWArchiver& coder) const {
    // The signature goes first because the reader needs it to size the frame. The return value, if
    // there is one, and then the arguments in index order follow; the decoding constructor reads
    // in this same order, so change both together. The function pointer is not written.
    coder.encodeObject(signature_.get());
    std::vector<uint8_t> buffer;
    if (signature_->methodReturnLength() != 0) {
        buffer.assign(std::max<size_t>(8, returnSize_), 0);
        getReturnValue(buffer.data());
        coder.encodeValueOfObjCType(signature_->methodReturnType(), buffer.data());
    }
    for (size_t i = 0; i < argumentSizes_.size(); ++i) {
        // The buffer is at least 8 bytes and zeroed for each argument, so no bytes of the previous
        // one carry over.
        buffer.assign(std::max<size_t>(8, argumentSizes_[i]), 0);
        getArgument(buffer.data(), i);
        coder.encodeValueOfObjCType(signature_->getArgumentTypeAtIndex(i), buffer.data());
    }
}

LWInvocation::LWInvocation(LWUnarchiver& coder)
    : signature_(std::dynamic_pointer_cast<NSMethodSignature>(coder.decodeObject())) {
    // An archived nil decodes to a null object, and an object of another class fails the cast;
    // both end here, before the frame is built.
    if (!signature_) raiseInvalidArgument("nil signature in LWInvocation creation");
    buildFrame();
    std::vector<uint8_t> buffer;
    if (signature_->methodReturnLength() != 0) {
        buffer.assign(std::max<size_t>(8, returnSize_), 0);
        coder.decodeValueOfObjCType(signature_->methodReturnType(), buffer.data(), buffer.size());
        setReturnValue(buffer.data());
    }
    for (size_t i = 0; i < argumentSizes_.size(); ++i) {
        buffer.assign(std::max<size_t>(8, argumentSizes_[i]), 0);
        coder.decodeValueOfObjCType(signature_->getArgumentTypeAtIndex(i), buffer.data(), buffer.size());
        // Going through setArgument widens small values again, so the restored slots have the same
        // form as freshly set ones.
        setArgument(buffer.data(), i);
    }
    // Decoded strings and objects belong to the coder; take copies of our own.
    retainArguments();
}

std::string LWInvocation::description() const {
    return "<" + NSObject::description() + " with signature " + signature_->description() + ">";
}
