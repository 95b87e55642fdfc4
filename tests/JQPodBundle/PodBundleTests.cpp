/*
 * Builds a small main bundle on disk and checks how nested bundles and images are looked up in it.
 * The fixture writes the files and points NSBundle at them before each test; the tests then ask
 * for bundles by name, and for images that come from the named bundle first and from the main
 * bundle otherwise.
 */
#include <gtest/gtest.h>

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "support/TestSupport.h"

namespace {

// A 1 x 1 pixel PNG.
const std::vector<uint8_t> kPixelPNG = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0xf8, 0xcf, 0x50, 0x0f, 0x00, 0x03, 0x86, 0x01, 0x80, 0x5a, 0x34, 0x7d, 0x6b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class PodBundle : public ::testing::Test {
protected:
    void SetUp() override {
        // "shared" lies in both bundles at different scales, 2 here and 3 in Widgets, so the scale
        // of a found image tells which bundle it came from.
        kvtest::writeFile(main_.path() / "shared@2x.png", kPixelPNG);
        kvtest::writeFile(main_.path() / "only-main@3x.png", kPixelPNG);
        kvtest::writeFile(main_.path() / "Widgets.bundle" / "shared@3x.png", kPixelPNG);
        kvtest::writeFile(main_.path() / "Widgets.bundle" / "Info.json", R"({"CFBundleIdentifier": "x.widgets"})");
        kvtest::writeFile(main_.path() / "broken.png", std::string("not a png"));
        NSBundle::setMainBundlePath(main_.str());
    }
    // The main bundle path is process-wide, so it must not keep pointing at this test's directory.
    void TearDown() override { NSBundle::setMainBundlePath(""); }
    kvtest::TempDir main_{"kv-main-bundle"};
};

TEST_F(PodBundle, BundlesAreFoundAsResourcesOfTheMainBundle) {
    // An empty name means the main bundle itself, while an unknown name gives null.
    EXPECT_EQ(NSBundle_jq_bundleNamed("")->bundlePath(), NSBundle::mainBundle()->bundlePath());
    auto widgets = NSBundle_jq_bundleNamed("Widgets");
    ASSERT_TRUE(widgets);
    EXPECT_EQ(widgets->bundleIdentifier(), "x.widgets");
    EXPECT_FALSE(NSBundle_jq_bundleNamed("Nowhere"));
    EXPECT_FALSE(NSBundle_podBundleUrl("Nowhere"));
}

TEST_F(PodBundle, ImagesComeFromTheNamedBundleElseTheMainBundle) {
    auto fromWidgets = UIImage_jq_imageNamed("shared", "Widgets");
    ASSERT_TRUE(fromWidgets);
    EXPECT_NE(fromWidgets->path().find("Widgets.bundle"), std::string::npos);
    EXPECT_EQ(fromWidgets->scale(), 3);
    // The width counts stored pixels and is not divided by the scale of 3.
    EXPECT_EQ(fromWidgets->pixelWidth(), 1);

    // Missing in the named bundle, or the bundle itself missing: main bundle.
    auto fallback = UIImage_jq_imageNamed("only-main", "Widgets");
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->path(), main_.str() + "/only-main@3x.png");
    ASSERT_TRUE(UIImage_jq_imageNamed("shared", "Nowhere"));
    EXPECT_EQ(UIImage_jq_imageNamed("shared", "Nowhere")->scale(), 2);
    // The internal lookup does not fall back: the same arguments found an image through the public
    // call above.
    EXPECT_FALSE(UIImage_jq_internal_imageNamed("only-main", "Widgets"));

    EXPECT_FALSE(UIImage_jq_imageNamed("", "Widgets"));
    EXPECT_FALSE(UIImage_jq_imageNamed("missing", ""));
    // A file that is not an image is no image.
    EXPECT_FALSE(UIImage_jq_imageNamed("broken", ""));
}

}  // namespace
