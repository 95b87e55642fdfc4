/*
 * Identifies picture and movie files by their leading bytes and decodes pictures upright at a
 * requested size. decodeFile probes a prefix before it reads the whole file, then decodeData
 * probes the full bytes again and does the decoding. Sizes are upright in KVPhotoFileInfo and in
 * the arguments; decodeData turns them into stored sizes for the image source and rotates the
 * result. One process-wide DecodeGate makes decodes wait while too many bytes are in use.
 */
#include "Media/KVPhotoDecoder.h"

#include <libexif/exif-data.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "Graphics/ImageIO.h"

namespace {

// The sides are tested first, so the product is only taken of two bounded numbers.
bool sizeAccepted(size_t w, size_t h) {
    return w > 0 && h > 0 && w <= CGImage::kMaxSide && h <= CGImage::kMaxSide && w * h <= CGImage::kMaxPixels;
}

// Each byte is widened before shifting; as a plain int, a first byte of 0x80 or more would run
// into the sign bit.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// The orientation tag of an APP1 "Exif" block, read by libexif; 1 when
// absent or not a valid value.
int exifOrientation(const uint8_t* p, size_t n) {
    if (n < 6 || std::memcmp(p, "Exif\0\0", 6) != 0) return 1;
    ExifData* exif = exif_data_new_from_data(p, static_cast<unsigned int>(n));
    if (!exif) return 1;
    int value = 1;
    // The entry must be a SHORT with at least one value before two bytes are read from it. Their
    // order is the block's own, which may be either.
    if (ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1) {
        value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    }
    exif_data_unref(exif);
    return value >= 1 && value <= 8 ? value : 1;
}

// Walks the JPEG markers up to the frame header: the stored size and the
// EXIF orientation. Needs only the first segments of the file.
bool probeJPEG(const uint8_t* d, size_t n, size_t& w, size_t& h, int& orientation) {
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t at = 2;
    orientation = 1;
    while (at + 4 <= n) {
        if (d[at] != 0xFF) return false;
        const uint8_t marker = d[at + 1];
        // Extra 0xFF bytes may pad the space before a marker; they are stepped over one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const size_t length = be16(d + at + 2);
        // The length includes its own two bytes. Anything below 2 would make length - 2 wrap round
        // to a huge size.
        if (length < 2) return false;
        if (marker == 0xE1 && at + 4 + (length - 2) <= n) orientation = exifOrientation(d + at + 4, length - 2);
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding tables).
        const bool frame = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Marker, length and precision take five bytes, then come height and width, in that
            // order, two bytes each: nine in all.
            if (at + 9 > n) return false;
            h = be16(d + at + 5);
            w = be16(d + at + 7);
            return w > 0 && h > 0;
        }
        // The marker's two bytes are not part of the length: a 16-byte segment at 2 puts the next
        // one at 20.
        at += 2 + length;
    }
    return false;
}

// Values 5 to 8 include a quarter turn, so a photo stored 4000 x 3000 with orientation 6 is 3000 x
// 4000 upright.
bool swapsSides(int exif) {
    return exif >= 5 && exif <= 8;
}

std::optional<NSData> readPrefix(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    NSData bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    // A file shorter than the limit is no error; the buffer shrinks to what was read.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::optional<NSData> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // Opened at its end, the file gives its size before anything is allocated. A failed tellg
    // returns -1, which as size_t is over the limit and so is refused too.
    const auto size = static_cast<size_t>(in.tellg());
    if (size > KVPhotoDecoder::kMaxFileBytes) return std::nullopt;
    NSData bytes(size);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (static_cast<size_t>(in.gcount()) != size) return std::nullopt;
    return bytes;
}

// Decodes of the library's pictures under way, by the bytes each holds at its
// peak: a grid asking for many pictures at once runs them side by side only
// while they fit the budget (one always runs, however large).
class DecodeGate {
public:
    void enter(size_t bytes) {
        std::unique_lock lock(mutex_);
        // With a 64 MiB budget and 40 in use, a decode of 30 waits. One of 100 starts only when
        // nothing else is running, which is what keeps it from waiting for ever. Each enter needs
        // a leave with the same number.
        changed_.wait(lock, [&] { return inFlight_ == 0 || inFlight_ + bytes <= KVPhotoDecoder::kInFlightBytes; });
        inFlight_ += bytes;
    }
    void leave(size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            inFlight_ -= bytes;
        }
        // Wakes all waiters, because they need different amounts: a single one woken might still
        // not fit while another would.
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t inFlight_ = 0;
};

DecodeGate& gate() {
    static auto* made = new DecodeGate;  // reached by decodes still running at exit
    return *made;
}

}  // namespace

std::optional<KVPhotoFileInfo> KVPhotoDecoder::probeData(const NSData& data) {
    const uint8_t* d = data.data();
    const size_t n = data.size();
    KVPhotoFileInfo info;
    size_t w = 0, h = 0;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) {
        if (!probeJPEG(d, n, w, h, info.exifOrientation)) return std::nullopt;
        info.type = "public.jpeg";
        if (swapsSides(info.exifOrientation)) std::swap(w, h);
    } else if (n >= 24 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0) {
        info.type = "public.png";
        // The 8-byte signature, the chunk length and "IHDR" take 16 bytes; width and height
        // follow, highest byte first.
        w = be32(d + 16);
        h = be32(d + 20);
    } else if (n >= 10 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) {
        info.type = "com.compuserve.gif";
        // GIF sizes are stored lowest byte first: 2C 01 is 300.
        w = size_t(d[6] | d[7] << 8);
        h = size_t(d[8] | d[9] << 8);
    } else if (n >= 16 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) {
        int ww = 0, hh = 0;
        if (!WebPGetInfo(d, n, &ww, &hh)) return std::nullopt;
        info.type = "org.webmproject.webp";
        w = size_t(ww);
        h = size_t(hh);
    } else if (n >= 12 && std::memcmp(d + 4, "ftyp", 4) == 0) {
        info.isVideo = true;
        info.type = std::memcmp(d + 8, "qt  ", 4) == 0 ? "com.apple.quicktime-movie" : "public.mpeg-4";
        // Returns before the size check below, which would refuse a movie for its size of 0.
        return info;
    } else {
        return std::nullopt;
    }
    if (!sizeAccepted(w, h)) return std::nullopt;
    info.pixelWidth = w;
    info.pixelHeight = h;
    return info;
}

std::optional<KVPhotoFileInfo> KVPhotoDecoder::probeFile(const std::string& path) {
    // The JPEG frame header may follow a large EXIF block with its own
    // thumbnail; 256 KiB reaches it for every camera file.
    auto head = readPrefix(path, 256 * 1024);
    if (!head) return std::nullopt;
    return probeData(*head);
}

void KVPhotoDecoder::fittedSize(const KVPhotoFileInfo& info, double targetWidth, double targetHeight, bool fill,
                                size_t& width, size_t& height) {
    KVFittedPixelSize(info.pixelWidth, info.pixelHeight, targetWidth, targetHeight, fill, width, height);
}

CGImageRef KVPhotoDecoder::decodeData(const NSData& data, size_t width, size_t height, std::string* refusal) {
    const auto info = probeData(data);
    if (!info || info->isVideo) return nullptr;
    // One zero side is enough to select the picture's own size.
    if (width == 0 || height == 0) {
        width = info->pixelWidth;
        height = info->pixelHeight;
    }
    KVFitPixelCount(width, height, KVImagePixelBudget());
    const auto source = CGImageSourceCreateWithData(data);
    if (!source) return nullptr;
    // The decoders work on the stored pixels, which a turned photo holds
    // with its sides swapped.
    const bool swap = swapsSides(info->exifOrientation);
    // For a photo with orientation 6 asked for at 300 x 400 upright, the source is asked for 400 x
    // 300.
    const size_t storedW = swap ? height : width, storedH = swap ? width : height;
    const size_t bytes = source->kvDecodeBytes(storedW, storedH);
    gate().enter(bytes);
    CGImageRef image = source->kvImageAtIndex(0, storedW, storedH);
    gate().leave(bytes);
    if (!image && refusal) *refusal = source->kvDecodeRefusal();
    image = KVImageCreateOriented(image, KVOrientationFromEXIF(info->exifOrientation));
    if (!image) return nullptr;
    // The source may return a size other than the one asked for. Comparing after the turn means
    // both sizes are upright, and scaling makes the result exact.
    if (image->width() == width && image->height() == height) return image;
    return KVImageCreateScaled(image, width, height);
}

CGImageRef KVPhotoDecoder::decodeFile(const std::string& path, size_t width, size_t height, std::string* refusal) {
    // Probing the prefix first means that a movie or an unknown file is turned away without being
    // read whole.
    const auto info = probeFile(path);
    if (!info || info->isVideo) return nullptr;
    auto bytes = readWhole(path);
    if (!bytes) return nullptr;
    return decodeData(*bytes, width, height, refusal);
}
