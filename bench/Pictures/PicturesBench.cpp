// A 750 x 467 banner, JPEG and WebP, decoded at its 375 x 234 pixel shown
// size through the web image library (its coder registry with the banner's
// target size, then the library's imageScaledToSize at the screen's scale,
// which has nothing left to do), next to its reference:
// the same picture decoded straight to that size by libjpeg (its DCT scaling,
// 1/2) or libwebp (its decoder's scaling) alone, into a buffer of their own.
// The counters are milliseconds of thread time per picture and the ratio to
// the reference.
#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "Graphics/CGContext.h"
#include "Graphics/CGGradient.h"
#include "Graphics/ImageIO.h"
#include "JQWebImage/Loader/KVImageCoder.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "UIKit/UIScreen.h"

namespace {

constexpr size_t kWidth = 750, kHeight = 467;
constexpr int kThumbWidth = 375, kThumbHeight = 234;

std::chrono::nanoseconds threadTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// A banner as the catalogue draws them: a diagonal gradient, soft discs and
// a white panel, so that both encoders meet edges and smooth areas.
CGImageRef banner() {
    auto c = CGBitmapContextCreate(kWidth, kHeight, true);
    CGContextDrawLinearGradient(c,
                                CGGradientCreateWithColors({UIColor::colorWithRed(0.95, 0.5, 0.3, 1).CGColor(),
                                                            UIColor::colorWithRed(0.4, 0.1, 0.5, 1).CGColor()}),
                                CGPointMake(0, 0), CGPointMake(kWidth, kHeight), 3);
    for (int i = 0; i < 5; ++i) {
        CGContextSetRGBFillColor(c, 1, 1, 1, 0.1 + 0.04 * i);
        const double r = 80 + 40 * i;
        CGContextFillEllipseInRect(c, CGRectMake(90.0 + 150 * i - r, (i % 2 ? 120.0 : 370.0) - r, 2 * r, 2 * r));
    }
    CGContextSetRGBFillColor(c, 1, 1, 1, 0.92);
    CGContextFillRect(c, CGRectMake(165, 140, 420, 187));
    return CGBitmapContextCreateImage(c);
}

NSData jpegBytes() { return *KVImageEncodeJPEG(*banner(), 0.88); }

NSData webpBytes() {
    const auto image = banner();
    const auto rgba = image->rgbaData();
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeRGBA(rgba.data(), kWidth, kHeight, kWidth * 4, 80, &out);
    NSData data(out, out + size);
    WebPFree(out);
    return data;
}

// libjpeg alone: decode at half size (DCT scaling) into RGBA rows.
void referenceJPEG(const NSData& data, std::vector<uint8_t>& pixels) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 2;
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != kThumbWidth || cinfo.output_height != kThumbHeight) std::abort();
    pixels.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

// libwebp alone: its decoder scales while it decodes.
void referenceWebP(const NSData& data, std::vector<uint8_t>& pixels) {
    WebPDecoderConfig config;
    WebPInitDecoderConfig(&config);
    config.options.use_scaling = 1;
    config.options.scaled_width = kThumbWidth;
    config.options.scaled_height = kThumbHeight;
    pixels.resize(static_cast<size_t>(kThumbWidth) * kThumbHeight * 4);
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.data();
    config.output.u.RGBA.stride = kThumbWidth * 4;
    config.output.u.RGBA.size = pixels.size();
    if (WebPDecode(data.data(), data.size(), &config) != VP8_STATUS_OK) std::abort();
}

void run(benchmark::State& state, const NSData& data, void (*reference)(const NSData&, std::vector<uint8_t>&)) {
    auto coders = KVImageCodersManager::sharedManager();
    coders->addCoder(KVImageWebPCoder::sharedCoder());
    const CGFloat scale = UIScreen::mainScreen()->scale();
    const CGSize points = CGSizeMake(kThumbWidth / scale, kThumbHeight / scale);
    // What the banner's image view asks for: its bounds at the screen's scale, covered.
    const KVImageTargetSize target{double(kThumbWidth), double(kThumbHeight), true, false};
    std::vector<uint8_t> pixels;
    std::chrono::nanoseconds decode{}, scaling{}, alone{};
    for (auto _ : state) {
        const auto t0 = threadTime();
        const auto decoded = coders->decodedImageWithData(data, target);
        const auto tDecoded = threadTime();
        const auto thumbnail = imageScaledToSize(decoded, points);
        const auto t1 = threadTime();
        reference(data, pixels);
        const auto t2 = threadTime();
        if (!thumbnail || thumbnail->pixelWidth() != kThumbWidth || thumbnail->pixelHeight() != kThumbHeight)
            std::abort();
        decode += tDecoded - t0;
        scaling += t1 - tDecoded;
        alone += t2 - t1;
    }
    const auto library = decode + scaling;
    const auto ms = [&state](std::chrono::nanoseconds d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["library_ms"] = ms(library);
    state.counters["of_which_decode_ms"] = ms(decode);
    state.counters["codec_alone_ms"] = ms(alone);
    state.counters["library/codec_alone"] = ms(library) / ms(alone);
    state.counters["bytes"] = static_cast<double>(data.size());
}

void BM_BannerJPEG(benchmark::State& state) {
    run(state, jpegBytes(), referenceJPEG);
    state.SetLabel("750x467 JPEG -> 375x234");
}

void BM_BannerWebP(benchmark::State& state) {
    run(state, webpBytes(), referenceWebP);
    state.SetLabel("750x467 WebP -> 375x234");
}

}  // namespace

BENCHMARK(BM_BannerJPEG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BannerWebP)->Unit(benchmark::kMillisecond);
