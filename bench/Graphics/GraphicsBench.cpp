// PNG encoding of a screen-sized picture, next to its reference: one
// compression of the same pixels by the PNG library into a buffer that is
// already big enough, which is the least an encoder can do. The counters are
// milliseconds of thread time per encode and the ratio to the reference (1 is
// the floor).
#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "Graphics/CGContext.h"
#include "Graphics/CGImage.h"
#include "Graphics/ImageIO.h"

namespace {

// Processor time of this thread: the machine may be shared.
std::chrono::nanoseconds threadTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// A phone screen of bars, cards and stripes: flat areas with edges, what the
// tour writes.
CGImageRef screen(bool opaque) {
    const size_t width = 750, height = 1624;
    CGContextRef c = CGBitmapContextCreate(width, height, opaque);
    CGContextSetRGBFillColor(c, 0.96, 0.96, 0.97, 1);
    CGContextFillRect(c, CGRectMake(0, 0, width, height));
    for (int card = 0; card < 12; ++card) {
        const double y = 180.0 + card * 120.0;
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        CGContextFillRect(c, CGRectMake(24, y, width - 48, 104));
        CGContextSetRGBFillColor(c, 0.1 + 0.07 * card, 0.4, 0.8 - 0.05 * card, 1);
        CGContextFillRect(c, CGRectMake(40, y + 16, 72, 72));
        for (int line = 0; line < 3; ++line) {
            CGContextSetRGBFillColor(c, 0.2, 0.2, 0.2, 0.3 + 0.2 * line);
            CGContextFillRect(c, CGRectMake(128, y + 20 + line * 24, 300 + 40.0 * line, 12));
        }
    }
    CGContextSetRGBFillColor(c, 0.9, 0.2, 0.3, opaque ? 1 : 0.5);
    CGContextFillRect(c, CGRectMake(0, 0, width, 140));
    return CGBitmapContextCreateImage(c);
}

void BM_EncodePNG(benchmark::State& state) {
    const bool opaque = state.range(0) != 0;
    const CGImageRef image = screen(opaque);
    if (!image) std::abort();

    // The reference's input: the rows as the encoder hands them over.
    const std::vector<uint8_t> rgba = image->rgbaData();
    std::vector<uint8_t> pixels;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image->width());
    png.height = static_cast<png_uint_32>(image->height());
    png.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    if (opaque) {
        for (size_t i = 0; i < rgba.size(); i += 4) pixels.insert(pixels.end(), &rgba[i], &rgba[i + 3]);
    } else {
        pixels = rgba;
    }
    const png_alloc_size_t capacity = PNG_IMAGE_PNG_SIZE_MAX(png);
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity]);

    std::chrono::nanoseconds encode{}, reference{};
    size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = threadTime();
        const auto data = KVImageEncodePNG(*image);
        const auto t1 = threadTime();
        png_alloc_size_t size = capacity;
        png_image copy = png;
        if (!data || !png_image_write_to_memory(&copy, buffer.get(), &size, 0, pixels.data(), 0, nullptr))
            std::abort();
        const auto t2 = threadTime();
        encode += t1 - t0;
        reference += t2 - t1;
        bytes = data->size();
    }
    const auto ms = [&state](std::chrono::nanoseconds d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["encode_ms"] = ms(encode);
    state.counters["one_pass_ms"] = ms(reference);
    state.counters["encode/one_pass"] = ms(encode) / ms(reference);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel(opaque ? "opaque 750x1624" : "alpha 750x1624");
}

}  // namespace

BENCHMARK(BM_EncodePNG)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
