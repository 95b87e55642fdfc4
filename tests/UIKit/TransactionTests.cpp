// Transactions and the implicit geometry actions of free-standing layers.
#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

class TransactionTest : public UIKitTest {
protected:
    std::shared_ptr<CALayer> layer = CALayer::layer();
};

TEST_F(TransactionTest, AFrameChangeInsideATransactionAnimatesFromWhatIsShown) {
    layer->setFrame(CGRectMake(0, 0, 80, 10));
    EXPECT_EQ(layer->kvAnimationCount(), 0u) << "outside a transaction values take effect at once";

    CATransaction::begin();
    CATransaction::setAnimationDuration(0.4);
    layer->setFrame(CGRectMake(100, 0, 120, 10));
    CATransaction::commit();
    EXPECT_EQ(layer->frame(), CGRectMake(100, 0, 120, 10)) << "the model value is the new one";
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"position", "bounds"}));

    // Half of the 0.4 s has passed, so x must lie strictly between 0 and 100 and the width between
    // 80 and 120. The exact values are left open because they depend on the timing curve.
    driver.advance(0.2);
    const CGRect halfway = layer->presentationLayer()->frame();
    EXPECT_GT(halfway.origin.x, 0);
    EXPECT_LT(halfway.origin.x, 100);
    EXPECT_GT(halfway.size.width, 80);
    EXPECT_LT(halfway.size.width, 120);

    // Redirected mid-way: the new action starts from the shown value.
    CATransaction::begin();
    layer->setFrame(CGRectMake(0, 0, 80, 10));
    CATransaction::commit();
    auto position = std::dynamic_pointer_cast<CABasicAnimation>(layer->animationForKey("position"));
    ASSERT_TRUE(position);
    // With the default anchor point, position is the layer's centre, so the start value is
    // compared with the middle of the frame on screen. The model's centre was already 160 (100 +
    // 120 / 2), and starting from there would make the layer jump.
    EXPECT_NEAR(std::get<CGPoint>(*position->fromValue()).x, CGRectGetMidX(halfway), 1e-6);
    EXPECT_DOUBLE_EQ(position->duration(), 0.25) << "the default duration";

    // 0.3 s outlasts the 0.25 s action, so the finished animations must be gone and the shown
    // frame must equal the model.
    driver.advance(0.3);
    EXPECT_EQ(layer->kvAnimationCount(), 0u);
    EXPECT_EQ(layer->presentationLayer()->frame(), CGRectMake(0, 0, 80, 10));
}

TEST_F(TransactionTest, DisabledActionsAndNestingRestoreTheOuterSettings) {
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    layer->setFrame(CGRectMake(10, 10, 20, 20));
    EXPECT_EQ(layer->kvAnimationCount(), 0u);

    CATransaction::begin();
    EXPECT_TRUE(CATransaction::disableActions()) << "an inner transaction starts with the outer settings";
    // Both settings change here so that the checks after the inner commit can tell restored values
    // (true and 0.25) from leaked ones (false and 1).
    CATransaction::setDisableActions(false);
    CATransaction::setAnimationDuration(1);
    // The centre moves from (20, 20) to (50, 50) and the size stays, so no bounds action is added.
    layer->setPosition(CGPointMake(50, 50));
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"position"}));
    CATransaction::commit();

    EXPECT_TRUE(CATransaction::disableActions()) << "commit restores the outer settings";
    EXPECT_DOUBLE_EQ(CATransaction::animationDuration(), 0.25);
    CATransaction::commit();
    EXPECT_EQ(CATransaction::kvDepth(), 0u);

    // Outside a transaction the setters change nothing; a view's layer never animates implicitly.
    CATransaction::setDisableActions(true);
    EXPECT_FALSE(CATransaction::disableActions());
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    CATransaction::begin();
    // Actions are enabled in this transaction, so it is the layer's tie to its view that keeps the
    // change from animating.
    view->layer()->setFrame(CGRectMake(5, 5, 10, 10));
    CATransaction::commit();
    EXPECT_EQ(view->frame(), CGRectMake(5, 5, 10, 10));
    EXPECT_EQ(view->layer()->kvAnimationCount(), 0u);
}

}  // namespace
