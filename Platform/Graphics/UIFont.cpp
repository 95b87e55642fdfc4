/*
 * Resolves font requests to names, families and weights, and measures the results through Pango.
 * Fontconfig is loaded once, in the background if asked, and code that needs it waits for that
 * load first. The installed faces are listed once for the process, while layout contexts and
 * measured metrics are kept per thread. Registering a font file raises a generation counter, and
 * each cache compares it with the value it was built for and rebuilds on its next use. One table
 * of weights links the platform's values, the engine's 100 to 900 scale and the names of system
 * fonts.
 */
#include "Graphics/UIFont.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>

#include "Graphics/KVFontPreparation.h"
#include "Graphics/PangoSupport.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature. The tests are nested because a compiler
// without that macro could not parse the inner line.
#define KV_LEAK_CHECKED 1
#endif
#endif
#if !defined(KV_LEAK_CHECKED) && defined(__SANITIZE_ADDRESS__)
// GCC defines this macro instead.
#define KV_LEAK_CHECKED 1
#endif
#ifdef KV_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// fontconfig's configuration and the fonts added to it live until exit, held
// only through offsets the leak checker cannot follow. Loading them with the
// checker looking away on this thread keeps them out of its exit report, so
// a sanitized program need not match their stacks against the suppression
// list, which loads the program's whole symbol table into a symbolizer
// (about half a second for each test process). Only fontconfig runs inside.
#ifdef KV_LEAK_CHECKED
using FontConfigAllocations = __lsan::ScopedDisabler;
#else
struct FontConfigAllocations {
    FontConfigAllocations() {}  // a scope, as the checker's is
};
#endif

void loadFontConfiguration() {
    static std::once_flag loaded;
    // A second thread arriving during the load blocks here until it is finished, so returning
    // means that the configuration is ready.
    std::call_once(loaded, [] {
        FontConfigAllocations quiet;
        FcInit();
    });
}

// The background loading of KVPrepareFontsInBackground. Its shared state is
// released at exit only once the thread is done.
std::shared_future<void>& preparation() {
    static std::shared_future<void> loading;
    return loading;
}

constexpr const char* kSystemFamilies = "DejaVu Sans,WenQuanYi Micro Hei";

// Counts successful registrations. The caches start from ~0u, which differs from the first value
// here, so their first use builds them.
std::atomic<unsigned> gGeneration{0};

struct WeightName {
    UIFontWeight weight;
    int engine;
    const char* name;
};
// Must stay in ascending order, because engineWeight interpolates between neighbours and takes the
// first and last entries as limits. The nearest-weight searches start from index 3, Regular.
constexpr WeightName kWeights[] = {
    {UIFontWeightUltraLight, 100, "UltraLight"}, {UIFontWeightThin, 200, "Thin"},
    {UIFontWeightLight, 300, "Light"},           {UIFontWeightRegular, 400, "Regular"},
    {UIFontWeightMedium, 500, "Medium"},         {UIFontWeightSemibold, 600, "Semibold"},
    {UIFontWeightBold, 700, "Bold"},             {UIFontWeightHeavy, 800, "Heavy"},
    {UIFontWeightBlack, 900, "Black"},
};

const WeightName& nearestWeight(UIFontWeight w) {
    const WeightName* best = &kWeights[3];
    for (const WeightName& n : kWeights) {
        // The strict comparison lets Regular win its ties, and otherwise the lighter weight. A NaN
        // weight is nearer to nothing and so ends as Regular.
        if (std::abs(n.weight - w) < std::abs(best->weight - w)) best = &n;
    }
    return *best;
}

std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of UTF-8 names can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Zero, negative, infinite and NaN sizes become 0.
CGFloat validSize(CGFloat size) { return std::isfinite(size) && size > 0 ? size : 0; }

// One installed or registered face.
struct Face {
    std::string postscript, family, fullName, fileStem;
    int weight = 400;  // 100...900
    bool italic = false;
};

std::string fcString(FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    // Takes the first value of the property. The string belongs to the pattern, so it is copied
    // out before the pattern is destroyed.
    if (FcPatternGetString(p, object, 0, &value) == FcResultMatch && value) return reinterpret_cast<char*>(value);
    return {};
}

const std::vector<Face>& installedFaces() {
    KVWaitForFontPreparation();
    static std::mutex mutex;
    static std::vector<Face> faces;
    static unsigned builtFor = ~0u;
    std::lock_guard lock(mutex);
    // Read once, before the fonts are listed. A registration during the listing then leaves
    // builtFor behind the counter, and the next call rebuilds.
    const unsigned generation = gGeneration;
    if (builtFor == generation) return faces;
    faces.clear();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FULLNAME, FC_FILE, FC_WEIGHT, FC_SLANT, nullptr);
    // An empty pattern matches every font, and the null configuration means the current one.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        Face f;
        f.family = fcString(p, FC_FAMILY);
        f.postscript = fcString(p, FC_POSTSCRIPT_NAME);
        f.fullName = fcString(p, FC_FULLNAME);
        f.fileStem = std::filesystem::path(fcString(p, FC_FILE)).stem().string();
        // These defaults stand when a face does not state its weight or slant.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        // Fontconfig has its own weight scale, on which bold is 200; this turns it into 700.
        f.weight = FcWeightToOpenType(weight);
        // Oblique faces count as italic too.
        f.italic = slant != FC_SLANT_ROMAN;
        if (f.postscript.empty()) f.postscript = f.fileStem;
        if (!f.family.empty()) faces.push_back(std::move(f));
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // A fixed order makes searches repeatable: within a family lighter faces come first, so the
    // first of two equally good matches is the lighter.
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return std::tie(a.family, a.weight, a.italic, a.postscript) < std::tie(b.family, b.weight, b.italic, b.postscript);
    });
    builtFor = generation;
    return faces;
}

// Accepts the PostScript name, the full name or the file name without its extension, ignoring
// case. The face is returned as a copy, so it does not depend on the shared list, which a
// registration rebuilds.
std::optional<Face> faceNamed(const std::string& name) {
    const std::string key = lower(name);
    for (const Face& f : installedFaces()) {
        if (lower(f.postscript) == key || lower(f.fullName) == key || lower(f.fileStem) == key) return f;
    }
    return std::nullopt;
}

}  // namespace

UIFont UIFont::systemFontOfSizeWeight(CGFloat size, UIFontWeight weight) {
    UIFont f = UIFont::fontWithDescriptor({}, size);
    const WeightName& w = nearestWeight(weight);
    // The weight is snapped to a named one, so that the name and the weight agree.
    f.weight_ = w.weight;
    f.fontName_ = std::string("System-") + w.name;
    return f;
}

UIFont UIFont::systemFontOfSize(CGFloat size) { return systemFontOfSizeWeight(size, UIFontWeightRegular); }

UIFont UIFont::boldSystemFontOfSize(CGFloat size) { return systemFontOfSizeWeight(size, UIFontWeightBold); }

UIFont UIFont::italicSystemFontOfSize(CGFloat size) {
    UIFont f = systemFontOfSize(size);
    // Only the slant and the name change; the weight stays Regular.
    f.italic_ = true;
    f.fontName_ = "System-Italic";
    return f;
}

std::optional<UIFont> UIFont::fontWithName(const std::string& name, CGFloat size) {
    const std::string key = lower(name);
    // Reads back the names the system font calls produce: "System-Bold" becomes "system-bold", and
    // what follows the seven characters of the prefix is looked up. An unknown suffix fails here
    // without a search of the installed faces.
    if (key.rfind("system-", 0) == 0) {
        const std::string suffix = key.substr(7);
        if (suffix == "italic") return italicSystemFontOfSize(size);
        for (const WeightName& w : kWeights) {
            if (lower(w.name) == suffix) return systemFontOfSizeWeight(size, w.weight);
        }
        return std::nullopt;
    }
    const std::optional<Face> face = faceNamed(name);
    if (!face) return std::nullopt;
    UIFont f;
    f.fontName_ = face->postscript;
    f.familyName_ = face->family;
    // Pango tries a comma-separated family list in order, so characters the face lacks can come
    // from the system families.
    f.engineFamilies_ = face->family + "," + kSystemFamilies;
    f.pointSize_ = validSize(size);
    f.weight_ = kvgfx::fontWeightFromEngine(face->weight);
    f.italic_ = face->italic;
    f.system_ = false;
    return f;
}

UIFont UIFont::fontWithDescriptor(const UIFontDescriptor& d, CGFloat size) {
    UIFont f;
    f.pointSize_ = validSize(size);
    f.italic_ = d.italic;
    if (d.family.empty()) {
        // The system font.
        const WeightName& w = nearestWeight(d.weight);
        // Italic replaces the weight in the name, so a bold italic system font is also called
        // System-Italic; its weight is still kept below.
        f.fontName_ = std::string("System-") + (d.italic ? "Italic" : w.name);
        f.familyName_ = "System";
        f.engineFamilies_ = kSystemFamilies;
        f.weight_ = w.weight;
        f.system_ = true;
        return f;
    }
    f.familyName_ = d.family;
    f.engineFamilies_ = d.family + "," + kSystemFamilies;
    // Kept as given rather than snapped, so engineWeight can still interpolate it when the text is
    // drawn or measured.
    f.weight_ = d.weight;
    f.system_ = false;
    // The installed face of that family nearest the weight names the font;
    // without one the family's name and the weight do.
    const int wanted = nearestWeight(d.weight).engine;
    const Face* best = nullptr;
    for (const Face& face : installedFaces()) {
        // The slant must match exactly; only the weight may differ. With faces at 400 and 700 and
        // 600 wanted, the distances are 200 and 100 and the 700 face gives the name.
        if (lower(face.family) != lower(d.family) || face.italic != d.italic) continue;
        if (!best || std::abs(face.weight - wanted) < std::abs(best->weight - wanted)) best = &face;
    }
    f.fontName_ = best ? best->postscript : d.family + "-" + nearestWeight(d.weight).name;
    return f;
}

// Names, families and weight carry over, so no new search of the faces is made.
UIFont UIFont::fontWithSize(CGFloat size) const {
    UIFont f = *this;
    f.pointSize_ = validSize(size);
    return f;
}

std::vector<std::string> UIFont::familyNames() {
    std::set<std::string> names;
    for (const Face& f : installedFaces()) names.insert(f.family);
    return {names.begin(), names.end()};
}

std::vector<std::string> UIFont::fontNamesForFamilyName(const std::string& family) {
    std::vector<std::string> names;
    for (const Face& f : installedFaces()) {
        if (lower(f.family) == lower(family)) names.push_back(f.postscript);
    }
    // The faces come ordered by weight, not by name, and std::unique drops only neighbouring
    // duplicates, so the names are sorted first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

CGFloat UIFont::ascender() const { return kvgfx::fontMetrics(*this).ascent; }
// Negated because the engine's descent is positive while the platform's descender lies below the
// baseline as a negative number.
CGFloat UIFont::descender() const { return -kvgfx::fontMetrics(*this).descent; }
CGFloat UIFont::leading() const {
    const kvgfx::FontMetrics m = kvgfx::fontMetrics(*this);
    // What the line height adds beyond ascent and descent: 16 with 11 and 3 leaves 2. The maximum
    // keeps rounding from giving a tiny negative value.
    return std::max(0.0, m.height - m.ascent - m.descent);
}
CGFloat UIFont::lineHeight() const { return kvgfx::fontMetrics(*this).height; }

void KVPrepareFontsInBackground() {
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            // The future has to be kept: destroying the last one from std::async waits for its
            // task, so dropping it here would make the caller wait for the load.
            preparation() = std::async(std::launch::async, [] { loadFontConfiguration(); }).share();
        } catch (const std::system_error&) {
            // No thread to spare: the first text loads the configuration as before.
        }
    });
}

// Does the loading itself if no background load was begun, so callers need not know whether one
// was.
void KVWaitForFontPreparation() {
    // Loaded once: a thread that arrives while the background thread loads
    // waits for it.
    loadFontConfiguration();
}

bool CTFontManagerRegisterFontsForURL(const std::string& path) {
    KVWaitForFontPreparation();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    int count = 0;
    FcBlanks* blanks = nullptr;
    // Tries to read the file's first face, so a file that is not a font is refused before the
    // configuration is touched.
    FcPattern* probe = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, blanks, &count);
    if (!probe) return false;
    FcPatternDestroy(probe);
    FontConfigAllocations quiet;
    if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
    // Raised only after the font is added; a cache rebuilt earlier would record the new generation
    // without having the font.
    ++gGeneration;
    return true;
}

unsigned KVFontConfigurationGeneration() { return gGeneration; }

namespace kvgfx {

namespace {

// Kept per thread because a Pango context must not be used by several threads at once; the metrics
// cache therefore needs no lock.
struct ThreadText {
    GObjectPtr<PangoFontMap> map;
    GObjectPtr<PangoContext> context;
    unsigned generation = ~0u;
    std::unordered_map<std::string, FontMetrics> metrics;
};

ThreadText& threadText() {
    static thread_local ThreadText text;
    const unsigned generation = gGeneration;
    if (!text.context || text.generation != generation) {
        KVWaitForFontPreparation();
        text.context.reset();
        // A new map starts from the present font configuration, including fonts registered since
        // the old one was made.
        text.map.reset(pango_cairo_font_map_new());
        text.context.reset(pango_font_map_create_context(text.map.get()));
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(text.context.get(), options);
        cairo_font_options_destroy(options);
        // At 72 dots per inch one point is one layout unit.
        pango_cairo_context_set_resolution(text.context.get(), 72);
        pango_context_set_round_glyph_positions(text.context.get(), FALSE);
        pango_context_set_language(text.context.get(), pango_language_from_string("en"));
        // The same key may now resolve to a newly registered font, so old measurements are
        // dropped.
        text.metrics.clear();
        text.generation = generation;
    }
    return text;
}

}  // namespace

// The context is borrowed: callers must not unref it, nor hold it across a registration, since
// this thread's next call then replaces it.
PangoContext* textContext() { return threadText().context.get(); }

FontDescriptionPtr fontDescription(const UIFont& font) {
    FontDescriptionPtr d(pango_font_description_new());
    pango_font_description_set_family(d.get(), font.engineFamilies().c_str());
    pango_font_description_set_weight(d.get(), engineWeight(font.weight()));
    pango_font_description_set_style(d.get(), font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Pango counts in 1/1024 units, so 12 points become 12288. The lower limit keeps a font of
    // size 0 from asking for a zero size.
    pango_font_description_set_absolute_size(d.get(), std::max(0.01, font.pointSize()) * PANGO_SCALE);
    return d;
}

PangoWeight engineWeight(UIFontWeight weight) {
    // Between the named weights, interpolate so 0.35 lands between
    // semibold and bold.
    const WeightName* lowW = &kWeights[0];
    const WeightName* highW = &kWeights[std::size(kWeights) - 1];
    if (weight <= lowW->weight) return static_cast<PangoWeight>(lowW->engine);
    if (weight >= highW->weight) return static_cast<PangoWeight>(highW->engine);
    for (size_t i = 0; i + 1 < std::size(kWeights); ++i) {
        const WeightName& a = kWeights[i];
        const WeightName& b = kWeights[i + 1];
        if (weight >= a.weight && weight <= b.weight) {
            // The share of the way from a to b: halfway from Semibold to Bold, t is 0.5 and the
            // result 650.
            const double t = (weight - a.weight) / (b.weight - a.weight);
            return static_cast<PangoWeight>(std::lround(a.engine + t * (b.engine - a.engine)));
        }
    }
    // Reached by a NaN weight, for which the comparisons above are all false.
    return PANGO_WEIGHT_NORMAL;
}

UIFontWeight fontWeightFromEngine(int weight) {
    const WeightName* best = &kWeights[3];
    for (const WeightName& n : kWeights) {
        // Ties go to Regular first, then to the lighter weight: 350 gives Regular and 550 gives
        // Medium.
        if (std::abs(n.engine - weight) < std::abs(best->engine - weight)) best = &n;
    }
    return best->weight;
}

FontMetrics fontMetrics(const UIFont& font) {
    ThreadText& text = threadText();
    FontDescriptionPtr d = fontDescription(font);
    // The key uses the engine weight, so platform weights that round to the same engine value
    // share an entry.
    const std::string key = font.engineFamilies() + "|" + std::to_string(pango_font_description_get_weight(d.get())) +
                            "|" + (font.isItalic() ? "i" : "n") + "|" + std::to_string(font.pointSize());
    if (auto it = text.metrics.find(key); it != text.metrics.end()) return it->second;
    FontMetrics m;
    PangoFontMetrics* metrics = pango_context_get_metrics(text.context.get(), d.get(), pango_language_from_string("en"));
    if (metrics) {
        m.ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
        m.descent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
        m.height = pango_font_metrics_get_height(metrics) / double(PANGO_SCALE);
        // Pango reports a height of 0 when the font gives none; ascent 11 and descent 3 then make
        // 14.
        if (m.height < m.ascent + m.descent) m.height = m.ascent + m.descent;
        pango_font_metrics_unref(metrics);
    }
    // Zeros are stored as well when Pango has no metrics, so the query is not repeated before the
    // next registration.
    text.metrics.emplace(key, m);
    return m;
}

}  // namespace kvgfx
