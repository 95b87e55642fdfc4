// The keyframe animation view draws the picture of its current frame, which
// it keeps while it rests there: drawn again the view shows the same, and an
// animation given in its place is drawn afresh, never the kept picture.
#include <gtest/gtest.h>

#include <string>

#include "Graphics/CGContext.h"
#include "Media/KVKeyframeAnimationView.h"
#include "UIKit/KVViewRenderer.h"

namespace {

// One second at 10 frames a second of a 100 x 100 square of one colour.
std::string squareAnimation(const char* colour) {
    return std::string(R"({"v":"5.5.2","fr":10,"ip":0,"op":10,"w":100,"h":100,"layers":[)") +
           R"({"ty":1,"ind":1,"ip":0,"op":10,"st":0,"sw":100,"sh":100,"sc":")" + colour +
           R"(","ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[50,50,0]},)" +
           R"("a":{"a":0,"k":[50,50,0]},"s":{"a":0,"k":[100,100,100]}}}]})";
}

KVRGBA middle(const std::shared_ptr<KVKeyframeAnimationView>& view, double scale) {
    const auto context = KVRenderViewToContext(view, scale);
    return context->pixelAt(context->pixelWidth() / 2, context->pixelHeight() / 2);
}

TEST(KeyframeAnimationViewTest, AnotherAnimationIsDrawnAfreshNotTheKeptPicture) {
    auto view = std::make_shared<KVKeyframeAnimationView>();
    view->setFrame(CGRectMake(0, 0, 40, 40));
    ASSERT_TRUE(view->setAnimationJSON(squareAnimation("#ff0000")));
    ASSERT_EQ(view->frameCount(), 10u);

    const KVRGBA red = middle(view, 2);
    EXPECT_GT(red.r, 240);
    EXPECT_LT(red.b, 16);
    EXPECT_EQ(middle(view, 2), red) << "drawn again at rest";

    ASSERT_TRUE(view->setAnimationJSON(squareAnimation("#0000ff")));
    const KVRGBA blue = middle(view, 2);
    EXPECT_LT(blue.r, 16) << "the red square's kept picture was drawn";
    EXPECT_GT(blue.b, 240);
}

}  // namespace
