/*
 * Derives the request key from the pixels of an image file and pairs it with the MD5 of that file.
 * getKey looks for a file first through the installed provider, then in the app package;
 * keyOfImageFile hashes it, decodes it and hands the image to QVSafeKeyFromImage. Decoding tries
 * the platform first and the bitmap reader here second. The provider is the one piece of state
 * kept in this code, guarded by a mutex, and it has to be installed before getKey can find
 * delivered images. requestSecurityHeaders runs the whole path again on each call.
 */
#include "QVNetworking/QVSafeBase.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "Graphics/CGImage.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "QVNetworking/QVSafeSettings.h"
#include "UIKit/UIImage.h"

namespace {

constexpr size_t kImageKeyPixels = 10;
constexpr size_t kFileReadChunk = 256;

// Mutex and provider are function-local statics, built on first use, so code running during static
// initialisation can already reach them.
std::mutex& providerMutex() {
    static std::mutex m;
    return m;
}

QVSafeBase::ResourcePathProvider& providerSlot() {
    static QVSafeBase::ResourcePathProvider provider;
    return provider;
}

bool isASCIIAlphanumeric(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ------------------------------------------------------------ bitmaps

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// One 8-bit channel mask: its shift, or -1 when the mask is not 8
// contiguous bits.
int maskShift(uint32_t mask) {
    // Only byte-aligned masks match: 0x00FF0000 gives 16, while 0x0007F800, also eight contiguous
    // bits, gives -1.
    for (int shift = 0; shift <= 24; shift += 8)
        if (mask == (0xFFu << shift)) return shift;
    return -1;
}

// A Windows bitmap: BITMAPINFOHEADER or a later header, 24 or 32 bits per
// pixel, uncompressed (BI_RGB) or, at 32 bits, with byte-wide channel masks
// (BI_BITFIELDS). Rows are bottom-up unless the height is negative.
CGImageRef decodeWindowsBitmap(const NSData& data) {
    constexpr size_t kFileHeader = 14;
    // These 54 bytes cover every fixed-offset read down to the compression field, so none of them
    // needs its own bounds check.
    if (data.size() < kFileHeader + 40 || data[0] != 'B' || data[1] != 'M') return nullptr;
    const uint8_t* d = data.data();
    const uint32_t pixelOffset = le32(d + 10);
    const uint32_t infoSize = le32(d + 14);
    if (infoSize < 40 || kFileHeader + infoSize > data.size()) return nullptr;
    const auto width = static_cast<int32_t>(le32(d + 18));
    const auto rawHeight = static_cast<int32_t>(le32(d + 22));
    const uint16_t planes = le16(d + 26);
    const uint16_t bitsPerPixel = le16(d + 28);
    const uint32_t compression = le32(d + 30);
    // INT32_MIN has no positive counterpart in 32 bits, so it is refused with the zero height.
    if (planes != 1 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return nullptr;
    const bool topDown = rawHeight < 0;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(topDown ? -static_cast<int64_t>(rawHeight) : rawHeight);
    // The size limits come before the stride and buffer computations, which multiply the sides.
    if (w > CGImage::kMaxSide || h > CGImage::kMaxSide || w * h > CGImage::kMaxPixels) return nullptr;

    // Channel shifts of a 32-bit pixel read as a little-endian word.
    int red = 16, green = 8, blue = 0, alpha = -1;
    if (bitsPerPixel == 24 && compression == 0) {
        // B, G, R bytes.
    } else if (bitsPerPixel == 32 && compression == 0) {
        // B, G, R and an unused byte.
    } else if (bitsPerPixel == 32 && (compression == 3 || compression == 6)) {
        // The masks follow a 40-byte header, or sit inside a larger one.
        const size_t masksAt = kFileHeader + 40;
        // The fourth mask is read when the compression value is 6 or the header is at least 56
        // bytes, that is 40 plus four masks of 4 bytes. The file must then hold 70 bytes,
        // otherwise 66.
        const bool withAlpha = compression == 6 || infoSize >= 56;
        if (masksAt + (withAlpha ? 16 : 12) > data.size()) return nullptr;
        red = maskShift(le32(d + masksAt));
        green = maskShift(le32(d + masksAt + 4));
        blue = maskShift(le32(d + masksAt + 8));
        if (red < 0 || green < 0 || blue < 0) return nullptr;
        if (withAlpha) {
            const uint32_t alphaMask = le32(d + masksAt + 12);
            // A zero alpha mask means the image has no alpha and is opaque; a nonzero mask that is
            // not one whole byte refuses the image.
            alpha = alphaMask == 0 ? -1 : maskShift(alphaMask);
            if (alphaMask != 0 && alpha < 0) return nullptr;
        }
    } else {
        return nullptr;
    }

    const size_t bytesPerPixel = bitsPerPixel / 8;
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32
    // = 8 words, so 32 bytes of which 30 are pixels.
    const size_t stride = (w * bitsPerPixel + 31) / 32 * 4;
    // Dividing the remaining bytes by the stride avoids a product that might overflow. The offset
    // test must come first, or the unsigned subtraction would wrap. The stride is never 0 because
    // the width is at least 1.
    if (pixelOffset > data.size() || (data.size() - pixelOffset) / stride < h) return nullptr;

    std::vector<uint8_t> rgba(w * h * 4);
    for (size_t row = 0; row < h; ++row) {
        // The output is top row first, so bottom-up files are read backwards: with 2 rows, output
        // row 0 comes from source row 1. QVSafeKeyFromImage relies on this when it takes row
        // height - 1 as the bottom.
        const size_t sourceRow = topDown ? row : h - 1 - row;
        const uint8_t* src = d + pixelOffset + sourceRow * stride;
        uint8_t* dst = rgba.data() + row * w * 4;
        for (size_t x = 0; x < w; ++x, src += bytesPerPixel, dst += 4) {
            if (bytesPerPixel == 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = 0xFF;
            } else {
                const uint32_t pixel = le32(src);
                dst[0] = static_cast<uint8_t>(pixel >> red);
                dst[1] = static_cast<uint8_t>(pixel >> green);
                dst[2] = static_cast<uint8_t>(pixel >> blue);
                dst[3] = alpha < 0 ? 0xFF : static_cast<uint8_t>(pixel >> alpha);
            }
        }
    }
    return CGImage::createWithRGBA(w, h, rgba.data(), 0, alpha < 0);
}

// The key of the key image at `path`, with its digest; nullopt when the file
// or its image cannot be read.
struct ImageKey {
    // Empty when the image was decoded but is too small to hold a key, a case callers test apart
    // from a failed read.
    std::optional<std::string> key;
    std::string digest;
};
std::optional<ImageKey> keyOfImageFile(const std::string& path) {
    // The digest covers the file's bytes, not the decoded pixels, so the same picture saved
    // differently keeps its key but changes its digest.
    std::optional<std::string> digest = QVSafeBase::fileMD5ForPath(path);
    std::optional<NSData> bytes = NSFileManager::defaultManager()->contentsAtPath(path);
    if (!digest || !bytes) return std::nullopt;
    std::shared_ptr<UIImage> image = QVSafeBase::imageWithKeyImageData(*bytes);
    if (!image) return std::nullopt;
    return ImageKey{QVSafeKeyFromImage(image), *digest};
}

}  // namespace

std::optional<std::string> QVSafeKeyFromImage(const std::shared_ptr<UIImage>& image) {
    if (!image) return std::nullopt;
    CGImageRef bitmap = image->CGImage();
    if (!bitmap) return std::nullopt;
    const size_t width = bitmap->width();
    const size_t height = bitmap->height();
    // The width test also protects the loop start below: width - 10 is unsigned and would wrap for
    // a narrower image.
    if (width < kImageKeyPixels || height < 1) return std::nullopt;

    std::string key;
    key.reserve(kImageKeyPixels * 3 + QVSafeSettings::kKeySuffixLength);
    // Pixels are taken left to right, which fixes the order of the characters: a 12-pixel row
    // gives x = 2 to 11.
    for (size_t x = width - kImageKeyPixels; x < width; ++x) {
        const KVRGBA pixel = bitmap->pixelAt(x, height - 1);
        for (uint8_t byte : {pixel.r, pixel.g, pixel.b})
            key.push_back(isASCIIAlphanumeric(byte) ? static_cast<char>(byte) : '?');
    }
    key += QVSafeSettings::sharedInstance().keySuffix().str();
    return key;
}

QVSafeObj QVSafeBase::getKey(const std::optional<std::string>& resourceName) {
    QVSafeObj result;
    if (resourceName) {
        ResourcePathProvider provider;
        {
            // The provider is copied under the lock and called after its release, so a slow lookup
            // blocks no other thread, and a provider that calls setResourcePathProvider does not
            // deadlock.
            std::lock_guard lk(providerMutex());
            provider = providerSlot();
        }
        // A delivered image whose key has a "?" is damaged or foreign: the
        // packaged one is trusted instead.
        if (std::optional<std::string> path = provider ? provider(*resourceName) : std::nullopt) {
            // The search covers the whole key, suffix included, so a "?" in the configured suffix
            // would turn down every delivered image.
            if (auto found = keyOfImageFile(*path); found && found->key && found->key->find('?') == std::string::npos) {
                result.safeKey = found->key;
                result.fileMD5 = found->digest;
                return result;
            }
        }
        if (auto path = NSBundle::mainBundle()->pathForResource(*resourceName, "bmp")) {
            if (auto found = keyOfImageFile(*path); found && found->key) {
                result.safeKey = found->key;
                result.fileMD5 = found->digest;
                return result;
            }
        }
    }
    // Reached without a resource name, or when neither source gave a usable key.
    QVSecret filler = QVSafeSettings::sharedInstance().fallbackFiller();
    result.safeKey = filler.str();
    result.fileMD5 = filler.str();
    return result;
}

HTTPHeaderFields QVSafeBase::requestSecurityHeaders() {
    HTTPHeaderFields headers;
    if (const QVSafeObj key = getKey(std::string("qvinfo")); key.fileMD5) headers["QV-Info"] = *key.fileMD5;
    return headers;
}

std::optional<std::string> QVSafeBase::fileMD5ForPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct EVPDigestFree {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    // The deleter frees the context on every return path; the descriptor has no such owner and is
    // closed by hand after the loop, so no return may be added between.
    std::unique_ptr<EVP_MD_CTX, EVPDigestFree> ctx(EVP_MD_CTX_new());
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
    std::array<uint8_t, kFileReadChunk> chunk{};
    while (ok) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so the same read is tried
            // again.
            if (errno == EINTR) continue;
            ok = false;  // a folder, or a read error: no digest of a part
            break;
        }
        ok = EVP_DigestUpdate(ctx.get(), chunk.data(), static_cast<size_t>(n)) == 1;
    }
    ::close(fd);
    std::array<uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // The test of ok comes first so that a context that was not created or initialised is never
    // finalised. An empty file passes and gives the MD5 of no bytes.
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xAF becomes "af", and the 16 bytes of an MD5 become 32
        // digits.
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0F]);
    }
    return hex;
}

void QVSafeBase::setResourcePathProvider(ResourcePathProvider provider) {
    // A getKey call that has already copied the old provider finishes with it. An empty function
    // removes the provider.
    std::lock_guard lk(providerMutex());
    providerSlot() = std::move(provider);
}

std::shared_ptr<UIImage> QVSafeBase::imageWithKeyImageData(const NSData& data) {
    if (std::shared_ptr<UIImage> image = UIImage::imageWithData(data)) return image;
    if (CGImageRef bitmap = decodeWindowsBitmap(data)) return UIImage::imageWithCGImage(bitmap);
    return nullptr;
}
