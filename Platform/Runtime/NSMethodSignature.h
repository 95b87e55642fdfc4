// Method signatures built from Objective-C type encodings ("v@:i",
// "q24@0:8*16", "{CGPoint=dd}@:").
//
// Sizes are the natural sizes of the encoded types on this machine (LP64):
// c C B 1; s S 2; i I f 4; l L 4 (the encoding's "long" is a 32-bit quantity;
// a 64-bit long encodes as q); q Q d and every pointer (@ # : * ^...) 8;
// v 0; arrays and structures and unions laid out with C alignment rules.
// Offset digits after each type and the qualifiers r n N o O R V are accepted.
#pragma once

#include "Runtime/Runtime.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class NSMethodSignature : public NSObject {
    OBJC_CLASS(NSMethodSignature, NSObject)

    struct Token {};

public:
    // nullptr when the text is not a complete, well-formed encoding.
    static std::shared_ptr<NSMethodSignature> signatureWithObjCTypes(const char* types);

    // The argument types, target and selector included.
    size_t numberOfArguments() const { return arguments_.size(); }
    // Type encoding of argument idx (qualifiers kept, offset digits removed).
    // Raises NSInvalidArgumentException for an index out of range.
    const char* getArgumentTypeAtIndex(size_t idx) const;
    const char* methodReturnType() const { return returnType_.type.c_str(); }
    // Natural size of the return type; 0 for void.
    size_t methodReturnLength() const { return returnType_.size; }
    // Bytes the arguments take when each is placed in a slot of its natural
    // size rounded up to a multiple of 8.
    size_t frameLength() const;
    // Natural size of argument idx (raises like getArgumentTypeAtIndex).
    size_t argumentSizeAtIndex(size_t idx) const;
    // The whole encoding the signature was made from, as given.
    const std::string& objCTypes() const { return types_; }

    // "<NSMethodSignature: 0x... types=v@:i>"
    std::string description() const override;

    struct TypeInfo {
        std::string type;
        size_t size = 0;
        size_t alignment = 1;
    };
    NSMethodSignature(Token, std::string types, TypeInfo returnType, std::vector<TypeInfo> arguments);

private:
    const TypeInfo& argument(size_t idx) const;

    std::string types_;
    TypeInfo returnType_;
    std::vector<TypeInfo> arguments_;
};

// Natural size and alignment of the single type that starts at typePtr;
// answers the position after it (offset digits skipped), or nullptr when the
// text there is not a well-formed type. sizep and alignp may be nullptr.
const char* NSGetSizeAndAlignment(const char* typePtr, size_t* sizep, size_t* alignp);
