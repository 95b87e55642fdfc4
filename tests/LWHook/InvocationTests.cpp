/*
 * Tests a call kept as data: a type encoding is parsed into an NSMethodSignature, whose sizes lay
 * out the argument frame of an LWInvocation, which then calls a C function through an LWIMP and
 * keeps the result. The functions near the top stand in for methods and write what they received
 * into the shared record, which the InvocationTest fixture resets before each test. Arguments 0
 * and 1 are the target and the selector, so a method's own arguments start at index 2. Later tests
 * cover retaining arguments, archiving and restoring an invocation, and its description.
 */
#include "LWHook/LWArchiver.h"
#include "LWHook/LWUnarchiver.h"
#include "LWHook/LWInvocation.h"
#include "Runtime/NSMethodSignature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using W = intptr_t;

// For encodings that must parse. EXPECT_TRUE does not stop the test, so a null signature would
// still be returned; tests of malformed strings call signatureWithObjCTypes directly.
std::shared_ptr<NSMethodSignature> sig(const char* types) {
    auto signature = NSMethodSignature::signatureWithObjCTypes(types);
    EXPECT_TRUE(signature) << types;
    return signature;
}

// The function's real type is lost in this cast, so the encoding passed to sig has to agree with
// the function's parameters and result.
template <class F>
LWIMP imp(F* function) {
    return reinterpret_cast<LWIMP>(function);
}

// Passes only if action throws an NSException with this exact reason. Returning normally is
// recorded as a failure, and an exception of another type is left to GoogleTest to report.
void expectRaises(const std::function<void()>& action, const std::string& reason) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected: " << reason;
    } catch (const objc::NSException& e) {
        EXPECT_EQ(e.name(), objc::NSInvalidArgumentException);
        EXPECT_EQ(e.reason(), reason);
    }
}

// What the implementations below last saw.
struct CallRecord {
    int calls = 0;
    NSObject* target = nullptr;
    std::string selector;
    std::vector<W> arguments;
};
// Global because the implementations are plain functions and cannot capture a fixture.
CallRecord record;

void remember(NSObject* t, const char* s, std::vector<W> args) {
    ++record.calls;
    record.target = t;
    // Several tests invoke without setting a selector, and building a std::string from a null
    // pointer is undefined, so null is recorded as empty text.
    record.selector = s ? s : "";
    record.arguments = std::move(args);
}

W returnTwo(NSObject* t, const char* s) {
    remember(t, s, {});
    return 2;
}
W identity(NSObject* t, const char* s, W a) {
    remember(t, s, {a});
    return a;
}
// Each argument has its own weight, so swapping two different values changes the result as well as
// the recorded list.
W eight(NSObject* t, const char* s, W a, W b, W c, W d, W e, W f, W g, W h) {
    remember(t, s, {a, b, c, d, e, f, g, h});
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
// Takes one argument more than the invocation can pass. The tests expect it not to run; 99 or a
// recorded call would show that it did.
W nine(NSObject* t, const char* s, W, W, W, W, W, W, W, W, W) {
    remember(t, s, {});
    return 99;
}
void noResult(NSObject* t, const char* s, W a) { remember(t, s, {a}); }
// Returns a double, which common calling conventions hand back in a floating-point register, so
// the caller has to pick its call by return type.
double half(NSObject* t, const char* s, W a) {
    remember(t, s, {a});
    return static_cast<double>(a) / 2;
}
float third(NSObject* t, const char* s, W a) {
    remember(t, s, {a});
    return static_cast<float>(a) / 3;
}

class InvocationTest : public ::testing::Test {
protected:
    void SetUp() override { record = {}; }
    std::shared_ptr<NSObject> object = std::make_shared<NSObject>();
};

// ------------------------------------------------------------ signatures

TEST(MethodSignatureTest, ReadsTypesAndNaturalSizes) {
    // sizes holds the natural size of each argument, target and selector included, while
    // frameLength counts each one rounded up to a multiple of 8.
    struct Case {
        const char* types;
        size_t arguments;
        const char* returnType;
        size_t returnLength;
        std::vector<size_t> sizes;
        size_t frameLength;
    };
    // In the {R=...} row, [3i] takes 12 bytes and a 16-byte slot, and the union takes 8, the size
    // of its larger member: 8 + 8 + 16 + 8 = 40. In the row before it, {U=sc} is 2 + 1 bytes,
    // padded to 4 for the alignment of the short.
    const Case cases[] = {
        {"v@:i", 3, "v", 0, {8, 8, 4}, 24},
        {"q@:@*", 4, "q", 8, {8, 8, 8, 8}, 32},
        {"v24@0:8i16", 3, "v", 0, {8, 8, 4}, 24},  // offsets are skipped
        {"c@:cCsSiIlLqQfdB", 15, "c", 1, {8, 8, 1, 1, 2, 2, 4, 4, 4, 4, 8, 8, 4, 8, 1}, 120},
        {"{CGPoint=dd}@:{CGSize=ff}", 3, "{CGPoint=dd}", 16, {8, 8, 8}, 24},
        {"{S=ci}@:{T=cc}{U=sc}", 4, "{S=ci}", 8, {8, 8, 2, 4}, 32},
        {"{R={P=dd}{Q=dd}}@:[3i](V=cq)", 4, "{R={P=dd}{Q=dd}}", 32, {8, 8, 12, 8}, 40},
        {"Vv@:r*^{S=ii}@\"NSString\"@?#", 7, "Vv", 0, {8, 8, 8, 8, 8, 8, 8}, 56},
        {"{CGPoint=\"x\"d\"y\"d}@:", 2, "{CGPoint=\"x\"d\"y\"d}", 16, {8, 8}, 16},
    };
    for (const auto& c : cases) {
        auto s = NSMethodSignature::signatureWithObjCTypes(c.types);
        ASSERT_TRUE(s) << c.types;
        EXPECT_EQ(s->numberOfArguments(), c.arguments) << c.types;
        EXPECT_STREQ(s->methodReturnType(), c.returnType) << c.types;
        EXPECT_EQ(s->methodReturnLength(), c.returnLength) << c.types;
        // Stops here if a row is inconsistent, since the loop below indexes sizes by argument
        // number.
        ASSERT_EQ(c.sizes.size(), c.arguments) << c.types;
        for (size_t i = 0; i < c.arguments; ++i) EXPECT_EQ(s->argumentSizeAtIndex(i), c.sizes[i]) << c.types << " " << i;
        EXPECT_EQ(s->frameLength(), c.frameLength) << c.types;
    }
}

TEST(MethodSignatureTest, ArgumentTypesKeepQualifiersButNotOffsets) {
    auto s = sig("v32@0:8r*16{CGPoint=dd}24");
    EXPECT_STREQ(s->getArgumentTypeAtIndex(0), "@");
    EXPECT_STREQ(s->getArgumentTypeAtIndex(2), "r*");
    EXPECT_STREQ(s->getArgumentTypeAtIndex(3), "{CGPoint=dd}");
    // The string describes four arguments, so 3 is the last valid index.
    EXPECT_THROW(s->getArgumentTypeAtIndex(4), objc::NSException);
}

TEST(MethodSignatureTest, MalformedEncodingsGiveNil) {
    // These include unclosed structures, arrays and unions, an array without a count, an unclosed
    // quote, an unknown type letter and a bit-field. Each gives null rather than a partly filled
    // signature.
    for (const char* types : {"", "v@:{S=ii", "v@:[i]", "v@:[3i", "v@:Z", "v@:b4", "v@:\"x", "v@:(U=i"}) {
        EXPECT_EQ(NSMethodSignature::signatureWithObjCTypes(types), nullptr) << types;
    }
    EXPECT_EQ(NSMethodSignature::signatureWithObjCTypes(nullptr), nullptr);
    // A long chain of pointers is well formed, so its refusal shows a limit on nesting depth.
    const std::string deep = std::string(200, '^') + "i";
    EXPECT_EQ(NSMethodSignature::signatureWithObjCTypes(("v@:" + std::string(200, '{') + "S=i").c_str()), nullptr);
    EXPECT_EQ(NSMethodSignature::signatureWithObjCTypes(("v@:" + deep).c_str()), nullptr);
    // The element count does not fit in 64 bits; it must be refused rather than wrap round to a
    // small size.
    EXPECT_EQ(NSMethodSignature::signatureWithObjCTypes("v@:[99999999999999999999i]"), nullptr);
}

TEST(MethodSignatureTest, DescriptionNamesTheTypes) {
    auto s = sig("v@:i");
    // The address changes from run to run, so the text before it and the text after it are checked
    // separately.
    EXPECT_EQ(s->description().rfind("<NSMethodSignature: 0x", 0), 0u) << s->description();
    EXPECT_NE(s->description().find("types=v@:i>"), std::string::npos) << s->description();
}

// ------------------------------------------------------------ frame

TEST_F(InvocationTest, NilSignatureRaises) {
    expectRaises([] { LWInvocation(nullptr, nullptr); }, "nil signature in LWInvocation creation");
    expectRaises([] { LWInvocation::invocationWithMethodSignatureOriginalIMP(nullptr, nullptr); },
                 "nil signature in LWInvocation creation");
}

TEST_F(InvocationTest, FrameGivesEveryArgumentAnEightByteAlignedSlot) {
    // @ : c i {CGPoint=dd} q  ->  offsets 0 8 16 24 32 48, frame 56 bytes
    struct Frame {
        NSObject* target;
        const char* selector;
        int64_t c;
        int64_t i;
        double x, y;
        int64_t q;
    } frame{object.get(), LWSelectorName("move:"), -3, 70000, 1.5, -2.25, 1LL << 40};
    // The slots add up to 8 + 8 + 8 + 8 + 16 + 8 = 56. If the compiler padded the structure
    // differently, it would no longer match the frame that the invocation reads.
    static_assert(sizeof(Frame) == 56);
    auto inv = LWInvocation::invocationWithMethodSignatureArgumentsOriginalIMP(sig("v@:ci{CGPoint=dd}q"), &frame, nullptr);

    EXPECT_EQ(inv->target(), object.get());
    EXPECT_EQ(inv->selector(), "move:");
    // These variables have the natural sizes, not the slot size: getArgument has to narrow the
    // 8-byte slots of c and i to 1 and 4 bytes, or it would write past them.
    int8_t c = 0;
    int32_t i = 0;
    double point[2] = {};
    int64_t q = 0;
    inv->getArgument(&c, 2);
    inv->getArgument(&i, 3);
    inv->getArgument(point, 4);
    inv->getArgument(&q, 5);
    EXPECT_EQ(c, -3);
    EXPECT_EQ(i, 70000);
    EXPECT_EQ(point[0], 1.5);
    EXPECT_EQ(point[1], -2.25);
    EXPECT_EQ(q, 1LL << 40);
}

TEST_F(InvocationTest, SmallArgumentsAreSignExtendedIntoTheirSlot) {
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("q@:i"), imp(identity));
    const int32_t minusOne = -1;
    // Only four bytes are supplied, but identity reads the full slot. Filling the upper half with
    // zeros instead of the sign would make it see 4294967295 rather than -1.
    inv->setArgument(&minusOne, 2);
    int32_t back = 0;
    inv->getArgument(&back, 2);
    EXPECT_EQ(back, -1);

    // The implementation receives the whole 64-bit slot.
    inv->invoke();
    EXPECT_EQ(record.arguments, std::vector<W>{-1});
    int64_t result = 0;
    inv->getReturnValue(&result);
    EXPECT_EQ(static_cast<uint64_t>(result), ~uint64_t{0});

    auto chars = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("q@:cs"), nullptr);
    const int8_t c = -2;
    const int16_t s = -300;
    chars->setArgument(&c, 2);
    chars->setArgument(&s, 3);
    int16_t sBack = 0;
    chars->getArgument(&sBack, 3);
    EXPECT_EQ(sBack, -300);
}

TEST_F(InvocationTest, UnconvertibleSizesAndBadIndexesRaise) {
    // Three ints take 12 bytes in a 16-byte slot, a pair of sizes that has no conversion, so both
    // directions raise.
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("v@:{S=iii}"), nullptr);
    int32_t values[3] = {1, 2, 3};
    expectRaises([&] { inv->setArgument(values, 2); }, "Unable to convert naturalSize=12 to promotedSize=16");
    expectRaises([&] { inv->getArgument(values, 2); }, "Unable to convert naturalSize=12 to promotedSize=16");
    // The structure is argument 2, the last one, so 3 is out of range.
    EXPECT_THROW(inv->setArgument(values, 3), objc::NSException);
    EXPECT_THROW(inv->getArgument(values, 3), objc::NSException);
}

TEST_F(InvocationTest, OddSizedStructuresKeepTheirBytes) {
    // Three bytes in an 8-byte slot are accepted, unlike 12 in 16, and must come back in the same
    // order.
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("v@:{T=ccc}"), nullptr);
    const char in[3] = {'a', 'b', 'c'};
    char out[3] = {};
    inv->setArgument(in, 2);
    inv->getArgument(out, 2);
    EXPECT_EQ(std::string(out, 3), "abc");
}

// ------------------------------------------------------------ invoking

TEST_F(InvocationTest, InvokePassesTargetSelectorAndEightArguments) {
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("q@:qqqqqqqq"), imp(eight));
    inv->setSelector("sum:::::::");
    for (int64_t i = 0; i < 8; ++i) {
        const int64_t v = (i + 1) * 10;
        // The loop starts at 0, so adding 2 skips the target and selector slots.
        inv->setArgument(&v, static_cast<size_t>(i + 2));
    }
    inv->invokeWithTarget(object.get());
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.target, object.get());
    EXPECT_EQ(record.selector, "sum:::::::");
    EXPECT_EQ(record.arguments, (std::vector<W>{10, 20, 30, 40, 50, 60, 70, 80}));
    int64_t result = 0;
    inv->getReturnValue(&result);
    // Each term is value times weight, such as 30 * 3 = 90 for the third argument.
    EXPECT_EQ(result, 10 + 40 + 90 + 160 + 250 + 360 + 490 + 640);
}

TEST_F(InvocationTest, ResultIsKeptByReturnType) {
    struct Case {
        const char* types;
        W argument;
        int64_t expected;  // the kept bytes, sign-extended
    };
    // The function returns its whole 64-bit argument, so the upper bits show what is cut off:
    // 0x1FF kept as one byte is 0xFF, which is -1 when signed. The 8-byte structure keeps both of
    // its ints.
    const Case cases[] = {
        {"c@:q", 0x1FF, -1},           // one byte
        {"S@:q", 0x12345, 0x2345},     // two bytes
        {"i@:q", (W{1} << 32) | 5, 5}, // four bytes
        {"B@:q", 0x101, 1},            // other small type: low returnSize bytes
        {"{S=ii}@:q", (W{7} << 32) | 3, (int64_t{7} << 32) | 3},
    };
    for (const auto& c : cases) {
        auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig(c.types), imp(identity));
        inv->setArgument(&c.argument, 2);
        inv->invoke();
        int64_t kept = 0;
        inv->getReturnValue(&kept);
        const size_t size = inv->methodSignature()->methodReturnLength();
        // getReturnValue fills just the low size bytes of the zeroed kept, so the sign is extended
        // here. For size 1, bit 7 is tested and the bits from 8 upwards are set. The size < 8
        // check comes first because shifting by 64 is undefined.
        if (size < 8 && (kept >> (size * 8 - 1) & 1)) kept |= ~int64_t{0} << (size * 8);
        EXPECT_EQ(kept, c.expected) << c.types;
    }
}

TEST_F(InvocationTest, FloatingPointResultsComeBackAsSuch) {
    const int64_t seven = 7;
    auto d = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("d@:q"), imp(half));
    d->setArgument(&seven, 2);
    d->invoke();
    double dResult = 0;
    d->getReturnValue(&dResult);
    EXPECT_EQ(dResult, 3.5);

    auto f = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("f@:q"), imp(third));
    f->setArgument(&seven, 2);
    f->invoke();
    float fResult = 0;
    f->getReturnValue(&fResult);
    EXPECT_FLOAT_EQ(fResult, 7.0f / 3);
}

TEST_F(InvocationTest, TargetAndSelectorOnly) {
    // The encoding promises an object, but the returned 2 is compared as a number and is not a
    // usable pointer.
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("@@:"), imp(returnTwo));
    inv->setSelector("two");
    inv->invokeWithTarget(object.get());
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.selector, "two");
    W result = 0;
    inv->getReturnValue(&result);
    EXPECT_EQ(result, 2);
}

TEST_F(InvocationTest, MoreThanEightArgumentsCallsNothingAndZeroesTheResult) {
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("q@:qqqqqqqqq"), imp(nine));
    // A nonzero value is stored first, so reading 0 afterwards proves that invoke cleared the
    // buffer rather than left it untouched.
    const int64_t stale = 77;
    inv->setReturnValue(&stale);
    inv->invoke();
    EXPECT_EQ(record.calls, 0);
    int64_t result = -1;
    inv->getReturnValue(&result);
    EXPECT_EQ(result, 0);

    // The count covers target and selector too: 2 + 9 = 11 slots.
    const W frame[11] = {};
    EXPECT_EQ(LWInvocation::LWInvokeMsgSendV(nullptr, "x", imp(nine), 11, frame), 0);
    EXPECT_EQ(record.calls, 0);
}

TEST_F(InvocationTest, CallStepOnExplicitValues) {
    // Slots 0 and 1 are zero, yet the function sees object and "echo:", so target and selector
    // come from the separate parameters and the call's own arguments from slot 2 on.
    const W frame[3] = {0, 0, 42};
    EXPECT_EQ(LWInvocation::LWInvokeMsgSendV(object.get(), "echo:", imp(identity), 3, frame), 42);
    EXPECT_EQ(record.target, object.get());
    EXPECT_EQ(record.selector, "echo:");
}

TEST_F(InvocationTest, VoidMethodLeavesTheReturnBufferAlone) {
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("v@:q"), imp(noResult));
    const int64_t argument = 5;
    inv->setArgument(&argument, 2);
    inv->invoke();
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.arguments, std::vector<W>{5});
    unsigned char buffer[8];
    // The pattern makes a stray write visible: with a void return type getReturnValue must leave
    // all eight bytes as they are.
    std::memset(buffer, 0xAB, sizeof buffer);
    inv->getReturnValue(buffer);
    for (unsigned char b : buffer) EXPECT_EQ(b, 0xAB);
}

TEST_F(InvocationTest, LargeStructureReturnRaisesBeforeAnyCall) {
    // Four doubles make 32 bytes, too large for this way of returning. The zero call count shows
    // that the check comes before the function is entered.
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("{CGRect=dddd}@:"), imp(returnTwo));
    expectRaises([&] { inv->invoke(); },
                 "LWInvocation: current implementation of struct returning invocation is not supported by Clang.");
    EXPECT_EQ(record.calls, 0);
}

// ------------------------------------------------------------ retaining

TEST_F(InvocationTest, RetainedStringIsAPrivateCopyOfTheWholeText) {
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("v@:*q*"), nullptr);
    char text[] = "hello";
    char* pointer = text;
    char* none = nullptr;
    // setArgument copies from the address it is given, so for a string this is the address of the
    // pointer, not of the text.
    inv->setArgument(&pointer, 2);
    inv->setArgument(&none, 4);
    EXPECT_FALSE(inv->argumentsRetained());
    inv->retainArguments();
    EXPECT_TRUE(inv->argumentsRetained());

    char* copy = nullptr;
    inv->getArgument(&copy, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_EQ(std::memcmp(copy, "hello", 6), 0);  // terminator included
    text[0] = 'J';
    EXPECT_STREQ(copy, "hello");

    // Starts as a non-null value, so the null read back must have been written by getArgument.
    // Retaining must pass over a null string.
    char* stillNone = reinterpret_cast<char*>(1);
    inv->getArgument(&stillNone, 4);
    EXPECT_EQ(stillNone, nullptr);

    // A second call changes nothing.
    inv->retainArguments();
    char* again = nullptr;
    inv->getArgument(&again, 2);
    // The same pointer means that the text was not copied again, so pointers handed out earlier
    // stay valid.
    EXPECT_EQ(again, copy);
}

TEST_F(InvocationTest, RetainedObjectArgumentsOutliveTheCallersReference) {
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("v@:@"), nullptr);
    auto argument = std::make_shared<NSObject>();
    // Observes the object without owning it, so expired() tells whether the invocation holds a
    // reference.
    std::weak_ptr<NSObject> watch = argument;
    NSObject* raw = argument.get();
    inv->setTarget(object.get());
    inv->setArgument(&raw, 2);
    inv->retainArguments();
    argument.reset();
    EXPECT_FALSE(watch.expired());
    // Destroying the invocation releases what retainArguments took; the object must live until
    // then and no longer.
    inv.reset();
    EXPECT_TRUE(watch.expired());
}

// ------------------------------------------------------------ archiving

TEST_F(InvocationTest, ArchiveRestoresSignatureReturnValueAndArguments) {
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("q@:i*{P=dd}#"), imp(returnTwo));
    char text[] = "archived text";
    char* pointer = text;
    const int32_t number = -12;
    const double point[2] = {3.25, -8.5};
    objc::Class* cls = NSObject::class_();
    const int64_t result = 123456789012;
    inv->setSelector("store:text:point:class:");
    inv->setArgument(&number, 2);
    inv->setArgument(&pointer, 3);
    inv->setArgument(point, 4);
    inv->setArgument(&cls, 5);
    inv->setReturnValue(&result);

    LWArchiver archiver;
    inv->encodeWithCoder(archiver);
    std::shared_ptr<LWInvocation> restored;
    {
        LWUnarchiver unarchiver(archiver.archivedData());
        restored = std::make_shared<LWInvocation>(unarchiver);
        // Every archived byte has to be consumed, which shows that reading and writing agree on
        // the format.
        EXPECT_TRUE(unarchiver.isAtEnd());
    }  // the unarchiver is gone; the restored invocation owns its values

    EXPECT_STREQ(restored->methodSignature()->methodReturnType(), "q");
    EXPECT_EQ(restored->methodSignature()->numberOfArguments(), 6u);
    EXPECT_EQ(restored->target(), nullptr);
    EXPECT_EQ(restored->selector(), "store:text:point:class:");
    int32_t numberBack = 0;
    char* textBack = nullptr;
    double pointBack[2] = {};
    objc::Class* clsBack = nullptr;
    int64_t resultBack = 0;
    restored->getArgument(&numberBack, 2);
    restored->getArgument(&textBack, 3);
    restored->getArgument(pointBack, 4);
    restored->getArgument(&clsBack, 5);
    restored->getReturnValue(&resultBack);
    EXPECT_EQ(numberBack, -12);
    ASSERT_NE(textBack, nullptr);
    // The restored string lives in a buffer of its own. That is why argumentsRetained() is already
    // true below, without a call to retainArguments.
    EXPECT_NE(textBack, text);
    EXPECT_STREQ(textBack, "archived text");
    EXPECT_EQ(pointBack[0], 3.25);
    EXPECT_EQ(pointBack[1], -8.5);
    // The class comes back as the same class object, so comparing pointers is enough.
    EXPECT_EQ(clsBack, cls);
    EXPECT_EQ(resultBack, result);
    EXPECT_TRUE(restored->argumentsRetained());

    // The implementation is not archived.
    expectRaises([&] { restored->invoke(); }, "LWInvocation: no implementation to invoke");
    EXPECT_EQ(record.calls, 0);
}

TEST_F(InvocationTest, ArchiveRefusesWhatItCannotHold) {
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("v@:"), nullptr);
    inv->setTarget(object.get());
    LWArchiver archiver;
    // With a target set, encoding raises; the round trip above works with the target left null.
    EXPECT_THROW(inv->encodeWithCoder(archiver), objc::NSException);

    // A truncated archive and a read of another type both raise.
    auto good = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("v@:i"), nullptr);
    LWArchiver full;
    good->encodeWithCoder(full);
    std::vector<uint8_t> cut = full.archivedData();
    cut.resize(cut.size() - 2);
    LWUnarchiver truncated(cut);
    // Braces are needed: with parentheses this statement would declare a new variable named
    // truncated instead of constructing from the archive.
    EXPECT_THROW(LWInvocation{truncated}, objc::NSException);

    LWUnarchiver mismatched(full.archivedData());
    // Moves past the first item, so the next read meets a value that was not stored as "q" and
    // must raise rather than convert it.
    mismatched.decodeObject();
    int64_t value = 0;
    EXPECT_THROW(mismatched.decodeValueOfObjCType("q", &value, sizeof value), objc::NSException);
}

TEST_F(InvocationTest, DescriptionWrapsBothDescriptions) {
    auto inv = LWInvocation::invocationWithMethodSignatureOriginalIMP(sig("v@:i"), nullptr);
    const std::string text = inv->description();
    EXPECT_EQ(text.rfind("<<LWInvocation: 0x", 0), 0u) << text;
    EXPECT_NE(text.find("> with signature <NSMethodSignature: 0x"), std::string::npos) << text;
    // The expected ending is 12 characters long; the first > closes the signature's description
    // and the second the invocation's.
    EXPECT_EQ(text.substr(text.size() - 12), "types=v@:i>>");
}

}  // namespace
