// Every picture the code can ask for by name is in the app bundle the build
// makes, where the code's own lookup finds and decodes it.
//
// The names come from the sources themselves (Module/, Library/, PaySdk/,
// App/): each call of a picture lookup (and of the small wrappers around one)
// whose name is a literal, or a choice between literals, is checked as
// written. A lookup whose name is computed must be listed in kComputed below
// with the names it can produce (or as a wrapper whose callers are scanned),
// so a new computed lookup fails here until its names are enumerated. A
// lookup written as `if (auto image = lookup(...))` has a drawing of its own
// when the bundle lacks the picture, and is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "UIKit/UIImage.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// How a lookup finds its picture.
enum class Look {
    Main,      // UIImage::imageNamed in the main bundle, or in `folder` of it
    Pod,       // UIImage_jq_imageNamed: the named resource bundle, else the main bundle
    PodOnly,   // UIImage_jq_internal_imageNamed: the named resource bundle only
    File,      // a file "<name>.<type>" of a bundle (GIFs and the like), decoded
    Template,  // an animation's frames: "<template>" with 1 ... count for its "%d"
};

struct Callee {
    std::string call;   // what the call starts with, up to its "("
    std::string scope;  // the path prefix where the name means this ("" everywhere)
    Look look;
    std::string bundle;  // a fixed resource bundle (Pod) or folder of the main bundle (Main, File)
    int bundleArg;       // the argument naming the resource bundle, when it is one
    int typeArg;         // the argument giving a file's type (File)

    Callee(std::string c, std::string s, Look l, std::string b, int bundleArgument = -1, int typeArgument = -1)
        : call(std::move(c)),
          scope(std::move(s)),
          look(l),
          bundle(std::move(b)),
          bundleArg(bundleArgument),
          typeArg(typeArgument) {}
};

const std::vector<Callee> kCallees = {
    {"UIImage::imageNamed", "", Look::Main, "", 1},
    {"UIImage_jq_imageNamed", "", Look::Pod, "", 1},
    {"UIImage_jq_internal_imageNamed", "", Look::PodOnly, "", 1},
    {"JQStyleSpec::getImageWithName", "", Look::Main, ""},
    {"NSBundle::mainBundle()->pathForResource", "", Look::File, "", -1, 1},
    {"->pathForResource", "", Look::File, "?", -1, 1},
    {"jqfeedback::resourcePath", "", Look::File, "", 2, 1},
    {"jq_StartAnimatingWithNameTemplate", "", Look::Template, ""},
    // Wrappers that take the name and fix the bundle.
    {"homeImage", "Module/QVHome/Bar/", Look::Pod, "QVHome"},
    {"orderImage", "Module/QVOrder/QVPayResultView", Look::Pod, "QVOrder"},
    {"addIcon", "Module/QVOrder/Detail/QVOrderDetailCells", Look::PodOnly, "QVOrder"},
    {"QVOrderImage", "Module/QVOrderConfirm/", Look::Pod, "QVOrder"},
    {"JQCaptureImage", "Module/JQUI/", Look::Pod, "JQUI"},
    {"bundleImage", "Module/JQUI/Browser/JQImageView", Look::Pod, "JQUI"},
    {"bundledImage", "Library/JQWebImage/", Look::Pod, "JQWebImage"},
    {"kitImage", "Library/JQWebViewKit/JQBaseWebViewController", Look::Main, "JQWebViewKit.bundle"},
    {"shareImage", "Module/QVShare/Classes/Wechat/", Look::Main, "QVShare.bundle"},
    {"bundleFile", "Module/QVAuth/OVKSLiveDetectView", Look::File, "QVAuth.bundle", -1, 1},
    {"QVOrderAnimatedImage", "Module/QVOrder/", Look::File, "QVOrder.bundle", -1, -1},
    {"bundleImage", "PaySdk/", Look::Main, ""},
};

// The lookups whose name (or bundle) is computed: the file, the text of the
// name argument, and where the names come from.
struct Computed {
    std::string file;
    std::string argument;
    bool wrapper = false;            // the name is its callers', scanned as a callee above
    std::vector<std::string> names;  // the names it can produce
    std::string returnedBy;          // ... or the literals this function of the file returns
    std::string bundle;              // the resource bundle, when the call's own is computed

    Computed(std::string f, std::string a, bool w, std::vector<std::string> n = {}, std::string r = {},
             std::string b = {})
        : file(std::move(f)),
          argument(std::move(a)),
          wrapper(w),
          names(std::move(n)),
          returnedBy(std::move(r)),
          bundle(std::move(b)) {}
};

const std::vector<Computed> kComputed = {
    // The lookups themselves and their wrappers.
    {"Library/JQPodBundle/NSBundle+JQPodBundle.cpp", "imageName", true},
    {"Library/JQStyle/JQStyleSpec.cpp", "name", true},
    {"Module/JQUI/Feedback/JQFeedbackSupport.cpp", "name", true},
    {"Module/QVHome/Bar/QVHomeBar.cpp", "name", true},
    {"Module/QVOrder/QVPayResultView.cpp", "name", true},
    {"Module/QVOrder/Detail/QVOrderDetailCells.cpp", "name", true},
    {"Module/QVOrder/QVOrderAnimatedImage.cpp", "name", true},
    {"Module/QVOrderConfirm/QVOrderConfirmSupport.cpp", "name", true},
    {"Module/JQUI/Capture/JQCaptureSupport.cpp", "name", true},
    {"Module/JQUI/Browser/JQImageView.cpp", "name", true},
    {"Library/JQWebImage/UIImageView+JQWebImage.cpp", "name", true},
    {"Library/JQWebViewKit/JQBaseWebViewController.cpp", "name", true},
    {"Module/QVShare/Classes/Wechat/QVWechatShareViewController.cpp", "name", true},
    {"Module/QVAuth/OVKSLiveDetectView.cpp", "name", true},
    {"PaySdk/qvpaySdk/UnionPayViewController+Screen.cpp", "name", true},
    {"Module/JQUI/Views/JQAnimatedImageView.cpp", "jq_AnimationImageNameFromNameTemplate(nameTemplate, index)", true},
    {"Module/JQUI/Views/JQAnimatedImageView.cpp", "jq_AnimationImageNameFromNameTemplate(nameTemplate, stillIndex)",
     true},
    // Names chosen by a state.
    {"Module/JQUI/Feedback/JQLoadingView.cpp", "imageNameForState(state_)", false, {}, "imageNameForState"},
    {"Module/JQUI/Feedback/JQToastView.cpp", "iconNameForType(toastType_)", false, {}, "iconNameForType"},
    {"Module/JQUI/Base/UIViewController+JQNavigationBar.cpp", "name", false, {"nav_back_white_ic", "nav_back_ic"}},
    // The error view's icon: its default and the icons its configurations name.
    {"Module/JQUI/Feedback/JQErrorView.cpp",
     "*name",
     false,
     {"empty_icon_address", "nearby_shop_placeholder_ic", "changeshop_noshop_ic", "selectshop_nolocation_icon",
      "changeshop_check_error_ic"}},
    {"Module/JQUI/Feedback/JQErrorView.cpp", "kNoWifiIcon", false, {"empty_icon_nowifi"}},
    {"Module/JQUI/Capture/JQVideoCaptureView.cpp", "name", false, {"common_nextstep_dis_ic", "common_nextstep_ic"}},
    {"Module/QVOrder/QVPayResultView.cpp",
     "state.icon",
     false,
     {"qv_order_res_suc", "qv_order_res_error", "qv_order_res_loading"}},
    {"Module/QVReservation/Common/QVReservationAlertView.cpp",
     "self->checkBoxImageName_",
     false,
     {"checkbox_selected", "checkbox_disable"}},
    {"Module/QVReservation/Detail/QVReservationChooseViewController.cpp",
     "allChooseIconName_",
     false,
     {"Reservation_choosed", "Reservation_unchoosed"}},
    {"Module/QVReservation/Detail/QVReservationChooseViewController.cpp",
     "iconName_",
     false,
     {"Reservation_choosed", "Reservation_unchoosed"}},
    {"Module/QVReservation/Detail/QVReservationDetailCells.cpp", "authStatusName_", false, {},
     "authStatusImageName"},
    {"Module/QVReservation/Detail/QVReservationDetailViewController.cpp",
     "backgroundImageName_",
     false,
     {"reservation_red_bg", "reservation_gray_bg", "reservation_golden_bg"}},
    {"Module/QVShare/Classes/Wechat/QVWechatShareViewController.cpp",
     "item[\"image\"].get<std::string>()",
     false,
     {"qv_share_wechat", "qv_share_wechat_moments"}},
    {"PaySdk/qvpaySdk/UnionPayViewController+Screen.cpp",
     "icon ? icon : \"qvpaySdk.bundle/\" + QVPaySettings::shared().partnerBankLogoImage",
     false,
     {"qvpaySdk.bundle/云闪付", "qvpaySdk.bundle/微信", "qvpaySdk.bundle/支付宝", "qvpaySdk.bundle/伙伴银行"}},
    // Resources of a named bundle found through a variable.
    {"Module/QVLogin/QVLoginViewController.cpp", "\"xiaoxiu_login\"", false, {"xiaoxiu_login"}, "", "QVLogin.bundle"},
    {"Module/QVAuth/QVIDAuthViewController.cpp", "\"xiaoxiu_auth\"", false, {"xiaoxiu_auth"}, "", "QVAuth.bundle"},
    // Names that come from outside the app's code: the feed's (pictures and
    // GIFs by name) and the banner's local picture names, an asset item's image, an event's
    // picture, the marquee's configured icon, the app icons of the bundle's
    // information, the server certificates.
    {"Module/QVHome/Banner/QVBannerView.cpp", "entry", false, {}},
    {"Module/QVHome/Cells/QVHomeCellSupport.cpp", "source", false, {}},
    {"Module/QVHome/Cells/QVHomeCellSupport.cpp", "name", false, {}},
    {"Module/QVHome/Cells/QVHomePageCell.cpp", "imageName", false, {}},
    {"Library/LWUI/Assets/LWAssetItem.cpp", "imageName", false, {}},
    {"Library/OVStatistics/Util/UIImage+OVS.cpp", "*name", false, {}},
    {"Library/OVStatistics/Util/UIImage+OVS.cpp", "candidate", false, {}},
    {"Module/JQUI/Controls/JQMarqueeView.cpp", "config_->iconName", false, {}},
    {"Module/JQUI/Views/UIApplication+JQAppIcon.cpp", "UIApplication_primaryIconName()", false, {}},
    {"Module/JQUI/Views/UIApplication+JQAppIcon.cpp", "base", false, {}},
    {"Module/QVNetworking/QVNetConfig.cpp", "name", false, {}},
};

// The text with its comments blanked (newlines kept), strings untouched.
std::string withoutComments(const std::string& t) {
    std::string out = t;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '"' || t[i] == '\'') {
            const char quote = t[i];
            for (++i; i < t.size() && t[i] != quote; ++i)
                if (t[i] == '\\') ++i;
        } else if (t.compare(i, 2, "//") == 0) {
            for (; i < t.size() && t[i] != '\n'; ++i) out[i] = ' ';
        } else if (t.compare(i, 2, "/*") == 0) {
            const size_t end = t.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? t.size() : end + 2;
            for (; i < stop; ++i)
                if (t[i] != '\n') out[i] = ' ';
            --i;
        }
    }
    return out;
}

// The arguments of the call whose "(" is at `open`, split at top-level commas.
std::vector<std::string> argumentsAt(const std::string& t, size_t open) {
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    for (size_t i = open + 1; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"' || c == '\'') {
            const size_t start = i;
            for (++i; i < t.size() && t[i] != c; ++i)
                if (t[i] == '\\') ++i;
            current += t.substr(start, i - start + 1);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                args.push_back(current);
                return args;
            }
            --depth;
        }
        if (c == ',' && depth == 0) {
            args.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    return args;
}

std::string squeezed(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '\n' || c == '\t' || c == '\r') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else if (c != ' ' || (!out.empty() && out.back() != ' ')) {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The literals of an argument that is one literal or a choice between
// literals ("a", cond ? "a" : "b"); nullopt for anything computed.
std::optional<std::vector<std::string>> literalsOf(const std::string& argument) {
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::vector<std::string> found;
    std::string rest;
    size_t last = 0;
    for (auto it = std::sregex_iterator(argument.begin(), argument.end(), literal); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1]);
        rest += argument.substr(last, it->position() - last) + "@";
        last = it->position() + it->length();
    }
    rest += argument.substr(last);
    rest = squeezed(rest);
    if (found.empty()) return std::nullopt;
    if (rest == "@") return found;
    // cond ? "a" : "b"
    static const std::regex choice(R"re(^[^"@]*\? *@ *: *@$)re");
    if (std::regex_match(rest, choice)) return found;
    return std::nullopt;
}

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

struct Source {
    std::string path;  // relative to the tree
    std::string text;  // comments blanked
};

std::vector<Source> sources() {
    std::vector<Source> all;
    for (const char* root : {"Module", "Library", "PaySdk", "App"}) {
        const fs::path dir = fs::path(KV_SOURCE_DIR) / root;
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            all.push_back(
                {fs::relative(entry.path(), KV_SOURCE_DIR).string(), withoutComments(kvtest::readFile(entry.path()))});
        }
    }
    std::sort(all.begin(), all.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    return all;
}

// Named string constants of the tree (kQVHomeBundleName = "QVHome"): an
// identifier starting with "k", then "=" or "{" (after an optional "[]"),
// then a literal.
std::map<std::string, std::string> constants(const std::vector<Source>& all) {
    std::map<std::string, std::string> found;
    for (const auto& s : all) {
        const std::string& t = s.text;
        for (size_t q = t.find('"'); q != std::string::npos; q = t.find('"', q + 1)) {
            size_t i = q;
            while (i > 0 && t[i - 1] == ' ') --i;
            if (i == 0 || (t[i - 1] != '=' && t[i - 1] != '{')) continue;
            --i;
            while (i > 0 && t[i - 1] == ' ') --i;
            if (i >= 2 && t[i - 1] == ']' && t[i - 2] == '[') i -= 2;
            while (i > 0 && t[i - 1] == ' ') --i;
            size_t start = i;
            while (start > 0 && isIdentifierChar(t[start - 1])) --start;
            if (start == i || t[start] != 'k') continue;
            const size_t end = t.find('"', q + 1);
            if (end == std::string::npos) break;
            found[t.substr(start, i - start)] = t.substr(q + 1, end - q - 1);
            q = end;
        }
    }
    return found;
}

// The literals `return "..."` in the body of `function` defined in `text`.
std::vector<std::string> returnedLiterals(const std::string& text, const std::string& function) {
    std::vector<std::string> found;
    const std::regex head("\\b" + function + R"re(\s*\([^;{]*\)\s*(?:const\s*)?\{)re");
    std::smatch m;
    if (!std::regex_search(text, m, head)) return found;
    size_t i = static_cast<size_t>(m.position() + m.length());
    int depth = 1;
    const size_t start = i;
    for (; i < text.size() && depth > 0; ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}') --depth;
    }
    const std::string body = text.substr(start, i - start);
    static const std::regex ret(R"re(return\s+"([^"]*)")re");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), ret); it != std::sregex_iterator(); ++it)
        if (!(*it)[1].str().empty()) found.push_back((*it)[1]);
    return found;
}

struct Wanted {
    std::string name;
    Look look;
    std::string bundle;
    std::string type;
    std::string where;  // "file:line"
};

struct Scan {
    std::vector<Wanted> wanted;
    std::vector<std::string> unexplained;
};

Scan scan(const std::vector<Source>& all) {
    const auto named = constants(all);
    const auto resolve = [&](const std::string& argument) -> std::optional<std::string> {
        const std::string a = squeezed(argument);
        if (auto literals = literalsOf(a); literals && literals->size() == 1) return literals->front();
        if (auto it = named.find(a); it != named.end()) return it->second;
        return std::nullopt;
    };
    static const std::regex optionalLookup(R"re(if\s*\(\s*(?:const\s+)?auto\s*[&*]?\s*\w+\s*=\s*$)re");
    static const std::regex definitionHead(R"re((?:std::shared_ptr<\w+>|std::string|void|auto)\s*(?:\w+::)?$)re");
    Scan result;
    for (const auto& s : all) {
        for (const auto& callee : kCallees) {
            if (!callee.scope.empty() && s.path.rfind(callee.scope, 0) != 0) continue;
            for (size_t at = s.text.find(callee.call); at != std::string::npos; at = s.text.find(callee.call, at + 1)) {
                const size_t open = at + callee.call.size();
                if (open >= s.text.size() || s.text[open] != '(') continue;
                if (std::isalpha(static_cast<unsigned char>(callee.call[0])) && at > 0 &&
                    (isIdentifierChar(s.text[at - 1]) || s.text[at - 1] == ':'))
                    continue;
                // "->pathForResource" stands for any receiver but the main bundle's.
                if (callee.bundle == "?" && s.text.compare(at - std::min<size_t>(at, 22), std::min<size_t>(at, 22),
                                                           "NSBundle::mainBundle()") == 0)
                    continue;
                const size_t lineStart = s.text.rfind('\n', at) + 1;
                const std::string before = s.text.substr(lineStart, at - lineStart);
                if (std::regex_search(before, optionalLookup)) continue;
                // A declaration or definition of the wrapper itself.
                if (std::regex_search(before, definitionHead)) continue;
                const auto args = argumentsAt(s.text, open);
                if (args.empty()) continue;
                const int line = static_cast<int>(std::count(s.text.begin(), s.text.begin() + at, '\n')) + 1;
                const std::string where = s.path + ":" + std::to_string(line);
                std::string type;
                if (callee.look == Look::File) {
                    if (callee.typeArg < 0)
                        type = "gif";
                    else if (static_cast<size_t>(callee.typeArg) < args.size())
                        type = resolve(args[callee.typeArg]).value_or("?");
                    // Only pictures: the bundles' data files are another test's.
                    if (type != "gif" && type != "png" && type != "jpg" && type != "webp" && type != "?") continue;
                }
                std::string bundle = callee.bundle;
                bool bundleKnown = bundle != "?";
                if (callee.bundleArg >= 0 && static_cast<size_t>(callee.bundleArg) < args.size()) {
                    const std::string a = squeezed(args[callee.bundleArg]);
                    if (callee.look == Look::Main)
                        bundleKnown = a == "nullptr";
                    else if (auto b = resolve(a))
                        bundle = *b;
                    else
                        bundleKnown = false;
                }
                if (callee.look == Look::Template) {
                    const auto templ = args.size() > 1 ? resolve(args[0]) : std::nullopt;
                    int count = 0;
                    if (args.size() > 1) count = std::atoi(squeezed(args[1]).c_str());
                    if (!templ || count <= 0) {
                        result.unexplained.push_back(where + " (" + squeezed(args[0]) + ")");
                        continue;
                    }
                    for (int k = 1; k <= count; ++k) {
                        std::string name = *templ;
                        if (const size_t p = name.find("%d"); p != std::string::npos)
                            name.replace(p, 2, std::to_string(k));
                        result.wanted.push_back({name, Look::Main, "", "", where});
                    }
                    continue;
                }
                auto literals = literalsOf(args[0]);
                if (!literals) {
                    if (auto it = named.find(squeezed(args[0])); it != named.end()) literals = std::vector{it->second};
                }
                if (!literals || !bundleKnown) {
                    const std::string argument = squeezed(args[0]);
                    const auto it = std::find_if(kComputed.begin(), kComputed.end(), [&](const Computed& c) {
                        return c.file == s.path && c.argument == argument;
                    });
                    if (it == kComputed.end()) {
                        result.unexplained.push_back(where + " (" + argument + ")");
                        continue;
                    }
                    if (it->wrapper) continue;
                    literals = it->returnedBy.empty() ? it->names : returnedLiterals(s.text, it->returnedBy);
                    if (!it->bundle.empty()) bundle = it->bundle;
                    if (!bundleKnown && it->bundle.empty() && !literals->empty()) {
                        result.unexplained.push_back(where + " (the bundle of " + argument + ")");
                        continue;
                    }
                }
                for (const auto& name : *literals)
                    if (!name.empty()) result.wanted.push_back({name, callee.look, bundle, type, where});
            }
        }
    }
    return result;
}

// Whether the lookup finds and decodes the picture in the built app bundle.
bool found(const Wanted& w) {
    const std::string app = KV_APP_BUNDLE_DIR;
    switch (w.look) {
        case Look::Main:
        case Look::Template: {
            auto bundle = w.bundle.empty() ? NSBundle::mainBundle() : NSBundle::bundleWithPath(app + "/" + w.bundle);
            return bundle && UIImage::imageNamed(w.name, bundle) != nullptr;
        }
        case Look::Pod:
            return UIImage_jq_imageNamed(w.name, w.bundle) != nullptr;
        case Look::PodOnly:
            return UIImage_jq_internal_imageNamed(w.name, w.bundle) != nullptr;
        case Look::File: {
            std::shared_ptr<NSBundle> bundle;
            if (w.bundle.empty())
                bundle = NSBundle::mainBundle();
            else if (w.bundle.find(".bundle") != std::string::npos)
                bundle = NSBundle::bundleWithPath(app + "/" + w.bundle);
            else
                bundle = NSBundle_jq_bundleNamed(w.bundle);
            const auto path = bundle ? bundle->pathForResource(w.name, w.type) : std::nullopt;
            return path && UIImage::imageWithContentsOfFile(*path) != nullptr;
        }
    }
    return false;
}

class BundlePictureNamesTest : public ::testing::Test {
protected:
    void SetUp() override { NSBundle::setMainBundlePath(KV_APP_BUNDLE_DIR); }
    void TearDown() override { NSBundle::setMainBundlePath(""); }
};

TEST_F(BundlePictureNamesTest, EveryNameTheCodeAsksForIsInTheBuiltBundle) {
    ASSERT_TRUE(fs::is_directory(KV_APP_BUNDLE_DIR)) << KV_APP_BUNDLE_DIR;
    const Scan s = scan(sources());
    for (const auto& site : s.unexplained)
        ADD_FAILURE() << "a picture lookup with a computed name or bundle not listed in kComputed: " << site;
    // The scan must see the lookups at all (a renamed lookup would leave it
    // finding nothing and passing).
    EXPECT_GT(s.wanted.size(), 150u);
    std::set<std::string> reported;
    for (const auto& w : s.wanted) {
        if (found(w)) continue;
        const std::string key = w.name + "|" + w.bundle + "|" + w.type;
        if (!reported.insert(key).second) continue;
        ADD_FAILURE() << "no picture \"" << w.name << (w.type.empty() ? "" : "." + w.type) << "\""
                      << (w.bundle.empty() ? "" : " in \"" + w.bundle + "\"") << ", asked for at " << w.where;
    }
}

// The scan itself: what it takes as a name, what it leaves to kComputed, and
// what it skips, on a small source written here.
TEST_F(BundlePictureNamesTest, ScanReadsLiteralsChoicesAndComputedNames) {
    const std::vector<Source> fixture = {{"Module/Fixture/Fixture.cpp", withoutComments(R"cpp(
                                              const char kFixtureBundle[] = "Fixture";
                                              void f(bool on) {
                                                  a(UIImage_jq_imageNamed("plain", kFixtureBundle));
                                                  b(UIImage_jq_imageNamed(on ? "on_ic" : "off_ic", "Fixture"));
                                                  // c(UIImage::imageNamed("in_a_comment"));
                                                  if (auto image = UIImage::imageNamed("has_a_drawing")) return;
                                                  d(JQStyleSpec::getImageWithName(nameFor(on)));
                                                  e(NSBundle::mainBundle()->pathForResource("busy", "gif"));
                                                  g(NSBundle::mainBundle()->pathForResource("data", "json"));
                                                  view->jq_StartAnimatingWithNameTemplate("dots_00%d", 2, false, true, 0.4f);
                                              }
                                          )cpp")}};
    const Scan s = scan(fixture);
    std::vector<std::string> names;
    for (const auto& w : s.wanted)
        names.push_back(w.name + (w.bundle.empty() ? "" : "@" + w.bundle) + (w.type.empty() ? "" : "." + w.type));
    EXPECT_EQ(names, (std::vector<std::string>{"plain@Fixture", "on_ic@Fixture", "off_ic@Fixture", "busy.gif",
                                               "dots_001", "dots_002"}));
    ASSERT_EQ(s.unexplained.size(), 1u);
    EXPECT_NE(s.unexplained[0].find("Fixture.cpp:8 (nameFor(on))"), std::string::npos) << s.unexplained[0];
}

}  // namespace
