// An invocation that holds a method signature, an argument frame and a plain
// function pointer, and calls that function directly instead of sending a
// message.
//
// The frame has one slot per argument, each the argument's natural size
// rounded up to a multiple of 8; slot 0 holds the target (an NSObject*) and
// slot 1 the selector as a zero-terminated name (const char*, see
// LWSelectorName).
//
// The implementation is called as
//   R fn(NSObject* target, const char* selector, intptr_t arg2, ..., intptr_t argN)
// with at most eight arguments after target and selector, each the first 8
// bytes of its slot. Floating-point and structure arguments are not passed
// apart from integers. R is float or double for the return types f and d, and
// intptr_t for every other type of at most 8 bytes.
#pragma once

#include "Runtime/NSMethodSignature.h"
#include "Runtime/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LWArchiver;
class LWUnarchiver;

// A type-erased function pointer; cast to the real type before calling.
using LWIMP = void (*)();

// The process-wide zero-terminated name of sel, the value selector slots hold.
// The same text always answers the same pointer.
const char* LWSelectorName(const SEL& sel);

class LWInvocation : public NSObject {
    OBJC_CLASS(LWInvocation, NSObject)

public:
    // A zero-filled frame. Raises NSInvalidArgumentException for a nil signature.
    LWInvocation(std::shared_ptr<NSMethodSignature> signature, LWIMP originalIMP);
    // As above, then copies the frame's size in bytes from `arguments` (laid
    // out as this invocation's frame; nullptr leaves the frame zero).
    LWInvocation(std::shared_ptr<NSMethodSignature> signature, const void* arguments, LWIMP originalIMP);
    // Restores an archived invocation. It has no implementation, and its
    // string and object arguments are its own (argumentsRetained() is true).
    explicit LWInvocation(LWUnarchiver& coder);
    ~LWInvocation() override;

    static std::shared_ptr<LWInvocation> invocationWithMethodSignatureOriginalIMP(
        std::shared_ptr<NSMethodSignature> signature, LWIMP originalIMP);
    static std::shared_ptr<LWInvocation> invocationWithMethodSignatureArgumentsOriginalIMP(
        std::shared_ptr<NSMethodSignature> signature, const void* arguments, LWIMP originalIMP);

    const std::shared_ptr<NSMethodSignature>& methodSignature() const { return signature_; }

    NSObject* target() const;
    void setTarget(NSObject* target);
    // The selector's name; empty when none is set.
    SEL selector() const;
    void setSelector(const SEL& selector);

    // Copy one argument out of or into its slot. Arguments of 1, 2 or 4 bytes
    // are stored sign-extended to 64 bits. Raises NSInvalidArgumentException
    // for an index out of range and for a size of more than 8 bytes that is
    // not a multiple of 8.
    void getArgument(void* argumentLocation, size_t idx) const;
    void setArgument(const void* argumentLocation, size_t idx);

    // Copy the return value's natural size in bytes; nothing for void.
    void getReturnValue(void* retLoc) const;
    void setReturnValue(const void* retLoc);

    // Retains object arguments and gives string arguments private copies, once.
    void retainArguments();
    bool argumentsRetained() const { return retainArguments_; }

    // Calls the implementation with the frame's values and stores the result.
    // Raises before calling for a return type of more than 8 bytes, and when
    // there is no implementation to call. With more than eight arguments after
    // target and selector nothing is called and the result is zero.
    void invoke();
    void invokeWithTarget(NSObject* target);

    // The call step of invoke: argFrame holds argSize 8-byte values (target
    // and selector first, which are not read from it); answers the integer
    // result, or 0 without calling when argSize exceeds 10.
    static intptr_t LWInvokeMsgSendV(NSObject* target, const char* selector, LWIMP originalIMP, size_t argSize,
                                     const intptr_t* argFrame);

    void encodeWithCoder(LWArchiver& coder) const;

    std::string description() const override;

private:
    void buildFrame();
    uint8_t* slot(size_t idx);
    const uint8_t* slot(size_t idx) const;
    void checkIndex(size_t idx, const char* operation) const;
    std::vector<intptr_t> slotWords() const;

    std::shared_ptr<NSMethodSignature> signature_;
    size_t returnSize_ = 0;
    std::vector<uint8_t> returnValue_;
    size_t argumentFrameSize_ = 0;
    std::vector<size_t> argumentSizes_;
    std::vector<size_t> argumentOffsets_;
    std::vector<uint8_t> argumentFrame_;
    bool retainArguments_ = false;
    LWIMP originalIMP_ = nullptr;

    // What retainArguments keeps: the objects and the string copies.
    std::vector<id> retainedObjects_;
    std::vector<std::unique_ptr<char[]>> ownedStrings_;
};
