/*
 * Answers picture requests under one URL prefix from one folder, either with the file's own bytes
 * or with a picture decoded, turned upright, resized, padded and encoded again as the query asks.
 * The route handler first counts the request and looks up a steered fault in the server's state,
 * then finds the file, compares its ETag with the client's and only then does the costly picture
 * work. The steering and counting functions share that state object with the handler, so a fault
 * set for a name holds until it is cleared. Query errors become 4xx answers without caching
 * headers.
 */
#include "LocalServer/KVBrandImageServer.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "Graphics/ImageIO.h"
#include "LocalServer/KVServerSupport.h"

namespace KVBrandImages {

namespace {

namespace fs = std::filesystem;

const std::string kImageStateKey = "images";
const std::string kImagePrefix = "/img/";
constexpr size_t kHugeBodyBytes = size_t{40} * 1024 * 1024;
// Bounds the sides named by a thumbnail and by a pad. A pad of 4096 x 4096 already needs a canvas
// of 64 MiB.
constexpr long kMaxThumbnailSide = 4096;

// One plain file name: no separators, no climbing, no hidden files.
bool isPlainName(const std::string& name) {
    // The length 3 makes the NUL part of the searched set; without it the string would end before
    // that character. Refusing a leading dot also refuses "..".
    return !name.empty() && name.size() <= 255 && name.front() != '.' &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string contentTypeOf(const std::string& name) {
    // The comparison is case-sensitive, so "a.JPG" is sent as application/octet-stream.
    const std::string ext = fs::path(name).extension().string();
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".webp") return "image/webp";
    if (ext == ".gif") return "image/gif";
    return "application/octet-stream";
}

std::optional<std::string> readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    // An empty file gives an empty string; nullopt is kept for a file that cannot be opened.
    bytes << in.rdbuf();
    return bytes.str();
}

KVServerResponse notFound() { return KVServerResponse::text("no such picture", "text/plain", 404); }
KVServerResponse badQuery(const std::string& why) { return KVServerResponse::text(why, "text/plain", 400); }

std::optional<long> number(const std::string& text) {
    // Six digits at most keep stol from overflowing. Signs and blanks are refused, and so is empty
    // text, which is why "300x" is malformed while "300x0" is not.
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
    return std::stol(text);
}

struct Thumbnail {
    long width = 0, height = 0;
    bool cover = false;  // "WyH": fill the box exactly, cropping the rest
};

// "Wx0", "0xH", "WxH" or "WyH"; nullopt when malformed or out of range.
std::optional<Thumbnail> parseThumbnail(const std::string& spec) {
    const size_t at = spec.find_first_of("xy");
    if (at == std::string::npos) return std::nullopt;
    // Only the first x or y splits the text. In "100x200x3" the second part is "200x3", which is
    // not a number, so the whole is refused.
    const auto w = number(spec.substr(0, at)), h = number(spec.substr(at + 1));
    if (!w || !h || (*w == 0 && *h == 0) || *w > kMaxThumbnailSide || *h > kMaxThumbnailSide) return std::nullopt;
    // Covering needs both sides of the box, so "300y0" is refused below although "300x0" passes.
    Thumbnail t{*w, *h, spec[at] == 'y'};
    if (t.cover && (t.width == 0 || t.height == 0)) return std::nullopt;
    return t;
}

// Scales by one factor for both directions, then crops if covering. For a 400 x 300 picture,
// "200x200" takes the smaller ratio 0.5 and gives 200 x 150; "200y200" takes the larger ratio
// 0.667, scales to 267 x 200 and cuts 33 pixels off the left to reach 200 x 200.
CGImageRef resized(const CGImageRef& image, const Thumbnail& t, bool enlarge) {
    const double w = static_cast<double>(image->width()), h = static_cast<double>(image->height());
    double scale;
    if (t.width == 0) scale = t.height / h;
    else if (t.height == 0) scale = t.width / w;
    else if (t.cover) scale = std::max(t.width / w, t.height / h);
    else scale = std::min(t.width / w, t.height / h);
    // Capping the factor at 1 leaves a picture smaller than its box at its own size.
    if (!enlarge) scale = std::min(scale, 1.0);
    // Rounding may reach 0 for very flat pictures: 1000 x 1 brought to width 100 has a height of
    // 0.1. One pixel is kept so that the result is never empty.
    const auto scaledW = std::max<size_t>(1, static_cast<size_t>(std::lround(w * scale)));
    const auto scaledH = std::max<size_t>(1, static_cast<size_t>(std::lround(h * scale)));
    CGImageRef out = (scaledW == image->width() && scaledH == image->height())
                         ? image
                         : KVImageCreateScaled(image, scaledW, scaledH);
    if (!t.cover || !out) return out;
    // The crop box cannot exceed the scaled picture, which may be smaller than the asked box when
    // enlarging is off. A 100 x 300 picture for "200y200" stays unscaled and is cut to 100 x 200,
    // starting 50 pixels down.
    const size_t boxW = std::min<size_t>(scaledW, static_cast<size_t>(t.width));
    const size_t boxH = std::min<size_t>(scaledH, static_cast<size_t>(t.height));
    if (boxW == scaledW && boxH == scaledH) return out;
    return CGImageCreateWithImageInRect(
        out, CGRectMake(static_cast<CGFloat>((scaledW - boxW) / 2), static_cast<CGFloat>((scaledH - boxH) / 2),
                        static_cast<CGFloat>(boxW), static_cast<CGFloat>(boxH)));
}

struct Pad {
    long width = 0, height = 0;  // 0: the thumbnail box's side, else the picture's
    uint8_t r = 0, g = 0, b = 0;
};

std::optional<std::string> base64Decoded(std::string text) {
    // A "+" of the Base64 text arrives as a blank when the query was read as a form.
    std::replace(text.begin(), text.end(), ' ', '+');
    // The query reader ends a value at its next "=", so the padding may be gone.
    while (!text.empty() && text.back() == '=') text.pop_back();
    // A remainder of one character cannot occur in Base64, since it carries just 6 bits. The
    // colour needs 10 characters without padding, well below the limit of 64.
    if (text.empty() || text.size() % 4 == 1 || text.size() > 64) return std::nullopt;
    // EVP_DecodeBlock wants whole groups of four, so the padding stripped above is put back: 10
    // characters become 12.
    text.append((4 - text.size() % 4) % 4, '=');
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes in its result. For a colour it returns 9,
    // and taking off the two "=" leaves the 7 bytes of "#RRGGBB".
    size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

// "W_H_<Base64 of #RRGGBB>"; nullopt when malformed.
std::optional<Pad> parsePad(const std::string& spec) {
    const size_t first = spec.find('_');
    const size_t second = first == std::string::npos ? first : spec.find('_', first + 1);
    if (second == std::string::npos) return std::nullopt;
    // Both sides must be present as numbers, but either may be 0 to leave that side to the
    // thumbnail's box or the picture.
    const auto w = number(spec.substr(0, first)), h = number(spec.substr(first + 1, second - first - 1));
    const auto colour = base64Decoded(spec.substr(second + 1));
    if (!w || !h || *w > kMaxThumbnailSide || *h > kMaxThumbnailSide || !colour || colour->size() != 7 ||
        (*colour)[0] != '#' || !std::all_of(colour->begin() + 1, colour->end(), ::isxdigit))
        return std::nullopt;
    // The narrowing casts keep the low byte of each shift, so FF8040 gives 255, 128 and 64. The
    // digit check above keeps stoul from throwing.
    const unsigned long rgb = std::stoul(colour->substr(1), nullptr, 16);
    return Pad{*w, *h, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

// The picture centred on a canvas of the pad's colour: as large as the pad
// asks, where it names no side as large as the thumbnail's box, and never
// smaller than the picture. Transparent pixels show the colour.
CGImageRef padded(const CGImageRef& image, const Pad& pad, const std::optional<Thumbnail>& box) {
    // Picks the asked side, else the box's, then raises it to the picture's own. A 150 x 100
    // picture with box "200x0" and pad sides of 0 gets a 200 x 100 canvas.
    auto side = [](long asked, long boxSide, size_t own) {
        const long want = asked > 0 ? asked : boxSide;
        return std::max(own, static_cast<size_t>(std::max(0L, want)));
    };
    const size_t w = side(pad.width, box ? box->width : 0, image->width());
    const size_t h = side(pad.height, box ? box->height : 0, image->height());
    // Integer division puts an odd spare pixel on the right or at the bottom. Neither difference
    // can wrap below zero, because the canvas is at least as large as the picture.
    const size_t left = (w - image->width()) / 2, top = (h - image->height()) / 2;
    const auto source = image->rgbaData();
    std::vector<uint8_t> canvas(w * h * 4);
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            uint8_t* out = &canvas[(y * w + x) * 4];
            unsigned r = pad.r, g = pad.g, b = pad.b;
            if (x >= left && x < left + image->width() && y >= top && y < top + image->height()) {
                const uint8_t* in = &source[((y - top) * image->width() + (x - left)) * 4];
                const unsigned a = in[3];
                // Blends by straight alpha over the pad's colour; adding 127 rounds to nearest.
                // White at alpha 128 over black gives 128, and at alpha 255 the picture's value
                // comes through unchanged.
                r = (in[0] * a + r * (255 - a) + 127) / 255;
                g = (in[1] * a + g * (255 - a) + 127) / 255;
                b = (in[2] * a + b * (255 - a) + 127) / 255;
            }
            out[0] = static_cast<uint8_t>(r), out[1] = static_cast<uint8_t>(g), out[2] = static_cast<uint8_t>(b);
            out[3] = 255;
        }
    }
    return CGImage::createWithRGBA(w, h, canvas.data(), 0, true);
}

std::optional<std::string> encodeWebP(const CGImage& image, int quality) {
    const auto rgba = image.rgbaData();
    uint8_t* out = nullptr;
    const int w = static_cast<int>(image.width()), h = static_cast<int>(image.height());
    // The fourth argument is the row length in bytes, four per pixel. The library allocates the
    // output buffer and returns 0 on failure; after success it must be released with WebPFree,
    // once the bytes are copied.
    const size_t size = WebPEncodeRGBA(rgba.data(), w, h, w * 4, static_cast<float>(quality), &out);
    if (size == 0) return std::nullopt;
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

std::string asString(const NSData& data) { return std::string(data.begin(), data.end()); }

// The processing query on a picture's bytes.
KVServerResponse processed(const std::string& name, const std::string& bytes, const KVServerRequest& request) {
    // Thumbnail, pad and quality are checked before decoding, so a malformed one answers 400 even
    // when the file is not a picture. An unknown type is found only at the encoding step.
    std::optional<Thumbnail> thumbnail;
    if (const std::string spec = kvserver::param(request, "thumbnail"); !spec.empty()) {
        thumbnail = parseThumbnail(spec);
        if (!thumbnail) return badQuery("bad thumbnail: " + spec);
    }
    std::optional<Pad> pad;
    if (const std::string spec = kvserver::param(request, "pad"); !spec.empty()) {
        pad = parsePad(spec);
        if (!pad) return badQuery("bad pad: " + spec);
    }
    int quality = 75;
    if (const std::string q = kvserver::param(request, "quality"); !q.empty()) {
        const auto value = number(q);
        if (!value || *value < 1 || *value > 100) return badQuery("bad quality: " + q);
        quality = static_cast<int>(*value);
    }
    const auto source = CGImageSourceCreateWithData(NSData(bytes.begin(), bytes.end()));
    if (!source || source->count() == 0) return KVServerResponse::text("picture does not decode", "text/plain", 415);
    // Orientation is applied first so that the widths and heights of the query refer to the
    // upright picture.
    CGImageRef image = KVImageCreateOriented(source->imageAtIndex(0), source->orientation());
    if (thumbnail) image = resized(image, *thumbnail, kvserver::param(request, "enlarge") == "1");
    // Padding follows resizing because it centres the final picture; the thumbnail is passed along
    // to supply the sides that the pad leaves at 0.
    if (image && pad) image = padded(image, *pad, thumbnail);
    if (!image) return KVServerResponse::text("picture does not scale", "text/plain", 500);

    std::string type = kvserver::param(request, "type");
    // The default goes by the name's extension and not by the decoded bytes; a ".webp" or ".gif"
    // name therefore yields PNG.
    if (type.empty()) type = contentTypeOf(name) == "image/jpeg" ? "jpeg" : "png";
    std::optional<std::string> body;
    std::string contentType;
    if (type == "webp") {
        body = encodeWebP(*image, quality);
        contentType = "image/webp";
    } else if (type == "png") {
        if (auto data = KVImageEncodePNG(*image)) body = asString(*data);
        contentType = "image/png";
    } else if (type == "jpeg" || type == "jpg") {
        // The JPEG encoder gets the quality as a fraction, 0.75 for 75. PNG output ignores it.
        if (auto data = KVImageEncodeJPEG(*image, quality / 100.0)) body = asString(*data);
        contentType = "image/jpeg";
    } else {
        return badQuery("bad type: " + type);
    }
    if (!body) return KVServerResponse::text("picture does not encode", "text/plain", 500);
    KVServerResponse response;
    response.body = std::move(*body);
    response.contentType = contentType;
    return response;
}

// Used for both full and 304 answers so that they carry the same headers. If the file cannot be
// examined, Last-Modified is simply left out.
void addCaching(KVServerResponse& response, const std::string& etag, const fs::path& file) {
    response.headers.emplace_back("Cache-Control", "public, max-age=31536000");
    response.headers.emplace_back("ETag", etag);
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0)
        response.headers.emplace_back("Last-Modified", kvserver::httpDate(static_cast<int64_t>(info.st_mtime) * 1000));
}

KVServerResponse serve(KVLocalServer& server, const fs::path& folder, const KVServerRequest& request) {
    // The min keeps substr from throwing on a path shorter than the prefix; such a path gives an
    // empty name and a 404.
    const std::string name = request.path.substr(std::min(request.path.size(), kImagePrefix.size()));
    if (!isPlainName(name)) return notFound();
    std::string fault = "None";
    // Counting comes before the file lookup, so requests that end in 404 are counted too, except
    // for names refused above. The fault is copied out here and acted on after the update.
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& state = all[kImageStateKey];
        if (!state.is_object()) state = nlohmann::json::object();
        nlohmann::json& requests = state["requests"];
        if (!requests.is_object()) requests = nlohmann::json::object();
        requests[name] = requests.value(name, 0) + 1;
        if (state.contains("faults") && state["faults"].contains(name)) fault = state["faults"][name];
    });
    // This fault and the next are answered before the file is looked up, so they work for names
    // that have no file.
    if (fault == "NotImage")
        return KVServerResponse::text("<html><body>this is not a picture</body></html>", contentTypeOf(name));
    if (fault == "Huge") {
        KVServerResponse response;
        response.body.assign(kHugeBodyBytes, '\x5a');
        response.contentType = contentTypeOf(name);
        return response;
    }

    const fs::path file = folder / name;
    // The name is one component already; a link that leads out of the
    // folder is refused all the same.
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(file, ec);
    // The folder is resolved as well; otherwise a folder reached through a link would never equal
    // the resolved file's parent.
    const fs::path root = fs::weakly_canonical(folder, ec);
    if (ec || real.parent_path() != root || !fs::is_regular_file(real, ec)) return notFound();
    auto bytes = readWhole(real);
    if (!bytes) return notFound();
    if (fault == "Truncated") {
        // A file of 1001 bytes is cut to 500. The answer carries no ETag or other caching header.
        bytes->resize(bytes->size() / 2);
        KVServerResponse response;
        response.body = std::move(*bytes);
        response.contentType = contentTypeOf(name);
        return response;
    }

    // The mere presence of the key turns processing on; its value is not read.
    const bool processing = request.params.count("imageView") > 0;
    // The query goes into the hash of a processed picture, so that two sizes of one file get
    // different tags. For a plain request the query has no effect on the tag.
    const std::string etag = "\"" + kvserver::md5Hex(*bytes + (processing ? request.query : std::string())) + "\"";
    if (request.header("If-None-Match") == etag) {
        KVServerResponse response;
        response.status = 304;
        response.contentType.clear();
        addCaching(response, etag, real);
        return response;
    }
    KVServerResponse response;
    if (processing) {
        response = processed(name, *bytes, request);
        // Errors leave before the caching headers are added, since those would let a client keep
        // the error for a year.
        if (response.status != 200) return response;
    } else {
        response.body = std::move(*bytes);
        response.contentType = contentTypeOf(name);
    }
    addCaching(response, etag, real);
    return response;
}

}  // namespace

std::string pictureDirectory() {
    // An empty variable counts as unset.
    if (const char* v = std::getenv("KV_PICTURES_DIR"); v && *v) return v;
    return KV_PICTURES_DIR_DEFAULT;
}

void install(KVLocalServer& server, const std::string& directory) {
    // The folder is settled once, at installation; changing the environment variable later does
    // not move it. The handler keeps a reference to the server, which must outlive it.
    const fs::path folder = directory.empty() ? pictureDirectory() : directory;
    server.route(KVServerHost::CDN, "GET", kImagePrefix + "*",
                 [&server, folder](const KVServerRequest& request) { return serve(server, folder, request); });
}

void setFault(KVLocalServer& server, const std::string& name, ImageFault fault) {
    // Indexed by the enum's value, so the order must follow ImageFault. The strings are those that
    // serve() compares with.
    static const char* const names[] = {"None", "Truncated", "NotImage", "Huge"};
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& state = all[kImageStateKey];
        if (!state.is_object()) state = nlohmann::json::object();
        if (fault == ImageFault::None) {
            // Clearing removes the name's entry, and creates no fault table where none exists.
            if (state.contains("faults")) state["faults"].erase(name);
        } else {
            state["faults"][name] = names[static_cast<int>(fault)];
        }
    });
}

int requestCount(KVLocalServer& server, const std::string& name) {
    const nlohmann::json state = server.state(kImageStateKey);
    // Before the first counted request there is no table, which reads as 0.
    if (!state.is_object() || !state.contains("requests")) return 0;
    return state["requests"].value(name, 0);
}

}  // namespace KVBrandImages
