// kv-make-emoji-pictures SOURCE OUT: makes the app's emoji bags. Every bag
// folder of SOURCE (a JSON configuration, see LWUI/Emoji/LWEmojiManager.h)
// is copied to OUT with the pictures its configuration names drawn from the
// system's colour emoji font: a picture's file name says what it shows, as
// the hexadecimal code points of its stem joined by "-" or "_" (words such
// as "icon" or "selected" are skipped): "2764-fe0f.png", "icon_1f600.png".
// Pictures are 48 x 48 pixels; a selected icon sits on a light disc.
//
// Fails, and writes nothing more, when the font is missing, a file name
// holds no code point or a picture comes out empty.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/KVUnicode.h"
#include "Graphics/CGContext.h"
#include "Graphics/ImageIO.h"
#include "Graphics/NSStringDrawing.h"
#include "Graphics/UIFont.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 48;
constexpr const char* kFont = "Noto Color Emoji";

std::string textOfName(const std::string& file) {
    const std::string stem = fs::path(file).stem().string();
    std::string text;
    std::stringstream parts(stem);
    for (std::string part; std::getline(parts, part, '-');) {
        std::stringstream sub(part);
        for (std::string p; std::getline(sub, p, '_');) {
            if (p.empty() || p.size() > 6 || p.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
            const unsigned long cp = std::stoul(p, nullptr, 16);
            if (cp < 0x20 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
            kv::utf8::append(text, static_cast<char32_t>(cp));
        }
    }
    return text;
}

bool drawPicture(const std::string& text, bool selected, const fs::path& out) {
    const auto font = UIFont::fontWithName(kFont, 38);
    if (!font) {
        std::fprintf(stderr, "kv-make-emoji-pictures: the font \"%s\" is not installed\n", kFont);
        return false;
    }
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(kSide, kSide), false, 1);
    const CGContextRef c = UIGraphicsGetCurrentContext();
    if (selected) {
        CGContextSetRGBFillColor(c, 0.88, 0.88, 0.9, 1);
        CGContextFillEllipseInRect(c, CGRectMake(0, 0, kSide, kSide));
    }
    NSAttributes a;
    a.font = *font;
    const CGSize size = NSStringSizeWithAttributes(text, a);
    NSStringDrawAtPoint(text, CGPointMake((kSide - size.width) / 2, (kSide - size.height) / 2), a);
    const CGImageRef image = CGBitmapContextCreateImage(c);
    UIGraphicsEndImageContext();
    bool inked = false;
    for (int y = 0; y < kSide && !inked; ++y) {
        for (int x = 0; x < kSide && !inked; ++x) inked = c->pixelAt(x, y).a > 0;
    }
    if (!image || !inked) {
        std::fprintf(stderr, "kv-make-emoji-pictures: nothing drawn for %s\n", out.filename().c_str());
        return false;
    }
    const auto png = KVImageEncodePNG(*image);
    if (!png) return false;
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                               static_cast<std::streamsize>(png->size()));
    return true;
}

bool makePicture(const fs::path& folder, const std::string& file, bool selected) {
    // Names are the tree's own, but stay inside their folder all the same.
    if (file.empty() || fs::path(file).is_absolute() || file.find("..") != std::string::npos ||
        file.find('/') != std::string::npos) {
        std::fprintf(stderr, "kv-make-emoji-pictures: bad picture name \"%s\"\n", file.c_str());
        return false;
    }
    const std::string text = textOfName(file);
    if (text.empty()) {
        std::fprintf(stderr, "kv-make-emoji-pictures: no code point in \"%s\"\n", file.c_str());
        return false;
    }
    return drawPicture(text, selected, folder / file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kv-make-emoji-pictures SOURCE OUT\n");
        return 2;
    }
    const fs::path source = argv[1], out = argv[2];
    std::error_code ec;
    fs::create_directories(out, ec);
    for (const auto& entry : fs::directory_iterator(source)) {
        if (!entry.is_directory()) continue;
        const fs::path folder = out / entry.path().filename();
        fs::create_directories(folder);
        for (const auto& file : fs::directory_iterator(entry.path())) {
            if (file.path().extension() != ".json") continue;
            fs::copy_file(file.path(), folder / file.path().filename(), fs::copy_options::overwrite_existing);
            std::ifstream in(file.path());
            const nlohmann::json config = nlohmann::json::parse(in, nullptr, false);
            if (!config.is_object()) {
                std::fprintf(stderr, "kv-make-emoji-pictures: %s is no JSON object\n", file.path().c_str());
                return 1;
            }
            const std::string type = config.value("type", "");
            for (const char* key : {"icon", "selectedIcon"}) {
                if (config.contains(key) && !makePicture(folder, config[key].get<std::string>(), key[0] == 's')) return 1;
            }
            if (type != "png" || !config.contains("content")) continue;
            for (const auto& [id, item] : config["content"].items()) {
                if (!item.is_object() || !item.contains("emojiContent")) continue;
                if (!makePicture(folder, item["emojiContent"].get<std::string>(), false)) return 1;
            }
        }
    }
    std::ofstream(out / "pictures.stamp") << "made\n";
    return 0;
}
