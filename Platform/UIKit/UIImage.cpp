#include "UIImage.h"

#include <png.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>

OBJC_REGISTER(UIImage);

namespace {

std::atomic<double> gPreferredScale{3.0};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Pixel size from a PNG's header; false when the file is not a PNG.
bool pngSize(const std::string& path, int* w, int* h) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    unsigned char sig[8];
    if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f.get());
        png_set_sig_bytes(png, 8);
        png_read_info(png, info);
        *w = static_cast<int>(png_get_image_width(png, info));
        *h = static_cast<int>(png_get_image_height(png, info));
        ok = true;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

double scaleFromName(const std::string& path) {
    static const std::regex re(R"(@([123])x\.[A-Za-z]+$)");
    std::smatch m;
    if (std::regex_search(path, m, re)) return std::stod(m[1]);
    return 1.0;
}

}  // namespace

void UIImage::setPreferredScale(double scale) { gPreferredScale = scale > 0 ? scale : 1.0; }
double UIImage::preferredScale() { return gPreferredScale; }

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
    int w = 0, h = 0;
    if (!pngSize(path, &w, &h)) {
        // Other formats are recognised by name only until they are decoded.
        const std::string ext = std::filesystem::path(path).extension().string();
        if (ext != ".jpg" && ext != ".jpeg" && ext != ".gif" && ext != ".webp") return nullptr;
    }
    return std::make_shared<UIImage>(path, scaleFromName(path), w, h);
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name, const std::shared_ptr<NSBundle>& bundle) {
    if (name.empty()) return nullptr;
    auto b = bundle ? bundle : NSBundle::mainBundle();
    if (!b) return nullptr;
    const int preferred = static_cast<int>(preferredScale());
    std::vector<std::string> candidates;
    candidates.push_back(name + "@" + std::to_string(preferred) + "x.png");
    for (int s = 3; s >= 1; --s) {
        if (s != preferred) candidates.push_back(name + "@" + std::to_string(s) + "x.png");
    }
    candidates.push_back(name + ".png");
    candidates.push_back(name + ".jpg");
    candidates.push_back(name);
    for (const auto& file : candidates) {
        if (auto path = b->pathForResource(file, "")) {
            if (auto image = imageWithContentsOfFile(*path)) return image;
        }
    }
    return nullptr;
}
