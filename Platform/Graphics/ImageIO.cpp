#include "Graphics/ImageIO.h"

#include "Graphics/CairoSupport.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

const std::string kPNG = "public.png";
const std::string kJPEG = "public.jpeg";
const std::string kGIF = "com.compuserve.gif";
const std::string kWebP = "org.webmproject.webp";

bool sizeAccepted(size_t w, size_t h) {
    return w > 0 && h > 0 && w <= CGImage::kMaxSide && h <= CGImage::kMaxSide && w * h <= CGImage::kMaxPixels;
}

bool startsWith(const NSData& d, const char* magic, size_t n, size_t at = 0) {
    return d.size() >= at + n && std::memcmp(d.data() + at, magic, n) == 0;
}

// ------------------------------------------------------------ PNG

CGImageSourceRef decodePNG(const NSData& data) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return nullptr;
    if (!sizeAccepted(image.width, image.height)) {
        png_image_free(&image);
        return nullptr;
    }
    const bool opaque = (image.format & PNG_FORMAT_FLAG_ALPHA) == 0 && image.colormap_entries == 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    bool reallyOpaque = opaque;
    if (!opaque) {
        // A palette without transparency is still opaque.
        reallyOpaque = true;
        for (size_t i = 3; i < pixels.size(); i += 4) {
            if (pixels[i] != 255) {
                reallyOpaque = false;
                break;
            }
        }
    }
    auto cg = CGImage::createWithRGBA(image.width, image.height, pixels.data(), 0, reallyOpaque);
    if (!cg) return nullptr;
    return std::make_shared<CGImageSource>(kPNG, std::vector<CGImageSource::Frame>{{cg, 0}}, 0, UIImageOrientationUp);
}

// ------------------------------------------------------------ JPEG

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

uint32_t readU32(const uint8_t* p, bool le) {
    return le ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24)
              : (uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24);
}
uint16_t readU16(const uint8_t* p, bool le) { return le ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[1] | p[0] << 8); }

// The orientation tag (0x0112) of IFD0 of an EXIF block; 1 when absent.
int exifOrientation(const uint8_t* p, size_t n) {
    if (n < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return 1;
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
    if (ifd > n || n - ifd < 2) return 1;
    const uint16_t entries = readU16(p + ifd, le);
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + size_t{12} * i;
        if (at + 12 > n) break;
        if (readU16(p + at, le) == 0x0112 && readU16(p + at + 2, le) == 3) {
            const int v = readU16(p + at + 8, le);
            return v >= 1 && v <= 8 ? v : 1;
        }
    }
    return 1;
}

// What a JPEG decode produces. Kept outside the function that calls setjmp,
// so a longjmp out of libjpeg leaves no local object in doubt.
struct JpegDecoded {
    // An opaque colour picture is decoded straight into the image surface
    // (libjpeg's BGRX rows are cairo's RGB24 pixels on a little-endian
    // machine); CMYK goes through `pixels` to be converted.
    kvgfx::SurfacePtr surface;
    std::vector<uint8_t> pixels;
    size_t width = 0, height = 0;
    int orientation = 1;
    bool cmyk = false, inverted = false;
};

bool runJpegDecode(const NSData& data, JpegDecoded& out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) {
            out.orientation = exifOrientation(m->data, m->data_length);
            break;
        }
    }
    if (!sizeAccepted(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool direct = !out.cmyk && kLittleEndian;
    cinfo.out_color_space = out.cmyk ? JCS_CMYK : direct ? JCS_EXT_BGRX : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    unsigned char* rows;
    size_t stride;
    if (direct) {
        out.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(out.width),
                                                     static_cast<int>(out.height)));
        if (cairo_surface_status(out.surface.get()) != CAIRO_STATUS_SUCCESS) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        cairo_surface_flush(out.surface.get());
        rows = cairo_image_surface_get_data(out.surface.get());
        stride = static_cast<size_t>(cairo_image_surface_get_stride(out.surface.get()));
    } else {
        out.pixels.resize(out.width * out.height * 4);
        rows = out.pixels.data();
        stride = out.width * 4;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rows + static_cast<size_t>(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    out.inverted = cinfo.saw_Adobe_marker;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

CGImageSourceRef decodeJPEG(const NSData& data) {
    JpegDecoded d;
    if (!runJpegDecode(data, d)) return nullptr;
    if (d.surface) {
        auto cg = CGImage::createAdoptingSurface(d.surface.release());
        if (!cg) return nullptr;
        return std::make_shared<CGImageSource>(kJPEG, std::vector<CGImageSource::Frame>{{cg, 0}}, 0,
                                               KVOrientationFromEXIF(d.orientation));
    }
    if (d.cmyk) {
        for (size_t i = 0; i < d.pixels.size(); i += 4) {
            uint32_t c = d.pixels[i], m = d.pixels[i + 1], y = d.pixels[i + 2], k = d.pixels[i + 3];
            if (!d.inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            d.pixels[i] = static_cast<uint8_t>(c * k / 255);
            d.pixels[i + 1] = static_cast<uint8_t>(m * k / 255);
            d.pixels[i + 2] = static_cast<uint8_t>(y * k / 255);
            d.pixels[i + 3] = 255;
        }
    }
    auto cg = CGImage::createWithRGBA(d.width, d.height, d.pixels.data(), 0, true);
    if (!cg) return nullptr;
    return std::make_shared<CGImageSource>(kJPEG, std::vector<CGImageSource::Frame>{{cg, 0}}, 0,
                                           KVOrientationFromEXIF(d.orientation));
}

// The compressed bytes of a JPEG encode, owned outside the setjmp frame.
struct JpegEncoded {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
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
    jpeg_mem_dest(&cinfo, &out.buffer, &out.size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto row = const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(cinfo.next_scanline) * w * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// ------------------------------------------------------------ GIF

struct MemoryReader {
    const NSData* data;
    size_t pos = 0;
};

int gifRead(GifFileType* gif, GifByteType* buf, int len) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(len, 0)), r->data->size() - r->pos);
    std::memcpy(buf, r->data->data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* g) const {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};

int gifLoopCount(const GifFileType* gif) {
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& img = gif->SavedImages[i];
        for (int b = 0; b + 1 < img.ExtensionBlockCount; ++b) {
            const ExtensionBlock& app = img.ExtensionBlocks[b];
            if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount >= 11 &&
                (std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 || std::memcmp(app.Bytes, "ANIMEXTS1.0", 11) == 0)) {
                const ExtensionBlock& sub = img.ExtensionBlocks[b + 1];
                if (sub.Function == CONTINUE_EXT_FUNC_CODE && sub.ByteCount >= 3 && sub.Bytes[0] == 1) {
                    return sub.Bytes[1] | sub.Bytes[2] << 8;
                }
            }
        }
    }
    return 1;  // no looping extension: shown once
}

// Walks the file's blocks and checks the frame sizes before the library
// allocates a raster for each frame as its descriptor says.
bool gifWithinBudget(const NSData& d) {
    size_t pos = 13;
    if (d.size() < pos) return false;
    if (d[10] & 0x80) pos += size_t{3} << ((d[10] & 7) + 1);  // global colour table
    size_t total = 0;
    auto skipSubBlocks = [&] {
        while (pos < d.size() && d[pos] != 0) pos += size_t{d[pos]} + 1;
        ++pos;
    };
    while (pos < d.size()) {
        const uint8_t kind = d[pos++];
        if (kind == 0x3B) break;  // trailer
        if (kind == 0x21) {       // extension: label, then sub-blocks
            ++pos;
            skipSubBlocks();
        } else if (kind == 0x2C) {  // image: descriptor, colour table, LZW size, sub-blocks
            if (pos + 9 > d.size()) return true;  // truncated: the library reports it
            const size_t w = d[pos + 4] | d[pos + 5] << 8, h = d[pos + 6] | d[pos + 7] << 8;
            total += w * h;
            if (total > CGImage::kMaxPixels) return false;
            const uint8_t flags = d[pos + 8];
            pos += 9;
            if (flags & 0x80) pos += size_t{3} << ((flags & 7) + 1);
            ++pos;
            skipSubBlocks();
        } else {
            return true;  // malformed: the library reports it
        }
    }
    return true;
}

CGImageSourceRef decodeGIF(const NSData& data) {
    if (!gifWithinBudget(data)) return nullptr;
    MemoryReader reader{&data};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, gifRead, &err));
    if (!gif) return nullptr;
    if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount <= 0) return nullptr;
    size_t cw = static_cast<size_t>(std::max(0, static_cast<int>(gif->SWidth)));
    size_t ch = static_cast<size_t>(std::max(0, static_cast<int>(gif->SHeight)));
    if (cw == 0 || ch == 0) {
        cw = static_cast<size_t>(std::max(0, static_cast<int>(gif->SavedImages[0].ImageDesc.Width)));
        ch = static_cast<size_t>(std::max(0, static_cast<int>(gif->SavedImages[0].ImageDesc.Height)));
    }
    if (!sizeAccepted(cw, ch) || static_cast<size_t>(gif->ImageCount) * cw * ch > CGImage::kMaxPixels) {
        return nullptr;
    }
    std::vector<uint8_t> canvas(cw * ch * 4, 0), saved;
    std::vector<CGImageSource::Frame> frames;
    const bool animated = gif->ImageCount > 1;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& img = gif->SavedImages[i];
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif.get(), i, &gcb);
        const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
        const long fx = img.ImageDesc.Left, fy = img.ImageDesc.Top;
        const long fw = img.ImageDesc.Width, fh = img.ImageDesc.Height;
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
        if (map && img.RasterBits && fw > 0 && fh > 0) {
            for (long y = 0; y < fh; ++y) {
                const long cy = fy + y;
                if (cy < 0 || cy >= static_cast<long>(ch)) continue;
                for (long x = 0; x < fw; ++x) {
                    const long cx = fx + x;
                    if (cx < 0 || cx >= static_cast<long>(cw)) continue;
                    const int index = img.RasterBits[y * fw + x];
                    if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[index];
                    uint8_t* d = &canvas[(static_cast<size_t>(cy) * cw + static_cast<size_t>(cx)) * 4];
                    d[0] = c.Red;
                    d[1] = c.Green;
                    d[2] = c.Blue;
                    d[3] = 255;
                }
            }
        }
        double delay = gcb.DelayTime / 100.0;
        if (animated && delay <= 0.01 + 1e-9) delay = 0.1;
        auto cg = CGImage::createWithRGBA(cw, ch, canvas.data());
        if (!cg) return nullptr;
        frames.push_back({cg, delay});
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (long y = std::max(0L, fy); y < std::min<long>(fy + fh, static_cast<long>(ch)); ++y) {
                for (long x = std::max(0L, fx); x < std::min<long>(fx + fw, static_cast<long>(cw)); ++x) {
                    std::memset(&canvas[(static_cast<size_t>(y) * cw + static_cast<size_t>(x)) * 4], 0, 4);
                }
            }
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = saved;
        }
    }
    return std::make_shared<CGImageSource>(kGIF, std::move(frames), animated ? gifLoopCount(gif.get()) : 0,
                                           UIImageOrientationUp);
}

// ------------------------------------------------------------ WebP

CGImageSourceRef decodeWebP(const NSData& data) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK) return nullptr;
    if (!sizeAccepted(static_cast<size_t>(features.width), static_cast<size_t>(features.height))) return nullptr;
    if (!features.has_animation) {
        int w = 0, h = 0;
        uint8_t* rgba = WebPDecodeRGBA(data.data(), data.size(), &w, &h);
        if (!rgba) return nullptr;
        auto cg = CGImage::createWithRGBA(static_cast<size_t>(w), static_cast<size_t>(h), rgba, 0, !features.has_alpha);
        WebPFree(rgba);
        if (!cg) return nullptr;
        return std::make_shared<CGImageSource>(kWebP, std::vector<CGImageSource::Frame>{{cg, 0}}, 0,
                                               UIImageOrientationUp);
    }
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return nullptr;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData webp{data.data(), data.size()};
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> dec(WebPAnimDecoderNew(&webp, &options),
                                                                     WebPAnimDecoderDelete);
    if (!dec) return nullptr;
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(dec.get(), &info)) return nullptr;
    if (!sizeAccepted(info.canvas_width, info.canvas_height) ||
        size_t{info.frame_count} * info.canvas_width * info.canvas_height > CGImage::kMaxPixels) {
        return nullptr;
    }
    std::vector<CGImageSource::Frame> frames;
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(dec.get())) {
        uint8_t* buf = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(dec.get(), &buf, &timestamp)) return nullptr;
        auto cg = CGImage::createWithRGBA(info.canvas_width, info.canvas_height, buf);
        if (!cg) return nullptr;
        double delay = (timestamp - previous) / 1000.0;
        if (delay <= 0.01 + 1e-9) delay = 0.1;
        previous = timestamp;
        frames.push_back({cg, delay});
    }
    if (frames.empty()) return nullptr;
    return std::make_shared<CGImageSource>(kWebP, std::move(frames), static_cast<int>(info.loop_count),
                                           UIImageOrientationUp);
}

}  // namespace

CGImageSourceRef CGImageSource::createWithData(const NSData& data) {
    if (startsWith(data, "\x89PNG\r\n\x1a\n", 8)) return decodePNG(data);
    if (startsWith(data, "\xFF\xD8\xFF", 3)) return decodeJPEG(data);
    if (startsWith(data, "GIF87a", 6) || startsWith(data, "GIF89a", 6)) return decodeGIF(data);
    if (startsWith(data, "RIFF", 4) && startsWith(data, "WEBP", 4, 8)) return decodeWebP(data);
    return nullptr;
}

CGImageSourceRef CGImageSourceCreateWithData(const NSData& data) { return CGImageSource::createWithData(data); }
size_t CGImageSourceGetCount(const CGImageSourceRef& source) { return source ? source->count() : 0; }
std::string CGImageSourceGetType(const CGImageSourceRef& source) { return source ? source->type() : std::string(); }
CGImageRef CGImageSourceCreateImageAtIndex(const CGImageSourceRef& source, size_t index) {
    return source ? source->imageAtIndex(index) : nullptr;
}

CGImageRef CGImageSourceCreateThumbnailAtIndex(const CGImageSourceRef& source, size_t index,
                                               const CGImageSourceThumbnailOptions& options) {
    if (!source) return nullptr;
    if (!options.createThumbnailFromImageAlways && !options.createThumbnailFromImageIfAbsent) return nullptr;
    CGImageRef image = source->imageAtIndex(index);
    if (!image) return nullptr;
    if (options.createThumbnailWithTransform) image = KVImageCreateOriented(image, source->orientation());
    if (!image || !options.maxPixelSize) return image;
    const size_t maxSide = std::max<size_t>(1, *options.maxPixelSize);
    const size_t w = image->width(), h = image->height();
    if (std::max(w, h) <= maxSide) return image;
    const double s = static_cast<double>(maxSide) / static_cast<double>(std::max(w, h));
    const auto tw = static_cast<size_t>(std::max(1.0, std::round(static_cast<double>(w) * s)));
    const auto th = static_cast<size_t>(std::max(1.0, std::round(static_cast<double>(h) * s)));
    return KVImageCreateScaled(image, tw, th);
}

// ------------------------------------------------------------ encoding

std::optional<NSData> KVImageEncodePNG(const CGImage& image) {
    const std::vector<uint8_t> rgba = image.rgbaData();
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> source;
    const void* pixels = rgba.data();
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
    const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer) return std::nullopt;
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
            d[0] = static_cast<uint8_t>((p.r * p.a + 127) / 255);
            d[1] = static_cast<uint8_t>((p.g * p.a + 127) / 255);
            d[2] = static_cast<uint8_t>((p.b * p.a + 127) / 255);
        }
    }
    if (!std::isfinite(quality)) quality = 1;
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    JpegEncoded encoded;
    if (!runJpegEncode(rgb, w, h, q, encoded)) return std::nullopt;
    return NSData(encoded.buffer, encoded.buffer + encoded.size);
}
