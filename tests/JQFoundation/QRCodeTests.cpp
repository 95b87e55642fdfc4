/*
 * Checks the drawing and reading of QR codes. Pictures made from a text are read back with
 * readQRCodeFromImage, or compared pixel by pixel with the module grid that libqrencode gives for
 * the same text. That comparison works only while encode() uses the same settings as the image
 * helper. Further tests cover refused input, module shapes, pictures without a code and a code
 * placed inside a larger picture.
 */
#include <gtest/gtest.h>

#include <qrencode.h>

#include <memory>
#include <string>

#include "ImageTestSupport.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQFoundation/UIImage+JQUtil.h"

namespace {

using jqtest::pixel;
using jqtest::pixelNear;

// libqrencode allocates the symbol, so its own function must free it. unique_ptr skips the deleter
// on null, which is what a failed encoding returns.
struct QRFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QRPtr = std::unique_ptr<QRcode, QRFree>;

// Version 0 lets the library take the smallest symbol that fits. Level H and 8-bit mode must match
// the image helper, or the grids compared below would differ. The final 1 keeps upper and lower
// case apart.
QRPtr encode(const std::string& text) { return QRPtr(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1)); }

std::string repeated(const std::string& piece, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += piece;
    return out;
}

TEST(QRImage, ReadsBackWhatItEncodes) {
    struct Case {
        std::string text;
        CGFloat side;
    };
    // Mixes plain ASCII, digits, CJK text and an emoji, so the bytes must survive as UTF-8. The
    // repeated piece has 18 bytes, and 40 of them make 720.
    const Case cases[] = {
        {"hello", 280},
        {"https://Example.com/Order?id=AbC123&x=1", 280},  // mixed case stays mixed
        {"0123456789012345", 280},
        {"取货码：8848 — 订单已完成", 280},
        {"日本語テキストと한국어", 280},
        {"😀 emoji", 280},
        {repeated("Order 1234 取货 ", 40), 1000},  // long: a high version needs a larger image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto image = UIImage_qrImageForString(c.text, c.side, UIColor_colorWithHexString("#333333", 1));
        ASSERT_TRUE(image);
        // At scale 1 a point is a pixel, so the side asked for is also the pixel size.
        EXPECT_EQ(image->scale(), 1);
        EXPECT_EQ(image->pixelWidth(), static_cast<int>(c.side));
        EXPECT_EQ(image->pixelHeight(), static_cast<int>(c.side));
        EXPECT_EQ(readQRCodeFromImage(image), c.text);
    }
}

TEST(QRImage, RefusesEmptyTooLongAndSizeless) {
    EXPECT_EQ(UIImage_qrImageForString("", 280, std::nullopt), nullptr);
    EXPECT_EQ(UIImage_qrImageForString("hello", 0, std::nullopt), nullptr);
    EXPECT_EQ(UIImage_qrImageForString("hello", 1e12, std::nullopt), nullptr);
    // Error correction H holds at most 1273 bytes.
    EXPECT_EQ(UIImage_qrImageForString(std::string(1300, 'x'), 2000, std::nullopt), nullptr);
    // 1200 bytes are under the limit at the same side of 2000, so the refusal above comes from the
    // length and not from the size.
    EXPECT_TRUE(UIImage_qrImageForString(std::string(1200, 'x'), 2000, std::nullopt));
}

TEST(QRImage, SymbolFillsTheImageWithoutQuietZone) {
    // Five bytes at level H fit version 1: 21 modules of 280/21 pixels.
    const QRPtr code = encode("hello");
    ASSERT_TRUE(code);
    // The loops below index the data with a fixed width of 21; any other width would pair pixels
    // with the wrong modules.
    ASSERT_EQ(code->width, 21);
    const auto image = UIImage_qrImageForString("hello", 280, std::nullopt);
    ASSERT_TRUE(image);
    const double module = 280.0 / 21;
    const auto at = [&](int column, int row) {
        // Samples the centre of a module, as its edges fall between pixels at 13.33 pixels each.
        // Column 20 reads pixel 273.
        return pixel(image, static_cast<size_t>((column + 0.5) * module), static_cast<size_t>((row + 0.5) * module));
    };
    constexpr KVRGBA kBlack{0, 0, 0, 255};
    constexpr KVRGBA kClear{0, 0, 0, 0};
    // The finder patterns start at the very edges.
    EXPECT_TRUE(pixelNear(pixel(image, 0, 0), kBlack));
    EXPECT_TRUE(pixelNear(pixel(image, 279, 0), kBlack));
    // The bottom right is left out: it is the one corner without a finder pattern.
    EXPECT_TRUE(pixelNear(pixel(image, 0, 279), kBlack));
    // Every module shows what the symbol holds: dark modules opaque, light
    // ones transparent.
    for (int row = 0; row < 21; ++row) {
        for (int column = 0; column < 21; ++column) {
            // The lowest bit of a module's byte says dark or light; the other bits tell what kind
            // of module it is and must be masked off.
            const bool dark = code->data[row * 21 + column] & 1;
            ASSERT_TRUE(pixelNear(at(column, row), dark ? kBlack : kClear)) << "module " << column << "," << row;
        }
    }
}

TEST(QRImage, ColourIsDrawnOpaque) {
    const auto image = UIImage_qrImageForString("hello", 210, UIColor::colorWithRed(0, 0.5, 1, 0.2));
    ASSERT_TRUE(image);
    // Modules are 210 / 21 = 10 pixels wide, so this is the middle of the dark corner module. The
    // alpha of 0.2 is dropped, and 0.5 * 255 = 127.5 becomes 128.
    EXPECT_TRUE(pixelNear(pixel(image, 5, 5), {0, 128, 255, 255}));
}

// Draws the code of "hello" with 20-pixel modules.
std::shared_ptr<UIImage> drawn(const QRcode* code, int pointType, int positionType) {
    // 21 modules of 20 pixels make 420; the pixel positions in the shape test rely on both
    // numbers.
    const CGContextRef context = CGBitmapContextCreate(420, 420);
    UIImage_drawQRCode(code, context, 420, pointType, positionType, std::nullopt);
    return UIImage::imageWithCGImage(CGBitmapContextCreateImage(context));
}

TEST(QRDrawing, PointAndPositionTypesPickModuleShapes) {
    const QRPtr code = encode("hello");
    ASSERT_TRUE(code);
    // A dark data module outside the finder corners.
    int dataRow = -1, dataColumn = -1;
    // Rows and columns 9 to 12 lie clear of the three finder corners. The break leaves only the
    // inner loop, so the outer condition ends the search after the first hit.
    for (int row = 9; row < 13 && dataRow < 0; ++row) {
        for (int column = 9; column < 13; ++column) {
            if (code->data[row * 21 + column] & 1) {
                dataRow = row;
                dataColumn = column;
                break;
            }
        }
    }
    // Without a hit the indexes stay at -1 and would turn into huge pixel positions.
    ASSERT_GE(dataRow, 0);
    // Corner and centre pixel of a module: squares fill the corner, circles
    // leave it empty.
    const auto cornerAlpha = [](const std::shared_ptr<UIImage>& image, int column, int row) {
        // A circle 20 pixels wide has a radius of 10, and this pixel's centre is about 12 from the
        // middle, so only a square reaches it.
        return pixel(image, static_cast<size_t>(column * 20 + 1), static_cast<size_t>(row * 20 + 1)).a;
    };
    const auto centreAlpha = [](const std::shared_ptr<UIImage>& image, int column, int row) {
        return pixel(image, static_cast<size_t>(column * 20 + 10), static_cast<size_t>(row * 20 + 10)).a;
    };
    struct Case {
        int pointType, positionType;
        bool finderSquare, dataSquare;
    };
    // Position type 0 lets the finder follow the point type, while 1 keeps it square even when the
    // data modules are round.
    for (const Case& c : {Case{0, 0, true, true}, Case{0, 1, true, true}, Case{1, 0, false, false},
                          Case{1, 1, true, false}}) {
        SCOPED_TRACE(testing::Message() << "point " << c.pointType << " position " << c.positionType);
        const auto image = drawn(code.get(), c.pointType, c.positionType);
        EXPECT_EQ(centreAlpha(image, 0, 0), 255);
        EXPECT_EQ(centreAlpha(image, dataColumn, dataRow), 255);
        EXPECT_EQ(cornerAlpha(image, 0, 0), c.finderSquare ? 255 : 0);
        EXPECT_EQ(cornerAlpha(image, dataColumn, dataRow), c.dataSquare ? 255 : 0);
    }
    // Other types draw nothing.
    for (auto [point, position] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{1, -1}}) {
        const auto image = drawn(code.get(), point, position);
        // This spot was opaque in all four valid combinations, so an alpha of 0 shows that the
        // finder was not drawn.
        EXPECT_EQ(centreAlpha(image, 0, 0), 0);
    }
}

TEST(QRReading, ImagesWithoutACodeGiveNothing) {
    EXPECT_EQ(readQRCodeFromImage(jqtest::solidImage(100, 100, {255, 0, 0, 255})), std::nullopt);
    EXPECT_EQ(readQRCodeFromImage(jqtest::makeImage(120, 80,
                                                    [](size_t x, size_t y) {
                                                        // A grey pattern that wraps at 256, so it has sharp
                                                        // light and dark edges but no finder patterns: x =
                                                        // 10, y = 0 gives 310 - 256 = 54.
                                                        const auto v = static_cast<uint8_t>((x * 31 + y * 17) % 256);
                                                        return KVRGBA{v, v, v, 255};
                                                    })),
              std::nullopt);
    EXPECT_EQ(readQRCodeFromImage(nullptr), std::nullopt);
}

TEST(QRReading, FindsACodeInsideALargerPicture) {
    // A dark symbol on a light backdrop with its own margin, as a photo or
    // a screenshot holds it.
    const auto symbol = UIImage_qrImageForString("pickup:AB12", 150, std::nullopt);
    ASSERT_TRUE(symbol);
    const auto framed = jqtest::makeImage(300, 240, [&](size_t x, size_t y) {
        // The 150-pixel symbol starts at (70, 40), which leaves a light margin of at least 40
        // pixels on all sides.
        if (x >= 70 && x < 220 && y >= 40 && y < 190) {
            const KVRGBA p = pixel(symbol, x - 70, y - 40);
            // Light modules are transparent, so alpha alone decides; they fall through to the
            // backdrop colour.
            if (p.a > 128) return KVRGBA{20, 20, 20, 255};
        }
        return KVRGBA{235, 240, 230, 255};
    });
    EXPECT_EQ(readQRCodeFromImage(framed), "pickup:AB12");
}

}  // namespace
