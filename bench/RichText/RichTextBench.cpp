// Laying out and hit-testing a 2,000-character paragraph with 20 links
// through the rich label (its text storage, link layout manager and the
// label's own hit test) next to its reference: a bare engine layout of the
// same text at the same width, hit-tested with the engine's own call. The
// counters are milliseconds of thread time per pass and the ratio to the
// reference (goal: 1.5 or less).
#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "UIKit/KVTestDriver.h"
#include "Graphics/NSAttributedString.h"
#include "LWUI/RichLabel/LWLabel.h"

namespace {

// CPU time of the calling thread, so waits and work on other threads don't count. Two readings can
// be subtracted only when both were taken on the same thread.
std::chrono::nanoseconds threadTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

constexpr double kWidth = 335;
constexpr int kTaps = 100;

// 2,000 characters of words with a link every 100 characters.
NSAttributedString paragraph(std::string& plain) {
    NSAttributes base;
    base.font = UIFont::systemFontOfSize(15);
    NSMutableAttributedString text;
    const char* words[] = {"order ", "pickup ", "member ", "reserve ", "store ", "today ", "gift ", "card "};
    size_t w = 0;
    // 89 characters of filler plus 11 of link text (" link", one digit, "here ") make 100, and 20
    // rounds make 2,000. link % 10 holds the number to one digit; from 10 on a second digit would
    // break the count.
    for (int link = 0; link < 20; ++link) {
        std::string filler;
        while (filler.size() < 89) filler += words[w++ % 8];
        filler.resize(89);
        text.appendAttributedString(NSAttributedString(filler, base));
        NSAttributes a = base;
        a.link = "https://example.com/p/" + std::to_string(link);
        text.appendAttributedString(NSAttributedString(" link" + std::to_string(link % 10) + "here ", a));
    }
    plain = text.string();
    return text;
}

// Spreads the points by wrapping fixed steps: with a height of 600, i = 60 gives x = 2220 mod 335
// = 210 and y = 660 mod 600 = 60. height must not be 0, as fmod would then yield NaN.
std::vector<CGPoint> taps(double height) {
    std::vector<CGPoint> out;
    for (int i = 0; i < kTaps; ++i) out.push_back(CGPointMake(std::fmod(i * 37.0, kWidth), std::fmod(i * 11.0, height)));
    return out;
}

void BM_RichLabelLayoutAndHitTest(benchmark::State& state) {
    KVTestDriver::prepareEnvironment();
    std::string plain;
    const NSAttributedString text = paragraph(plain);
    auto label = LWLabel::create(CGRectMake(0, 0, kWidth, 2000));
    label->setNumberOfLines(0);

    // The default font map belongs to Pango and must not be released here; the context and the
    // font description are this function's own and are freed after the loop.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* font = pango_font_description_from_string("sans 15");
    const auto points = taps(600);

    std::chrono::nanoseconds rich{}, bare{};
    // Collects results from both halves, so the compiler cannot drop either set of hit tests as
    // unused.
    size_t found = 0;
    for (auto _ : state) {
        const auto t0 = threadTime();
        label->setAttributedText(text);
        label->layoutManager()->glyphRangeForTextContainer(label->textContainer().get());
        for (const CGPoint& p : points) found += label->containsLinkRangeAtPoint(p).length;
        const auto t1 = threadTime();
        // A new layout per pass, so no earlier line breaking is reused; its release before t2
        // counts towards the bare time too.
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, plain.data(), static_cast<int>(plain.size()));
        pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        (void)pango_layout_get_line_count(layout);
        for (const CGPoint& p : points) {
            int index = 0, trailing = 0;
            found += pango_layout_xy_to_index(layout, static_cast<int>(p.x * PANGO_SCALE),
                                              static_cast<int>(p.y * PANGO_SCALE), &index, &trailing);
        }
        g_object_unref(layout);
        const auto t2 = threadTime();
        rich += t1 - t0;
        bare += t2 - t1;
    }
    benchmark::DoNotOptimize(found);
    pango_font_description_free(font);
    g_object_unref(context);
    const auto ms = [&state](std::chrono::nanoseconds d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["rich_label_ms"] = ms(rich);
    state.counters["bare_layout_ms"] = ms(bare);
    // The iteration count cancels out, leaving the quotient of the two thread times: 1.5 means the
    // label takes half as long again as the bare layout.
    state.counters["rich/bare"] = ms(rich) / ms(bare);
    state.SetLabel(std::to_string(text.length()) + " chars, 20 links, " + std::to_string(kTaps) + " taps");
}

}  // namespace

// The benchmark's own time column covers both halves together; the separate figures are in the
// counters.
BENCHMARK(BM_RichLabelLayoutAndHitTest)->Unit(benchmark::kMillisecond);
