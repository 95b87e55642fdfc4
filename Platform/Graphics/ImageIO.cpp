/*
 * Recognises PNG, JPEG, GIF and WebP data by its first bytes, decodes it into cairo surfaces at a
 * requested size, and encodes pictures as PNG or JPEG. createWithData reads just the structure:
 * size, frame delays and what a codec would have to hold. Pixels are decoded in kvImageAtIndex,
 * after kvDecodeRefusal has passed the file and the pixel budget has limited the size. Still
 * pictures have one decode function per format; animations need their frames in order, so a source
 * keeps one Sequence under its mutex and steps it forward. KVAnimatedFrames puts a cache of recent
 * frames in front of that.
 */
#include "Graphics/ImageIO.h"

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>

#include "Graphics/CairoSupport.h"
#include "Graphics/KVAreaReducer.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "decoders write cairo's ARGB32 words as bytes b, g, r, a");

// ------------------------------------------------------------ the pixel budget

namespace {

// 33,554,432 pixels, which is 128 MiB at 4 bytes each.
constexpr size_t kDefaultPixelBudget = size_t{32} * 1024 * 1024;
// Zero means no override is set, and KVImagePixelBudget() then falls back to the environment.
std::atomic<size_t> pixelBudgetOverride{0};

size_t budgetFromSetting() {
    // The environment is read once, on first use; changing the variable later has no effect in the
    // running process. An unset, empty or unparsable value gives the default.
    static const size_t value = [] {
        const char* text = std::getenv("KV_IMAGE_PIXEL_BUDGET");
        if (!text || !*text) return kDefaultPixelBudget;
        return KVImagePixelBudgetFromText(text).value_or(kDefaultPixelBudget);
    }();
    return value;
}

}  // namespace

std::optional<size_t> KVImagePixelBudgetFromText(const std::string& text) {
    // Twelve characters at most keep the value far below what 64 bits hold, even after the
    // multiplication for M, so the loop needs no overflow check.
    if (text.empty() || text.size() > 12) return std::nullopt;
    size_t digits = 0, value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<size_t>(text[digits] - '0');
        ++digits;
    }
    // Accepts plain digits or digits followed by a capital M: "24M" is 24 * 1,048,576 =
    // 25,165,824. A lone "M", a lowercase "m", spaces and signs are refused.
    if (digits == 0) return std::nullopt;
    const std::string rest = text.substr(digits);
    if (rest == "M")
        value *= size_t{1024} * 1024;
    else if (!rest.empty())
        return std::nullopt;
    if (value == 0 || value > CGImage::kMaxPixels) return std::nullopt;
    return value;
}

size_t KVImagePixelBudget() {
    const size_t set = pixelBudgetOverride.load();
    return set ? set : budgetFromSetting();
}

void KVSetImagePixelBudget(size_t pixels) {
    // Storing 0 takes the override away again.
    pixelBudgetOverride.store(pixels);
}

size_t KVImageCodecHoldBytes() {
    // Twice the 4 bytes per pixel of a finished picture: 256 MiB with the default budget.
    return KVImagePixelBudget() * 8;
}

void KVFittedPixelSize(size_t width, size_t height, double targetWidth, double targetHeight, bool fill,
                       size_t& outWidth, size_t& outHeight) {
    // The source size is the answer whenever a target is zero, negative or not finite. Sources
    // come in by value, so a caller may pass the same variables as input and output, as the
    // thumbnail code does.
    outWidth = width;
    outHeight = height;
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    if (w <= 0 || h <= 0 || !(targetWidth > 0) || !(targetHeight > 0) || !std::isfinite(targetWidth) ||
        !std::isfinite(targetHeight))
        return;
    const double sx = targetWidth / w, sy = targetHeight / h;
    // Capped at 1, so a picture is not enlarged here. For 4000 x 3000 and a 1000 x 1000 target,
    // fitting takes the smaller factor 0.25 and gives 1000 x 750; filling takes 0.333 and gives
    // 1333 x 1000.
    const double s = std::min(1.0, fill ? std::max(sx, sy) : std::min(sx, sy));
    if (fill && s < 1) {
        // Each side covers its target, the other side cut to whole pixels
        // rather than rounded up past it: 750 x 467 covering 375 x 234 is
        // 375 x 234, not 376 x 234 (which would need a second reduction).
        const auto side = [](double v, double target, size_t whole) {
            // The 1e-6 absorbs floating-point noise in both directions: a target of 234.0000001
            // does not ask for 235 pixels, and a product of 233.9999999 still counts as 234.
            const size_t wanted = static_cast<size_t>(std::ceil(target - 1e-6));
            return std::min(whole, std::max<size_t>({1, wanted, static_cast<size_t>(std::floor(v + 1e-6))}));
        };
        outWidth = side(w * s, targetWidth, width);
        outHeight = side(h * s, targetHeight, height);
        return;
    }
    // A very thin picture keeps at least one pixel: 1000 x 1 fitted into 100 x 100 would round to
    // a height of 0.
    outWidth = std::max<size_t>(1, static_cast<size_t>(std::lround(w * s)));
    outHeight = std::max<size_t>(1, static_cast<size_t>(std::lround(h * s)));
}

void KVFitPixelCount(size_t& width, size_t& height, size_t pixels) {
    if (width == 0 || height == 0 || width * height <= pixels) return;
    // Both sides shrink by the square root of the area ratio, which keeps the shape. 8000 x 6000
    // with 33,554,432 pixels gives s = 0.8361 and 6688 x 5016, or 33,547,008 pixels.
    const double s =
        std::sqrt(static_cast<double>(pixels) / (static_cast<double>(width) * static_cast<double>(height)));
    width = std::max<size_t>(1, static_cast<size_t>(std::floor(static_cast<double>(width) * s)));
    height = std::max<size_t>(1, static_cast<size_t>(std::floor(static_cast<double>(height) * s)));
    // Raising a side to 1 can leave the area too large: 100000 x 1 with 100 pixels first becomes
    // 3162 x 1, and this loop then trims the longer side down to 100.
    while (width * height > pixels) {
        if (width >= height)
            --width;
        else
            --height;
    }
}

namespace {

const std::string kPNG = "public.png";
const std::string kJPEG = "public.jpeg";
const std::string kGIF = "com.compuserve.gif";
const std::string kWebP = "org.webmproject.webp";

bool sizeAccepted(size_t w, size_t h) {
    // The sides are tested before the area, so the product is formed just for sides already within
    // kMaxSide.
    return w > 0 && h > 0 && w <= CGImage::kMaxSide && h <= CGImage::kMaxSide && w * h <= CGImage::kMaxPixels;
}

bool startsWith(const NSData& d, const char* magic, size_t n, size_t at = 0) {
    // The length is checked first, so data shorter than the signature compares as false instead of
    // being read past its end.
    return d.size() >= at + n && std::memcmp(d.data() + at, magic, n) == 0;
}

// The tag appears among the last bytes of the file (where its end marker is).
bool endsWithin(const NSData& d, const char* tag, size_t n, size_t tail = 64) {
    if (d.size() < n) return false;
    // A tag must lie wholly within the last tail bytes. In a PNG that ends cleanly, IEND starts 8
    // bytes before the end, so 64 leaves room for some trailing bytes.
    const size_t from = d.size() > tail ? d.size() - tail : 0;
    for (size_t i = from; i + n <= d.size(); ++i)
        if (std::memcmp(d.data() + i, tag, n) == 0) return true;
    return false;
}

// Where a decoder reading from memory has got to in the file's bytes.
struct MemoryReader {
    // Borrowed: the data has to outlive the decoder that reads through it.
    const NSData* data;
    // Stays at or below data->size(), which is what lets the read callbacks compute size() - pos
    // without wrapping.
    size_t pos = 0;
};

// A surface of the picture made, with the pointer to its rows.
struct Canvas {
    kvgfx::SurfacePtr surface;
    // Points into the surface's own memory, so it is good until make() runs again or the surface
    // goes away.
    unsigned char* rows = nullptr;
    size_t stride = 0;
    bool make(size_t w, size_t h, bool opaque) {
        surface.reset(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, static_cast<int>(w),
                                                 static_cast<int>(h)));
        // cairo reports failure through an error surface rather than null, so the status has to be
        // asked.
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
        // cairo wants a flush before pixels are written directly; the matching
        // cairo_surface_mark_dirty is left to whoever fills the rows.
        cairo_surface_flush(surface.get());
        rows = cairo_image_surface_get_data(surface.get());
        stride = static_cast<size_t>(cairo_image_surface_get_stride(surface.get()));
        return rows != nullptr;
    }
    uint32_t* row(size_t y) { return reinterpret_cast<uint32_t*>(rows + y * stride); }
    // Gives the surface away and leaves this canvas empty, so make() has to be called before
    // another picture is drawn into it.
    CGImageRef image(bool opaque = false) { return CGImage::createAdoptingSurface(surface.release(), opaque); }
};

// Rows of a decode into the picture: copied when the sizes agree, else
// through the area reduction.
class RowSink {
public:
    // The reducer's callback captures this, so a sink must stay at one address; its users hold it
    // through a unique_ptr. It also refers to the canvas and must not be used after that is gone.
    RowSink(Canvas& out, size_t sw, size_t sh, size_t dw, size_t dh, bool opaque) : out_(out), dw_(dw) {
        if (sw != dw || sh != dh)
            reducer_ = std::make_unique<kvgfx::AreaReducer>(
                sw, sh, dw, dh, opaque,
                [this](size_t y, const uint32_t* row) { std::memcpy(out_.row(y), row, dw_ * 4); });
    }
    void add(size_t y, const uint32_t* row) {
        if (reducer_)
            reducer_->addRow(y, row);
        else
            std::memcpy(out_.row(y), row, dw_ * 4);
    }
    void finish() {
        // A plain copy has nothing pending, while a reducer has to be told that the last source
        // row has come.
        if (reducer_) reducer_->finish();
    }
    // Ready for the rows of another picture of the same sizes (into the
    // canvas's rows as they are then).
    void reset() {
        if (reducer_) reducer_->reset();
    }

private:
    Canvas& out_;
    size_t dw_;
    std::unique_ptr<kvgfx::AreaReducer> reducer_;
};

// Straight BGRA bytes to premultiplied ARGB32 words, in place; false when a
// pixel is not opaque.
bool premultiplyBGRA(uint8_t* p, size_t count) {
    bool opaque = true;
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint32_t a = p[3];
        if (a == 255) continue;
        opaque = false;
        // Adding 127 before dividing rounds to the nearest value: 200 at alpha 128 becomes 25727 /
        // 255 = 100. Alpha 0 clears the colour to 0, as cairo expects of a clear pixel. The alpha
        // byte itself stays as it is.
        p[0] = static_cast<uint8_t>((p[0] * a + 127) / 255);
        p[1] = static_cast<uint8_t>((p[1] * a + 127) / 255);
        p[2] = static_cast<uint8_t>((p[2] * a + 127) / 255);
    }
    return opaque;
}

}  // namespace

// ------------------------------------------------------------ the source's structure

struct CGImageSource::Impl {
    enum class Kind { PNG, JPEG, GIF, WebP, AnimatedWebP } kind = Kind::PNG;
    std::string type;
    // The whole file is kept because decoding happens later and may be repeated; the GIF reader
    // and the animated WebP decoder also point into these bytes.
    NSData data;
    size_t width = 0, height = 0;
    UIImageOrientation orientation = UIImageOrientationUp;
    int loopCount = 0;
    // Its length doubles as the frame count, so a still picture stores a single 0.
    std::vector<double> delays;  // one per frame
    // What a codec holds besides the picture it makes.
    bool interlaced = false;      // PNG: every pixel at once
    size_t coefficientBytes = 0;  // JPEG of several scans: every coefficient at once
    bool lossless = false;        // WebP: every pixel at once
    // The animation decoded in order (GIF, animated WebP), one at a time.
    std::mutex mutex;
    struct Sequence;
    // Guarded by mutex. Empty until the first frame is asked for, and emptied again when a frame
    // fails to decode.
    std::shared_ptr<Sequence> sequence;
};

namespace {

using Impl = CGImageSource::Impl;

// ------------------------------------------------------------ JPEG

struct JpegError {
    // Has to stay the first member: libjpeg knows just the jpeg_error_mgr, and jpegErrorExit casts
    // that pointer back to JpegError to reach jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that its error handler does not return. The jump lands in the setjmp branch of
// the function that made cinfo, which destroys it and reports failure.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Takes the place of libjpeg's message output while encoding, so warnings are dropped.
void jpegSilence(j_common_ptr, int) {}

// A file cut short is a failed picture, not one with grey rows at its foot;
// other warnings (stray bytes between segments) are let pass.
void jpegStopAtEnd(j_common_ptr cinfo, int level) {
    // Level -1 is how libjpeg marks a warning, as opposed to trace messages.
    if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(cinfo);
}

uint32_t readU32(const uint8_t* p, bool le) {
    // The bytes are widened before shifting, since shifting a promoted int by 24 could run into
    // the sign bit.
    return le ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24)
              : (uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24);
}
uint16_t readU16(const uint8_t* p, bool le) {
    return le ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[1] | p[0] << 8);
}

// The orientation tag (0x0112) of IFD0 of an EXIF block; 1 when absent.
int exifOrientation(const uint8_t* p, size_t n) {
    // 14 bytes are the 6 of the Exif prefix plus the 8 of the TIFF header behind it: byte order,
    // magic number and IFD offset.
    if (n < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return 1;
    // Offsets inside the block count from the byte-order mark, so both pointer and length move
    // past the prefix.
    p += 6;
    n -= 6;
    bool le;
    if (std::memcmp(p, "II*\0", 4) == 0) {
        le = true;
    } else if (std::memcmp(p, "MM\0*", 4) == 0) {
        le = false;
    } else {
        return 1;
    }
    const uint32_t ifd = readU32(p + 4, le);
    // The offset comes from the file. Comparing it with n first makes the subtraction valid, and
    // the 2 bytes left over are needed for the entry count.
    if (ifd > n || n - ifd < 2) return 1;
    const uint16_t entries = readU16(p + ifd, le);
    for (uint32_t i = 0; i < entries; ++i) {
        // Entries are 12 bytes each after the 2-byte count: with the directory at 8, entry 2
        // starts at 8 + 2 + 24 = 34. A directory that runs past the block ends the search.
        const size_t at = ifd + 2 + size_t{12} * i;
        if (at + 12 > n) break;
        // Type 3 is a 16-bit value, stored in the first two of the four value bytes. Values
        // outside 1 to 8 count as no rotation.
        if (readU16(p + at, le) == 0x0112 && readU16(p + at + 2, le) == 3) {
            const int v = readU16(p + at + 8, le);
            return v >= 1 && v <= 8 ? v : 1;
        }
    }
    return 1;
}

struct JpegHeader {
    size_t width = 0, height = 0;
    int orientation = 1;
    size_t coefficientBytes = 0;
};

bool readJpegHeader(const NSData& data, JpegHeader& out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegStopAtEnd;
    // Returns 0 when set up and nonzero after a jump from jpegErrorExit, so this branch is the
    // cleanup for an error in any libjpeg call below.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    // Has to come before jpeg_read_header, which otherwise skips the APP1 segments; 0xFFFF lets a
    // segment of full length be kept.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) {
            out.orientation = exifOrientation(m->data, m->data_length);
            break;
        }
    }
    out.width = cinfo.image_width;
    out.height = cinfo.image_height;
    // A file of several scans (progressive, or components in scans of their
    // own) is decoded from a buffer of every block's coefficients, each
    // component's blocks rounded up to its sampling factors, as libjpeg
    // allocates it.
    if (jpeg_has_multiple_scans(&cinfo)) {
        // A block is 64 coefficients of 2 bytes, 128 in all. A 1600 x 1200 picture with halved
        // chroma has 200 x 150 + 2 * (100 x 75) = 45,000 blocks, or 5,760,000 bytes.
        size_t bytes = 0;
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info& comp = cinfo.comp_info[c];
            const auto roundUp = [](size_t v, size_t m) { return m ? (v + m - 1) / m * m : v; };
            bytes += roundUp(comp.width_in_blocks, size_t(comp.h_samp_factor)) *
                     roundUp(comp.height_in_blocks, size_t(comp.v_samp_factor)) * sizeof(JBLOCK);
        }
        // Stays 0 for a file of a single scan; kvDecodeBytes uses that to tell the two cases
        // apart.
        out.coefficientBytes = bytes;
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// What a JPEG decode produces. Kept outside the function that calls setjmp,
// so a longjmp out of libjpeg leaves no local object in doubt.
struct JpegDecoded {
    Canvas canvas;
    // One line at the decoded width, used when the rows cannot go straight into the canvas.
    std::vector<uint32_t> row;
    // Refers to canvas, so it is declared after it and destroyed before it.
    std::unique_ptr<RowSink> sink;
};

// The JPEG at libjpeg's smallest DCT scale (M/8) that still covers w x h,
// then reduced to exactly w x h as the rows come. An opaque colour picture
// is decoded straight into the picture's rows when the scale lands on the
// size (libjpeg's BGRX rows are cairo's RGB24 pixels); CMYK is converted
// row by row.
bool runJpegDecode(const NSData& data, size_t w, size_t h, size_t memoryLimit, JpegDecoded& out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegStopAtEnd;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Past this the library would need a backing store, which it has not:
    // the decode fails instead of holding a hostile file's coefficients.
    cinfo.mem->max_memory_to_use = static_cast<long>(memoryLimit);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Checked before the canvas or any row buffer is allocated for the picture.
    if (!sizeAccepted(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // libjpeg does not convert CMYK or YCCK to RGB, so those are taken as CMYK and turned into
    // colour in the row loop below.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo.scale_denom = 8;
    cinfo.scale_num = 8;
    // Rounding up matches libjpeg's own output size. 4000 x 3000 asked at 1000 x 750 stops at m =
    // 2, which is exactly 1000 x 750; asked at 900 x 675 it also stops at 2 and RowSink does the
    // rest. When no m fits, the scale stays 8/8.
    for (unsigned m = 1; m < 8; ++m) {
        const size_t sw = (size_t{cinfo.image_width} * m + 7) / 8, sh = (size_t{cinfo.image_height} * m + 7) / 8;
        if (sw >= w && sh >= h) {
            cinfo.scale_num = m;
            break;
        }
    }
    // Fills in output_width and output_height for the chosen scale, which are needed before
    // decompression starts to size the canvas.
    jpeg_calc_output_dimensions(&cinfo);
    const size_t sw = cinfo.output_width, sh = cinfo.output_height;
    const size_t dw = std::min(w, sw), dh = std::min(h, sh);
    if (!out.canvas.make(dw, dh, true)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const bool direct = !cmyk && sw == dw && sh == dh;
    if (!direct) {
        out.row.resize(sw);
        out.sink = std::make_unique<RowSink>(out.canvas, sw, sh, dw, dh, true);
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        const size_t y = cinfo.output_scanline;
        JSAMPROW row =
            direct ? reinterpret_cast<JSAMPROW>(out.canvas.row(y)) : reinterpret_cast<JSAMPROW>(out.row.data());
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (direct) continue;
        if (cmyk) {
            auto* p = reinterpret_cast<uint8_t*>(out.row.data());
            // With an Adobe marker the samples are taken as already inverted, so they hold light
            // rather than ink. Other files are flipped first, and from there on both kinds share
            // the same arithmetic.
            const bool inverted = cinfo.saw_Adobe_marker;
            for (size_t i = 0; i < sw; ++i, p += 4) {
                uint32_t c = p[0], m = p[1], yy = p[2], k = p[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                // Each channel's light is dimmed by that of black. Plain ink values 0, 255, 255, 0
                // flip to 255, 0, 0, 255 and give r = 255, g = 0, b = 0.
                const uint8_t r = static_cast<uint8_t>(c * k / 255), g = static_cast<uint8_t>(m * k / 255),
                              b = static_cast<uint8_t>(yy * k / 255);
                // The pixel is rewritten in place in cairo's byte order, so all four samples had
                // to be read out beforehand.
                p[0] = b;
                p[1] = g;
                p[2] = r;
                p[3] = 255;
            }
        }
        out.sink->add(y, out.row.data());
    }
    if (out.sink) out.sink->finish();
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

CGImageRef decodeJPEG(const Impl& src, size_t w, size_t h) {
    JpegDecoded d;
    // The rows within what the pixel budget allows a decode, and the
    // coefficients of a file of several scans besides (kvDecodeRefusal has
    // held them to KVImageCodecHoldBytes).
    if (!runJpegDecode(src.data, w, h, KVImagePixelBudget() * 4 + src.coefficientBytes, d)) return nullptr;
    // Drops the reducer before the canvas gives its surface away.
    d.sink.reset();
    cairo_surface_mark_dirty(d.canvas.surface.get());
    return d.canvas.image();
}

// ------------------------------------------------------------ PNG

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // png_error does not return; it ends in pngErrorExit, so a short file leaves through the
    // setjmp branch and the copy below is not reached.
    if (r->data->size() - r->pos < length) png_error(png, "cut short");
    std::memcpy(out, r->data->data() + r->pos, length);
    r->pos += length;
}

void pngWarning(png_structp, png_const_charp) {}
// Jumps to the setjmp in runPngDecode, which frees both libpng structures.
void pngErrorExit(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

struct PngDecoded {
    Canvas canvas;
    std::vector<uint8_t> rows;  // one row, or the whole picture when interlaced
    std::unique_ptr<RowSink> sink;
    // Starts true and is cleared by the first row with a pixel that is not fully opaque. Files
    // without alpha are not inspected and keep it true.
    bool opaque = true;
};

// Row by row: libpng expands every colour type to BGRA rows, which are
// premultiplied and reduced as they come; an interlaced file needs its
// whole picture before any row is final.
bool runPngDecode(const NSData& data, size_t w, size_t h, size_t holdBytes, PngDecoded& out) {
    MemoryReader reader{&data};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, pngRead);
    // Makes libpng itself refuse larger sides while it reads the header.
    png_set_user_limits(png, CGImage::kMaxSide, CGImage::kMaxSide);
    png_read_info(png, info);
    const size_t sw = png_get_image_width(png, info), sh = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    // Leaves through the same jump as libpng's own errors, so there is one place that cleans up.
    if (!sizeAccepted(sw, sh)) png_longjmp(png, 1);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || trns;
    // These calls just register conversions, each for one kind of input, until every file gives
    // 8-bit rows of 4 bytes. A 1-bit grey file is expanded to 8 bits, made RGB, given a filler
    // byte of 255 and swapped to BGR; a palette file with tRNS gets its colours and its alpha from
    // the tables.
    if (depth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    // Makes the conversions effective, so it follows all of them, interlace handling included. The
    // row size asked for next is the converted one.
    png_read_update_info(png, info);
    // The buffers below are sized as 4 bytes per pixel, and this check is what keeps libpng from
    // writing past them.
    if (png_get_rowbytes(png, info) != sw * 4) png_longjmp(png, 1);
    // Tested before the full-size buffer exists. A 5000 x 5000 interlaced file needs 100,000,000
    // bytes, within the 268,435,456 allowed by default.
    if (passes > 1 && sw * sh * 4 > holdBytes) png_longjmp(png, 1);
    const size_t dw = std::min(w, sw), dh = std::min(h, sh);
    if (!out.canvas.make(dw, dh, !alpha)) png_longjmp(png, 1);
    out.sink = std::make_unique<RowSink>(out.canvas, sw, sh, dw, dh, !alpha);
    if (passes > 1) {
        out.rows.resize(sw * sh * 4);
        std::vector<png_bytep> pointers(sh);
        for (size_t y = 0; y < sh; ++y) pointers[y] = out.rows.data() + y * sw * 4;
        png_read_image(png, pointers.data());
        for (size_t y = 0; y < sh; ++y) {
            if (alpha && !premultiplyBGRA(pointers[y], sw)) out.opaque = false;
            out.sink->add(y, reinterpret_cast<const uint32_t*>(pointers[y]));
        }
    } else {
        out.rows.resize(sw * 4);
        for (size_t y = 0; y < sh; ++y) {
            png_read_row(png, out.rows.data(), nullptr);
            if (alpha && !premultiplyBGRA(out.rows.data(), sw)) out.opaque = false;
            out.sink->add(y, reinterpret_cast<const uint32_t*>(out.rows.data()));
        }
    }
    out.sink->finish();
    // Reads the rest of the file after the last row, so an error found there still fails the
    // picture.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

CGImageRef decodePNG(const Impl& src, size_t w, size_t h) {
    PngDecoded d;
    if (!runPngDecode(src.data, w, h, KVImageCodecHoldBytes(), d)) return nullptr;
    d.sink.reset();
    cairo_surface_mark_dirty(d.canvas.surface.get());
    // A palette or an alpha channel without a single clear pixel is opaque.
    return d.canvas.image(d.opaque);
}

// ------------------------------------------------------------ WebP

CGImageRef decodeWebP(const Impl& src, size_t w, size_t h) {
    WebPDecoderConfig config;
    // Fails when the header and the linked library disagree on their ABI version.
    if (!WebPInitDecoderConfig(&config)) return nullptr;
    if (WebPGetFeatures(src.data.data(), src.data.size(), &config.input) != VP8_STATUS_OK) return nullptr;
    const size_t sw = static_cast<size_t>(config.input.width), sh = static_cast<size_t>(config.input.height);
    const bool alpha = config.input.has_alpha;
    const size_t dw = std::min(w, sw), dh = std::min(h, sh);
    Canvas canvas;
    if (!canvas.make(dw, dh, !alpha)) return nullptr;
    // libwebp scales while it decodes, so this format needs no RowSink.
    if (dw != sw || dh != sh) {
        config.options.use_scaling = 1;
        config.options.scaled_width = static_cast<int>(dw);
        config.options.scaled_height = static_cast<int>(dh);
    }
    // Premultiplied BGRA is cairo's ARGB32 in memory.
    config.output.colorspace = alpha ? MODE_bgrA : MODE_BGRA;
    // The output goes directly into the canvas's rows. Marking the memory as external also means
    // WebPFreeDecBuffer leaves it alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = canvas.rows;
    config.output.u.RGBA.stride = static_cast<int>(canvas.stride);
    config.output.u.RGBA.size = canvas.stride * dh;
    const VP8StatusCode status = WebPDecode(src.data.data(), src.data.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return nullptr;
    cairo_surface_mark_dirty(canvas.surface.get());
    return canvas.image();
}

// ------------------------------------------------------------ animations

int gifRead(GifFileType* gif, GifByteType* buf, int len) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    // At the end of the data fewer bytes than asked are returned, which giflib takes as a read
    // error. A negative length reads nothing.
    const size_t n = std::min(static_cast<size_t>(std::max(len, 0)), r->data->size() - r->pos);
    std::memcpy(buf, r->data->data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

// DGifCloseFile wants somewhere to put an error code, which is ignored since the file is done with
// either way.
struct GifCloser {
    void operator()(GifFileType* g) const {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};

// Source-over of a premultiplied layer pixel onto a canvas pixel.
inline uint32_t over(uint32_t top, uint32_t below) {
    const uint32_t a = top >> 24;
    // An opaque pixel hides what is below it, and a clear canvas pixel contributes nothing, so
    // both cases skip the arithmetic.
    if (a == 255 || below == 0) return top;
    if (a == 0) return below;
    const uint32_t keep = 255 - a;
    uint32_t out = 0;
    // Alpha is blended like the colours. Half-transparent red 0x80800000 over opaque blue
    // 0xFF0000FF has keep = 127 and gives 0xFF80007F. The cap at 255 stops a channel from spilling
    // into its neighbour.
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t t = (top >> shift) & 0xFF, b = (below >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, t + (b * keep + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

// An animation decoded frame after frame at one size; a frame before the
// last one decoded starts it again from the first.
struct CGImageSource::Impl::Sequence {
    virtual ~Sequence() = default;
    // Has to be set before restart(), as GifSequence sizes its canvas from it there.
    size_t width = 0, height = 0;  // the size frames are made at
    // Equals the number of frames composed since the last restart; picture() shows frame next - 1.
    size_t next = 0;               // the frame the next step decodes
    virtual bool restart(const Impl& src) = 0;
    // Decodes frame `next` into the canvas; false when it does not decode.
    virtual bool step(const Impl& src) = 0;
    virtual CGImageRef picture() = 0;
};

namespace {

// The canvas is composited at the asked size: each frame's rows go through
// the area reduction as a layer (covered pixels opaque, the rest clear) that
// is laid over what the earlier frames left. At the file's own size this is
// the exact composition; smaller, a clear pixel of a frame lets through the
// reduced canvas below it.
struct GifSequence : Impl::Sequence {
    // giflib keeps the address of this member, so the sequence has to stay where it was made while
    // gif is open.
    MemoryReader reader{nullptr};
    std::unique_ptr<GifFileType, GifCloser> gif;
    // canvas is the composition so far at the output size, saved is its copy from before a frame
    // that is to be undone, and layer is one row at the file's own width.
    std::vector<uint32_t> canvas, saved, layer;
    std::vector<GifByteType> line, frame;
    // Below the file's own size: the reduction of each frame's layer onto
    // the canvas (the sizes, and so its taps, are the sequence's).
    std::unique_ptr<kvgfx::AreaReducer> reducer;
    // What is to happen to the frame just drawn once the next one comes, with its rectangle in the
    // file's own pixels.
    struct Dispose {
        int mode = DISPOSAL_UNSPECIFIED;
        long x = 0, y = 0, w = 0, h = 0;
    } pending;

    bool restart(const Impl& src) override {
        reader = MemoryReader{&src.data};
        int err = 0;
        gif.reset(DGifOpen(&reader, gifRead, &err));
        if (!gif) return false;
        // The composition starts out fully clear, and the file is read again from its first byte.
        canvas.assign(width * height, 0);
        saved.clear();
        pending = {};
        next = 0;
        return true;
    }

    void dispose(const Impl& src) {
        if (pending.mode == DISPOSE_BACKGROUND) {
            // Destination pixels whose centre lies in the frame's rectangle.
            const double sx = double(src.width) / double(width), sy = double(src.height) / double(height);
            for (size_t y = 0; y < height; ++y) {
                // For a file 100 high shown at 50, sy is 2 and row 10 has its centre at 21. A
                // frame at y = 20 with height 10 therefore clears rows 10 to 14, the last centre
                // being 29.
                const double cy = (double(y) + 0.5) * sy;
                if (cy < double(pending.y) || cy >= double(pending.y + pending.h)) continue;
                for (size_t x = 0; x < width; ++x) {
                    const double cx = (double(x) + 0.5) * sx;
                    if (cx >= double(pending.x) && cx < double(pending.x + pending.w)) canvas[y * width + x] = 0;
                }
            }
        } else if (pending.mode == DISPOSE_PREVIOUS && !saved.empty()) {
            // Puts back the canvas as it was before the frame was drawn.
            canvas = saved;
        }
        pending = {};
    }

    bool step(const Impl& src) override {
        // These defaults hold for a frame that has no graphics control extension in front of it.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        for (;;) {
            GifRecordType type;
            if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return false;
            // Reaching the trailer means there is no further frame, which counts as a failed step.
            if (type == TERMINATE_RECORD_TYPE) return false;
            if (type == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* ext = nullptr;
                if (DGifGetExtension(gif.get(), &code, &ext) != GIF_OK) return false;
                if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
                // The remaining sub-blocks have to be read even when they are not used, or the
                // next record type would be taken from the middle of the extension.
                while (ext) {
                    if (DGifGetExtensionNext(gif.get(), &ext) != GIF_OK) return false;
                }
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE) return false;
            if (DGifGetImageDesc(gif.get()) != GIF_OK) return false;
            break;
        }
        const GifImageDesc desc = gif->Image;
        // A frame's own palette wins over the shared one. With neither, its rows are still read to
        // keep the stream in step, but nothing is drawn.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        const long fx = desc.Left, fy = desc.Top, fw = desc.Width, fh = desc.Height;
        // The order matters: the previous frame is disposed of first, so that the copy saved for
        // this one is the canvas this frame really starts from.
        dispose(src);
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
        // Comes before the line and interlace buffers are sized from the frame's dimensions.
        if (fw <= 0 || fh <= 0 || size_t(fw) * size_t(fh) > CGImage::kMaxPixels) return false;
        line.resize(size_t(fw));
        const size_t sw = src.width, sh = src.height;
        layer.resize(sw);
        // At the file's own size a frame's pixels go straight onto the canvas.
        const bool direct = sw == width && sh == height;
        // One reducer serves all the frames and is just reset between them; it is built for the
        // first frame that needs one.
        if (reducer) {
            reducer->reset();
        } else if (!direct) {
            reducer = std::make_unique<kvgfx::AreaReducer>(sw, sh, width, height, false,
                                                           [this](size_t y, const uint32_t* row) {
                                                               // The reducer hands over finished output rows, which
                                                               // are blended onto the canvas rather than copied, so
                                                               // earlier frames show through where this one is
                                                               // clear.
                                                               uint32_t* out = canvas.data() + y * width;
                                                               for (size_t x = 0; x < width; ++x)
                                                                   out[x] = over(row[x], out[x]);
                                                           });
        }
        // The opaque colour of a palette index; 0 (clear) for the frame's
        // transparent index and for indexes past the palette.
        const auto color = [&](int index) -> uint32_t {
            if (index == gcb.TransparentColor || index >= map->ColorCount) return 0;
            const GifColorType& c = map->Colors[index];
            return 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        };
        auto addRow = [&](long y, const GifByteType* indexes) {
            const long cy = fy + y;
            // Parts of a frame outside the file's canvas are dropped, here by row and below by
            // column.
            if (cy < 0 || cy >= long(sh)) return;
            if (direct) {
                if (!map) return;
                uint32_t* out = canvas.data() + size_t(cy) * width;
                for (long x = std::max(0L, -fx); x < fw && fx + x < long(sw); ++x) {
                    // The zero test cannot mistake black for clear, because an opaque black pixel
                    // is 0xFF000000.
                    if (const uint32_t pixel = color(indexes[x])) out[size_t(fx + x)] = pixel;
                }
                return;
            }
            // Clearing the row keeps the previous row's pixels out of this one and leaves the
            // columns beside the frame clear.
            std::fill(layer.begin(), layer.end(), 0u);
            if (map) {
                for (long x = 0; x < fw; ++x) {
                    const long cx = fx + x;
                    if (cx < 0 || cx >= long(sw)) continue;
                    if (const uint32_t pixel = color(indexes[x])) layer[size_t(cx)] = pixel;
                }
            }
            reducer->addRow(size_t(cy), layer.data());
        };
        if (desc.Interlace) {
            // Rows come in four passes; the frame's indexes are gathered first.
            frame.resize(size_t(fw) * size_t(fh));
            // For a frame 10 rows high the passes bring rows 0 and 8, then 4, then 2 and 6, then
            // 1, 3, 5, 7 and 9.
            static const long offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (long y = offsets[pass]; y < fh; y += steps[pass])
                    if (DGifGetLine(gif.get(), frame.data() + size_t(y) * size_t(fw), int(fw)) != GIF_OK) return false;
            for (long y = 0; y < fh; ++y) addRow(y, frame.data() + size_t(y) * size_t(fw));
            // clear() alone would keep the memory, which is as large as the whole frame, so the
            // capacity is given back too.
            frame.clear();
            frame.shrink_to_fit();
        } else {
            for (long y = 0; y < fh; ++y) {
                if (DGifGetLine(gif.get(), line.data(), int(fw)) != GIF_OK) return false;
                addRow(y, line.data());
            }
        }
        if (reducer) reducer->finish();
        // The library keeps a record of every frame it has read; a long
        // animation would pile them up.
        GifFreeSavedImages(gif.get());
        gif->ImageCount = 0;
        // Remembered rather than done now: picture() has to show this frame before it is disposed
        // of.
        pending = {gcb.DisposalMode, fx, fy, fw, fh};
        ++next;
        return true;
    }

    CGImageRef picture() override {
        Canvas out;
        if (!out.make(width, height, false)) return nullptr;
        // The canvas is copied so that later frames can go on changing it without touching
        // pictures already handed out. It goes row by row since the surface has its own stride.
        for (size_t y = 0; y < height; ++y) std::memcpy(out.row(y), canvas.data() + y * width, width * 4);
        cairo_surface_mark_dirty(out.surface.get());
        return out.image();
    }
};

struct WebPAnimSequence : Impl::Sequence {
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> dec{nullptr, WebPAnimDecoderDelete};
    // Points into the source's bytes, and the decoder goes on reading from there.
    WebPData webp{};
    Canvas out;  // the frame being made
    // Each frame's rows into `out`, reduced when the asked size is smaller.
    std::unique_ptr<RowSink> sink;
    // The latest finished frame is kept as an image because out gives its surface away as soon as
    // a frame is done.
    CGImageRef made;

    bool restart(const Impl& src) override {
        // The decoder is created once; later restarts rewind it, which spares parsing the file
        // again.
        if (!dec) {
            WebPAnimDecoderOptions options;
            if (!WebPAnimDecoderOptionsInit(&options)) return false;
            options.color_mode = MODE_bgrA;
            options.use_threads = 0;
            webp = WebPData{src.data.data(), src.data.size()};
            dec.reset(WebPAnimDecoderNew(&webp, &options));
            if (!dec) return false;
        } else {
            WebPAnimDecoderReset(dec.get());
        }
        next = 0;
        return true;
    }

    bool step(const Impl& src) override {
        // Set by the decoder to its own canvas, which its next frame overwrites, so the rows are
        // used up within this step.
        uint8_t* buf = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderHasMoreFrames(dec.get()) || !WebPAnimDecoderGetNext(dec.get(), &buf, &timestamp))
            return false;
        // Each frame needs a new surface, as the previous one now belongs to an image.
        if (!out.make(width, height, false)) return false;
        if (sink)
            sink->reset();
        else
            sink = std::make_unique<RowSink>(out, src.width, src.height, width, height, false);
        for (size_t y = 0; y < src.height; ++y)
            sink->add(y, reinterpret_cast<const uint32_t*>(buf + y * src.width * 4));
        sink->finish();
        cairo_surface_mark_dirty(out.surface.get());
        made = out.image();
        ++next;
        return made != nullptr;
    }

    CGImageRef picture() override { return made; }
};

// Frame `index` at w x h from the source's sequence (made or started again
// as needed); the caller holds the source's lock.
CGImageRef sequenceFrame(Impl& src, size_t index, size_t w, size_t h) {
    if (index >= src.delays.size()) return nullptr;
    auto& seq = src.sequence;
    // With next = 5, asking for frame 5 takes one step and asking for frame 3 starts over and
    // takes four. Frame 4, the one last decoded, also starts over, so repeated requests are better
    // served by KVAnimatedFrames.
    if (!seq || seq->width != w || seq->height != h || seq->next > index) {
        // A change of size needs a new sequence, since its buffers are made for one size; going
        // backwards at the same size reuses it.
        if (!seq || seq->width != w || seq->height != h) {
            if (src.kind == Impl::Kind::GIF)
                seq = std::make_shared<GifSequence>();
            else
                seq = std::make_shared<WebPAnimSequence>();
            seq->width = w;
            seq->height = h;
        }
        if (!seq->restart(src)) {
            seq.reset();
            return nullptr;
        }
    }
    // Frames in between are decoded as well, because each one is composed onto what the earlier
    // ones left.
    while (seq->next <= index) {
        if (!seq->step(src)) {
            // A sequence that failed midway is dropped, so the next request begins with a new one
            // and not from a half-read stream.
            seq.reset();
            return nullptr;
        }
    }
    return seq->picture();
}

// ------------------------------------------------------------ reading the structure

// Walks a GIF's blocks: the frames and their delays, the loop count, and
// every frame's size checked before the library allocates anything for it.
bool probeGIF(const NSData& d, Impl& out) {
    // 13 bytes are the 6 of the signature and the 7 of the screen descriptor.
    if (d.size() < 13) return false;
    out.width = size_t(d[6] | d[7] << 8);
    out.height = size_t(d[8] | d[9] << 8);
    size_t pos = 13;
    // The low three bits n stand for 2^(n+1) colours of 3 bytes: 7 gives 3 << 8 = 768 bytes.
    if (d[10] & 0x80) pos += size_t{3} << ((d[10] & 7) + 1);  // global colour table
    int loop = 1;                                             // no looping extension: shown once
    double delay = 0;
    std::vector<double> delays;
    size_t firstW = 0, firstH = 0;
    bool complete = false;  // a file cut short is no picture, as a PNG or JPEG without its end
    // Each sub-block is a length byte and that many bytes, and a length of 0 ends the chain. pos
    // ends one past that zero, and beyond d.size() when the chain is cut short.
    auto skipSubBlocks = [&] {
        while (pos < d.size() && d[pos] != 0) pos += size_t{d[pos]} + 1;
        ++pos;
    };
    while (pos < d.size()) {
        const uint8_t kind = d[pos++];
        if (kind == 0x3B) {  // trailer
            complete = true;
            break;
        }
        if (kind == 0x21) {  // extension: label, then sub-blocks
            if (pos + 1 >= d.size()) break;
            const uint8_t label = d[pos++];
            if (label == 0xF9 && pos + 5 <= d.size() && d[pos] >= 4) {
                // The delay is in hundredths of a second, so 10 means 0.1 s. It is held until the
                // next image block. pos is not moved here, so skipSubBlocks still starts at the
                // block's length byte.
                delay = double(d[pos + 2] | d[pos + 3] << 8) / 100.0;
            } else if (label == 0xFF && pos + 16 <= d.size() && d[pos] == 11 &&
                       (std::memcmp(&d[pos + 1], "NETSCAPE2.0", 11) == 0 ||
                        std::memcmp(&d[pos + 1], "ANIMEXTS1.0", 11) == 0) &&
                       d[pos + 12] >= 3 && d[pos + 13] == 1) {
                // The count follows the 11-byte name and a sub-block with id 1; in this format 0
                // stands for endless repetition.
                loop = d[pos + 14] | d[pos + 15] << 8;
            }
            skipSubBlocks();
        } else if (kind == 0x2C) {          // image: descriptor, colour table, LZW size, sub-blocks
            if (pos + 9 > d.size()) break;  // cut short
            const size_t w = d[pos + 4] | d[pos + 5] << 8, h = d[pos + 6] | d[pos + 7] << 8;
            if (!sizeAccepted(w, h)) return false;
            // The first frame's size stands in later for a screen descriptor that gives 0.
            if (delays.empty()) {
                firstW = w;
                firstH = h;
            }
            const uint8_t flags = d[pos + 8];
            pos += 9;
            if (flags & 0x80) pos += size_t{3} << ((flags & 7) + 1);
            // Steps over the byte with the LZW code size, which comes before the compressed
            // sub-blocks.
            ++pos;
            skipSubBlocks();
            // The image data ran past the end of the file. The frame is not counted, and complete
            // stays false, so the whole file is refused.
            if (pos > d.size()) break;
            delays.push_back(delay);
            // A control extension applies to the one image after it, so its delay is not carried
            // over.
            delay = 0;
        } else {
            break;  // malformed past here
        }
    }
    if (delays.empty() || !complete) return false;
    if (out.width == 0 || out.height == 0) {
        out.width = firstW;
        out.height = firstH;
    }
    if (!sizeAccepted(out.width, out.height)) return false;
    const bool animated = delays.size() > 1;
    if (animated) {
        // Delays of 10 ms or less become 100 ms: a stored 1 or 0 turns into 0.1 s, while 2 stays
        // 0.02 s. The 1e-9 makes the comparison hold for an exact 0.01.
        for (double& v : delays)
            if (v <= 0.01 + 1e-9) v = 0.1;
        out.loopCount = loop;
    } else {
        // A single frame is a still picture, so any delay or loop count in the file is dropped.
        delays = {0};
        out.loopCount = 0;
    }
    out.delays = std::move(delays);
    return true;
}

bool probeWebP(const NSData& d, Impl& out) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(d.data(), d.size(), &features) != VP8_STATUS_OK) return false;
    out.width = size_t(features.width);
    out.height = size_t(features.height);
    if (!features.has_animation) {
        if (!sizeAccepted(out.width, out.height)) return false;
        // Format 2 is libwebp's mark for a lossless picture; kvDecodeRefusal and kvDecodeBytes
        // depend on it.
        out.lossless = features.format == 2;
        out.delays = {0};
        return true;
    }
    const WebPData webp{d.data(), d.size()};
    std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&webp), WebPDemuxDelete);
    if (!demux) return false;
    // The caller has set the still kind; this switches kvImageAtIndex over to the frame sequence.
    out.kind = Impl::Kind::AnimatedWebP;
    out.width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    out.height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    if (!sizeAccepted(out.width, out.height)) return false;
    out.loopCount = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_LOOP_COUNT));
    const uint32_t frames = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
    WebPIterator iter;
    // The demuxer counts frames from 1. Durations are in milliseconds, and very short ones are
    // lengthened as for GIF.
    for (uint32_t i = 1; i <= frames; ++i) {
        if (!WebPDemuxGetFrame(demux.get(), int(i), &iter)) return false;
        double delay = iter.duration / 1000.0;
        if (delay <= 0.01 + 1e-9) delay = 0.1;
        out.delays.push_back(delay);
        WebPDemuxReleaseIterator(&iter);
    }
    return !out.delays.empty();
}

}  // namespace

CGImageSourceRef CGImageSource::createWithData(const NSData& data) {
    auto impl = std::make_shared<Impl>();
    if (startsWith(data, "\x89PNG\r\n\x1a\n", 8)) {
        impl->kind = Impl::Kind::PNG;
        impl->type = kPNG;
        // 33 bytes are the signature of 8 and a complete IHDR chunk of 25, so the fixed offsets
        // read below are all present.
        if (data.size() < 33 || std::memcmp(data.data() + 12, "IHDR", 4) != 0 || !endsWithin(data, "IEND", 4))
            return nullptr;
        const uint8_t* d = data.data();
        // PNG numbers are big-endian: the bytes 0, 0, 4, 0 give a width of 1024.
        impl->width = size_t(d[16]) << 24 | size_t(d[17]) << 16 | size_t(d[18]) << 8 | d[19];
        impl->height = size_t(d[20]) << 24 | size_t(d[21]) << 16 | size_t(d[22]) << 8 | d[23];
        // Byte 28 is the last field of IHDR, the interlace method, with 0 for none.
        impl->interlaced = d[28] != 0;
        impl->delays = {0};
    } else if (startsWith(data, "\xFF\xD8\xFF", 3)) {
        impl->kind = Impl::Kind::JPEG;
        impl->type = kJPEG;
        JpegHeader header;
        if (!readJpegHeader(data, header)) return nullptr;
        impl->width = header.width;
        impl->height = header.height;
        impl->coefficientBytes = header.coefficientBytes;
        impl->orientation = KVOrientationFromEXIF(header.orientation);
        impl->delays = {0};
    } else if (startsWith(data, "GIF87a", 6) || startsWith(data, "GIF89a", 6)) {
        impl->kind = Impl::Kind::GIF;
        impl->type = kGIF;
        if (!probeGIF(data, *impl)) return nullptr;
    } else if (startsWith(data, "RIFF", 4) && startsWith(data, "WEBP", 4, 8)) {
        impl->kind = Impl::Kind::WebP;
        impl->type = kWebP;
        if (!probeWebP(data, *impl)) return nullptr;
    } else {
        return nullptr;
    }
    // A common check for all formats, so later code can multiply the sides without testing them
    // again.
    if (!sizeAccepted(impl->width, impl->height)) return nullptr;
    impl->data = data;
    return std::make_shared<CGImageSource>(std::move(impl));
}

const std::string& CGImageSource::type() const {
    return impl_->type;
}
size_t CGImageSource::count() const {
    return impl_->delays.size();
}
size_t CGImageSource::pixelWidth() const {
    return impl_->width;
}
size_t CGImageSource::pixelHeight() const {
    return impl_->height;
}
double CGImageSource::delayTimeAtIndex(size_t index) const {
    return index < impl_->delays.size() ? impl_->delays[index] : 0;
}
int CGImageSource::loopCount() const {
    return impl_->loopCount;
}
UIImageOrientation CGImageSource::orientation() const {
    return impl_->orientation;
}

size_t CGImageSource::kvDecodeBytes(size_t width, size_t height) const {
    const Impl& s = *impl_;
    const size_t W = s.width, H = s.height;
    size_t w = std::min(width, W), h = std::min(height, H);
    // The same limit kvImageAtIndex applies, so the estimate is for the size that would really be
    // decoded.
    KVFitPixelCount(w, h, KVImagePixelBudget());
    size_t held = w * h * 4 + kvgfx::AreaReducer::workingBytes(W, w);
    switch (s.kind) {
        case Impl::Kind::PNG:
            // For 4000 x 3000 this is 48,000,000 bytes when interlaced and 16,000 when one row is
            // enough.
            held += s.interlaced ? W * H * 4 : W * 4;
            break;
        case Impl::Kind::JPEG:
            held += s.coefficientBytes ? s.coefficientBytes : W * 16 * 4;
            break;
        case Impl::Kind::GIF:
            // The canvas and its saved copy at the output size, plus one row at the file's width
            // as 4-byte pixels and as 1-byte indexes.
            held += w * h * 4 * 2 + W * 5;
            break;
        case Impl::Kind::WebP:
            held += s.lossless ? W * H * 4 : W * 64;
            break;
        case Impl::Kind::AnimatedWebP:
            held += W * H * 4 * 2;
            break;
    }
    return held;
}

namespace {

std::string mebibytes(size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MiB", double(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

// An empty string means the file may be decoded; otherwise the text names the need and the limit.
std::string CGImageSource::kvDecodeRefusal() const {
    const Impl& s = *impl_;
    const size_t hold = KVImageCodecHoldBytes(), pixels = s.width * s.height;
    const std::string size = std::to_string(s.width) + " x " + std::to_string(s.height) + " pixels";
    const auto refusal = [&](const std::string& what, size_t needs, size_t limit) {
        return what + " of " + size + " needs " + mebibytes(needs) + " held at once, more than the " +
               mebibytes(limit) + " a decode may hold";
    };
    switch (s.kind) {
        case Impl::Kind::JPEG:
            if (s.coefficientBytes > hold) return refusal("A progressive JPEG", s.coefficientBytes, hold);
            break;
        case Impl::Kind::PNG:
            if (s.interlaced && pixels * 4 > hold) return refusal("An interlaced PNG", pixels * 4, hold);
            break;
        case Impl::Kind::WebP:
            // The lossless decoder holds every pixel of the picture.
            if (s.lossless && pixels * 4 > hold) return refusal("A lossless WebP", pixels * 4, hold);
            break;
        // With the default budget a canvas of 4096 x 4096 just passes, since twice its 16,777,216
        // pixels is exactly the budget.
        case Impl::Kind::AnimatedWebP:
            // libwebp composites at the canvas's size, two canvases at a time.
            if (pixels * 2 > KVImagePixelBudget())
                return refusal("An animated WebP", pixels * 8, KVImagePixelBudget() * 4);
            break;
        // A GIF's canvas is made at the requested size, which the budget already limits, so there
        // is no refusal for it here.
        case Impl::Kind::GIF:
            break;
    }
    return {};
}

CGImageRef CGImageSource::kvImageAtIndex(size_t index, size_t width, size_t height) const {
    Impl& s = *impl_;
    if (index >= s.delays.size() || width == 0 || height == 0) return nullptr;
    if (!kvDecodeRefusal().empty()) return nullptr;
    // Each request is held to the budget, even one for the file's own size, so the image can come
    // out smaller than asked.
    KVFitPixelCount(width, height, KVImagePixelBudget());
    const size_t w = std::min(width, s.width), h = std::min(height, s.height);
    CGImageRef image;
    switch (s.kind) {
        case Impl::Kind::PNG:
            image = decodePNG(s, w, h);
            break;
        case Impl::Kind::JPEG:
            image = decodeJPEG(s, w, h);
            break;
        case Impl::Kind::WebP:
            image = decodeWebP(s, w, h);
            break;
        case Impl::Kind::GIF:
        case Impl::Kind::AnimatedWebP: {
            // A sequence is shared state that moves with every frame, so animations decode one
            // request at a time. The still decoders keep their state in locals and take no lock.
            std::lock_guard lock(s.mutex);
            image = sequenceFrame(s, index, w, h);
            break;
        }
    }
    if (!image) return nullptr;
    // Asked larger than the file: the whole picture, enlarged.
    if (image->width() != width || image->height() != height) return KVImageCreateScaled(image, width, height);
    return image;
}

CGImageRef CGImageSource::imageAtIndex(size_t index) const {
    return kvImageAtIndex(index, impl_->width, impl_->height);
}

// ------------------------------------------------------------ frames of an animation

struct KVAnimatedFrames::Held {
    std::mutex mutex;
    std::list<std::pair<size_t, CGImageRef>> frames;  // front: the latest asked
    size_t bytes = 0;
};

std::shared_ptr<KVAnimatedFrames> KVAnimatedFrames::create(const CGImageSourceRef& source, size_t width,
                                                           size_t height) {
    // A still picture gives null, so callers can use the result to tell whether there is anything
    // to animate.
    if (!source || source->count() < 2 || width == 0 || height == 0) return nullptr;
    return std::make_shared<KVAnimatedFrames>(source, width, height);
}

KVAnimatedFrames::KVAnimatedFrames(CGImageSourceRef source, size_t width, size_t height)
    : source_(std::move(source)), width_(width), height_(height), held_(std::make_shared<Held>()) {
    // Fitted once here, so each frame is asked for at the same size and the byte sums below stay
    // consistent.
    KVFitPixelCount(width_, height_, KVImagePixelBudget());
    for (size_t i = 0; i < source_->count(); ++i) {
        delays_.push_back(source_->delayTimeAtIndex(i));
        duration_ += delays_.back();
    }
}

CGImageRef KVAnimatedFrames::frameAtIndex(size_t index) const {
    if (index >= delays_.size()) return nullptr;
    // Held during the decode too, so two callers asking for the same missing frame do not both
    // decode it. The source's own mutex is taken inside this one.
    std::lock_guard lock(held_->mutex);
    auto& frames = held_->frames;
    for (auto it = frames.begin(); it != frames.end(); ++it) {
        if (it->first != index) continue;
        // Moves the entry to the front without copying, which keeps the list in order of last use.
        frames.splice(frames.begin(), frames, it);
        return frames.front().second;
    }
    CGImageRef frame = source_->kvImageAtIndex(index, width_, height_);
    if (!frame) return nullptr;
    const size_t bytes = frame->width() * frame->height() * 4;
    frames.emplace_front(index, frame);
    held_->bytes += bytes;
    // The least recently used frames go first, but two stay however large they are, so the limit
    // can be exceeded by big frames.
    while (frames.size() > 2 && held_->bytes > kHeldBytes) {
        held_->bytes -= frames.back().second->width() * frames.back().second->height() * 4;
        frames.pop_back();
    }
    return frame;
}

size_t KVAnimatedFrames::heldBytes() const {
    std::lock_guard lock(held_->mutex);
    return held_->bytes;
}

size_t KVAnimatedFrames::maxHeldBytes() const {
    const size_t frame = width_ * height_ * 4;
    // The cache holds at most the byte limit or two frames, whichever is more, and no more than
    // the whole animation: three frames of 1000 x 1000 cannot pass 12,000,000 bytes.
    return std::min(std::max(kHeldBytes, 2 * frame), frame * count());
}

CGImageSourceRef CGImageSourceCreateWithData(const NSData& data) {
    return CGImageSource::createWithData(data);
}
size_t CGImageSourceGetCount(const CGImageSourceRef& source) {
    // A null source counts as having no frames; the wrappers around it likewise give an empty type
    // or no image.
    return source ? source->count() : 0;
}
std::string CGImageSourceGetType(const CGImageSourceRef& source) {
    return source ? source->type() : std::string();
}
CGImageRef CGImageSourceCreateImageAtIndex(const CGImageSourceRef& source, size_t index) {
    return source ? source->imageAtIndex(index) : nullptr;
}

CGImageRef CGImageSourceCreateThumbnailAtIndex(const CGImageSourceRef& source, size_t index,
                                               const CGImageSourceThumbnailOptions& options) {
    if (!source) return nullptr;
    // With neither creation flag set there is nothing to return, because embedded thumbnails are
    // not looked for.
    if (!options.createThumbnailFromImageAlways && !options.createThumbnailFromImageIfAbsent) return nullptr;
    size_t w = source->pixelWidth(), h = source->pixelHeight();
    if (options.maxPixelSize) {
        const double side = static_cast<double>(std::max<size_t>(1, *options.maxPixelSize));
        // The box is square, so the longer side is limited whichever way the picture lies, and
        // turning it afterwards keeps the limit. 4000 x 3000 with a limit of 200 gives 200 x 150.
        KVFittedPixelSize(w, h, side, side, false, w, h);
    }
    CGImageRef image = source->kvImageAtIndex(index, w, h);
    if (image && options.createThumbnailWithTransform) image = KVImageCreateOriented(image, source->orientation());
    return image;
}

// ------------------------------------------------------------ encoding

namespace {

// The compressed bytes of a JPEG encode, owned outside the setjmp frame.
struct JpegEncoded {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates with malloc, hence free. The pointer starts null, so an encode that
    // fails early is covered.
    ~JpegEncoded() { std::free(buffer); }
};

bool runJpegEncode(const std::vector<uint8_t>& rgb, size_t w, size_t h, int quality, JpegEncoded& out) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // The final pointer and length are stored by jpeg_finish_compress, so neither is read before
    // that.
    jpeg_mem_dest(&cinfo, &out.buffer, &out.size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Depends on in_color_space being set and overwrites the other parameters, so it sits between
    // the input description and the quality.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's signature lacks const, but the encoder just reads the row.
        auto row = const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(cinfo.next_scanline) * w * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

std::optional<NSData> KVImageEncodePNG(const CGImage& image) {
    const std::vector<uint8_t> rgba = image.rgbaData();
    png_image png;
    // libpng's simplified interface expects a zeroed structure with the version filled in.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> source;
    const void* pixels = rgba.data();
    // An opaque picture is written without its alpha channel, 3 bytes per pixel instead of 4.
    if (image.isOpaque()) {
        png.format = PNG_FORMAT_RGB;
        const size_t count = image.width() * image.height();
        source.resize(count * 3);
        for (size_t i = 0; i < count; ++i) std::memcpy(&source[i * 3], &rgba[i * 4], 3);
        pixels = source.data();
    }
    // Compressing is nearly all the cost of an encode, so it runs once, into a
    // buffer of the format's worst-case size (never touched beyond what the
    // stream fills), rather than once to learn the size and again to write.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    // Allocated without throwing, so running out of memory gives an empty result. The array is
    // left uninitialised, which keeps unused pages untouched.
    const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer) return std::nullopt;
    // size goes in as the buffer's capacity and comes back as the number of bytes written. The row
    // stride of 0 means tightly packed rows.
    if (!png_image_write_to_memory(&png, buffer.get(), &size, 0, pixels, 0, nullptr)) return std::nullopt;
    return NSData(buffer.get(), buffer.get() + size);
}

std::optional<NSData> KVImageEncodeJPEG(const CGImage& image, double quality) {
    const size_t w = image.width(), h = image.height();
    // RGB composited over black: the premultiplied colour.
    std::vector<uint8_t> rgb(w * h * 3);
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const KVRGBA p = image.pixelAt(x, y);
            uint8_t* d = &rgb[(y * w + x) * 3];
            // Multiplying by alpha fades a pixel toward black: 200 at alpha 128 becomes 100, and a
            // clear pixel becomes black.
            d[0] = static_cast<uint8_t>((p.r * p.a + 127) / 255);
            d[1] = static_cast<uint8_t>((p.g * p.a + 127) / 255);
            d[2] = static_cast<uint8_t>((p.b * p.a + 127) / 255);
        }
    }
    if (!std::isfinite(quality)) quality = 1;
    // Maps 0.8 to 80. Zero and negative values end at 1 and anything above 1 at 100, the range
    // libjpeg works with.
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    JpegEncoded encoded;
    if (!runJpegEncode(rgb, w, h, q, encoded)) return std::nullopt;
    return NSData(encoded.buffer, encoded.buffer + encoded.size);
}
