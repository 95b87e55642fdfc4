/*
 * Builds small trees of windows, views, layers and controllers and checks their geometry, callback
 * order, hit results, layout and animation timing. Layout and animation completions are deferred,
 * so a test compares state before and after it runs the driver's loop or advances its clock.
 * Callback order is read from a shared log that the recording classes append to, and tests clear
 * it between steps so that a comparison covers one step. Windows must be kept in a local or in the
 * fixture for as long as they are needed, because the application does not keep them alive.
 * Teardown in the base fixture resets the UI state and the device profile between tests.
 */
#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

class ScreenTest : public UIKitTest {};

TEST_F(ScreenTest, ScreenAndWindowFollowTheDeviceProfile) {
    struct Case {
        const char* preset;
        CGSize size;
        CGFloat scale;
        UIEdgeInsets safeArea;
        CGFloat statusBar;
        CGFloat keyboard;
    };
    const Case cases[] = {
        {"iPhoneX", {375, 812}, 3, {44, 0, 34, 0}, 44, 335},
        {"iPhone8", {375, 667}, 2, {20, 0, 0, 0}, 20, 260},
        {"iPhoneXR", {414, 896}, 2, {44, 0, 34, 0}, 44, 345},
        {"iPhoneSE", {320, 568}, 2, {20, 0, 0, 0}, 20, 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        // The profile has to be current before the screen is read and the window is made, since
        // both take their size from it. An unknown preset ends the test here, as the later checks
        // would only compare against the wrong device.
        ASSERT_TRUE(KVDeviceProfile::setCurrent(c.preset));
        auto screen = UIScreen::mainScreen();
        EXPECT_EQ(screen->bounds(), CGRectMake(0, 0, c.size.width, c.size.height));
        EXPECT_EQ(screen->scale(), c.scale);
        // Native bounds are in pixels: 375 x 812 points at scale 3 give 1125 x 2436.
        EXPECT_EQ(screen->nativeBounds().size, CGSizeMake(c.size.width * c.scale, c.size.height * c.scale));
        EXPECT_EQ(UIApplication::statusBarFrame(), CGRectMake(0, 0, c.size.width, c.statusBar));
        EXPECT_EQ(screen->keyboardHeight(), c.keyboard);

        auto w = std::make_shared<UIWindow>();
        EXPECT_EQ(w->bounds().size, c.size);
        EXPECT_EQ(w->safeAreaInsets(), c.safeArea);
        // A view in the middle of the window is clear of every inset; one at
        // the top edge keeps the part the status bar covers.
        auto middle = std::make_shared<UIView>(CGRectMake(0, 100, 100, 100));
        // The first view spans y 100 to 200, below the largest top inset (44) and above the bottom
        // inset even on the 568-point screen. This one starts at y 0, so it overlaps the whole top
        // inset, 44 or 20 by device.
        auto top = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
        w->addSubview(middle);
        w->addSubview(top);
        EXPECT_EQ(middle->safeAreaInsets(), UIEdgeInsetsZero);
        EXPECT_EQ(top->safeAreaInsets().top, c.safeArea.top);
    }
}

TEST_F(ScreenTest, LandscapeTurnsTheScreen) {
    UIScreen::setInterfaceOrientation(UIInterfaceOrientation::LandscapeRight);
    EXPECT_EQ(UIScreen::mainScreen()->bounds().size, CGSizeMake(812, 375));
    EXPECT_EQ(UIApplication::statusBarOrientation(), UIInterfaceOrientation::LandscapeRight);
    // The default phone is 375 x 812, so turning it swaps the sides. The 44-point inset moves from
    // the top to both sides, the top becomes 0 and the bottom shrinks from 34 to 21.
    EXPECT_EQ(UIScreen::mainScreen()->safeAreaInsets(), UIEdgeInsetsMake(0, 44, 21, 44));
}

class WindowTest : public UIKitTest {};

TEST_F(WindowTest, KeyWindowVisibilityAndLevels) {
    auto log = newLog();
    auto root = std::make_shared<RecordingController>("root", log);
    auto main = std::make_shared<UIWindow>();
    main->setRootViewController(root);
    EXPECT_TRUE(main->isHidden());
    // Assigning the root controller already loads its view, while the appearance callbacks wait
    // until the window is shown.
    EXPECT_EQ(*log, (std::vector<std::string>{"root.viewDidLoad"})) << "a hidden window loads but shows nothing";
    EXPECT_EQ(UIApplication::keyWindow(), nullptr);

    main->makeKeyAndVisible();
    EXPECT_EQ(UIApplication::keyWindow(), main);
    EXPECT_EQ(*log, (std::vector<std::string>{"root.viewDidLoad", "root.viewWillAppear", "root.viewDidAppear"}));
    EXPECT_EQ(root->view()->frame(), main->bounds());
    EXPECT_EQ(root->view()->window(), main);

    // An overlay window above: hits go to it where it has views.
    auto overlay = std::make_shared<UIWindow>();
    // The level takes precedence over the order of showing in the window list, which runs from
    // back to front. That is why the window shown third ends up between the other two.
    overlay->setWindowLevel(UIWindowLevelAlert);
    auto badge = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
    overlay->addSubview(badge);
    overlay->setHidden(false);
    EXPECT_EQ(UIApplication::keyWindow(), main) << "showing a window does not make it key";
    EXPECT_EQ(UIApplication::windows(), (std::vector<std::shared_ptr<UIWindow>>{main, overlay}));

    // A second normal window shown later still sorts below the alert level.
    auto later = std::make_shared<UIWindow>();
    later->setHidden(false);
    EXPECT_EQ(UIApplication::windows(), (std::vector<std::shared_ptr<UIWindow>>{main, later, overlay}));
    later->setHidden(true);

    overlay->makeKeyWindow();
    EXPECT_TRUE(overlay->isKeyWindow());
    EXPECT_FALSE(main->isKeyWindow());
    overlay->setHidden(true);
    // Hiding the key window leaves no key window at all: the status does not fall back to the main
    // window, although that one is still visible.
    EXPECT_EQ(UIApplication::keyWindow(), nullptr);
    EXPECT_EQ(UIApplication::windows(), (std::vector<std::shared_ptr<UIWindow>>{main}));

    log->clear();
    auto next = std::make_shared<RecordingController>("next", log);
    main->setRootViewController(next);
    // The old controller finishes disappearing before the new one even loads its view, so the two
    // sequences never interleave. The old view is also taken out of the window.
    EXPECT_EQ(*log, (std::vector<std::string>{"root.viewWillDisappear", "root.viewDidDisappear", "next.viewDidLoad",
                                              "next.viewWillAppear", "next.viewDidAppear"}));
    EXPECT_EQ(root->view()->window(), nullptr);
}

TEST_F(WindowTest, WindowsAreHeldWeakly) {
    std::weak_ptr<UIWindow> weak;
    {
        auto w = std::make_shared<UIWindow>();
        w->makeKeyAndVisible();
        // A weak pointer watches the window without keeping it alive, so leaving the block drops
        // the last strong reference. The window list and the key window must then forget it
        // without an explicit hide.
        weak = w;
        EXPECT_EQ(UIApplication::windows().size(), 1u);
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(UIApplication::windows().empty());
    EXPECT_EQ(UIApplication::keyWindow(), nullptr);
}

// ------------------------------------------------------------------ hierarchy

class RecordingView : public UIView {
public:
    // The log must not be null, because the callbacks below write to it unchecked.
    RecordingView(std::string name, Log log) : name_(std::move(name)), log_(std::move(log)) {}
    void willMoveToSuperview(const std::shared_ptr<UIView>& s) override {
        log_->push_back(name_ + ".willMoveToSuperview:" + (s ? "view" : "nil"));
    }
    void didMoveToSuperview() override { log_->push_back(name_ + ".didMoveToSuperview"); }
    void willMoveToWindow(const std::shared_ptr<UIWindow>& w) override {
        log_->push_back(name_ + ".willMoveToWindow:" + (w ? "window" : "nil"));
    }
    void didMoveToWindow() override { log_->push_back(name_ + ".didMoveToWindow"); }
    void layoutSubviews() override {
        // The base implementation runs first, so the entry marks a layout pass that has already
        // done the platform's part.
        UIView::layoutSubviews();
        log_->push_back(name_ + ".layoutSubviews");
    }

private:
    std::string name_;
    Log log_;
};

class ViewTest : public UIKitTest {};

TEST_F(ViewTest, KeyValueReadsAnswerTheHierarchyAsObjectsAndPlainValues) {
    auto root = std::make_shared<UIView>();
    root->setTag(5);
    root->setAlpha(0.5);
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle("结算", UIControlStateNormal);
    auto label = std::make_shared<UILabel>();
    label->setText("合计");
    label->setHidden(true);
    root->addSubview(button);
    root->addSubview(label);

    // std::any_cast needs the exact stored type and throws on any other, so each cast here also
    // pins the type a key answers with: object lists as vectors of id, tags as long long, alpha as
    // double.
    const auto subviews = std::any_cast<std::vector<id>>(root->valueForKey("subviews"));
    EXPECT_EQ(subviews, (std::vector<id>{button, label}));
    EXPECT_EQ(std::any_cast<id>(label->valueForKey("superview")), root);
    // A missing superview is still stored as an id that holds null. An empty std::any would make
    // this cast throw.
    EXPECT_EQ(std::any_cast<id>(root->valueForKey("superview")), nullptr);
    EXPECT_EQ(std::any_cast<long long>(root->valueForKey("tag")), 5);
    EXPECT_EQ(std::any_cast<double>(root->valueForKey("alpha")), 0.5);
    EXPECT_TRUE(std::any_cast<bool>(label->valueForKey("hidden")));
    EXPECT_EQ(std::any_cast<std::string>(label->valueForKey("text")), "合计");
    const id titleLabel = std::any_cast<id>(button->valueForKey("titleLabel"));
    EXPECT_EQ(titleLabel, button->titleLabel());
    EXPECT_EQ(std::any_cast<std::string>(titleLabel->valueForKey("text")), "结算");
}

TEST_F(ViewTest, HierarchyCallbacksAndOrder) {
    auto log = newLog();
    auto w = std::make_shared<UIWindow>();
    w->makeKeyAndVisible();
    auto parent = std::make_shared<RecordingView>("parent", log);
    auto child = std::make_shared<RecordingView>("child", log);
    parent->addSubview(child);
    // The parent is not in a window yet, so no window callbacks are sent.
    EXPECT_EQ(*log, (std::vector<std::string>{"child.willMoveToSuperview:view", "child.didMoveToSuperview"}));
    log->clear();

    w->addSubview(parent);
    // The child comes along inside its parent, so it gets window callbacks but no superview ones.
    // The will-callbacks go through the whole subtree, parent first, before any did-callback, and
    // the parent's superview pair encloses them.
    EXPECT_EQ(*log, (std::vector<std::string>{"parent.willMoveToSuperview:view", "parent.willMoveToWindow:window",
                                              "child.willMoveToWindow:window", "parent.didMoveToWindow",
                                              "child.didMoveToWindow", "parent.didMoveToSuperview"}));
    EXPECT_EQ(child->window(), w);
    log->clear();

    parent->removeFromSuperview();
    EXPECT_EQ(*log, (std::vector<std::string>{"parent.willMoveToSuperview:nil", "parent.willMoveToWindow:nil",
                                              "child.willMoveToWindow:nil", "parent.didMoveToWindow",
                                              "child.didMoveToWindow", "parent.didMoveToSuperview"}));
    EXPECT_EQ(child->window(), nullptr);
    EXPECT_EQ(parent->superview(), nullptr);

    // A view cannot become its own ancestor.
    child->addSubview(parent);
    EXPECT_EQ(parent->superview(), nullptr);
}

TEST_F(ViewTest, SubviewOrderingAndTags) {
    auto root = std::make_shared<UIView>();
    auto a = std::make_shared<UIView>();
    auto b = std::make_shared<UIView>();
    auto c = std::make_shared<UIView>();
    root->addSubview(a);
    root->addSubview(b);
    // Subviews are listed from back to front, so index 0 is the back: {a, b} becomes {c, a, b}.
    root->insertSubviewAtIndex(c, 0);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{c, a, b}));
    root->bringSubviewToFront(c);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{a, b, c}));
    root->sendSubviewToBack(b);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{b, a, c}));
    // Inserting a view that is already a child moves it. Taking b out of {b, a, c} leaves {a, c},
    // and placing it just above a gives {a, b, c}.
    root->insertSubviewAboveSubview(b, a);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{a, b, c}));
    root->insertSubviewBelowSubview(c, a);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{c, a, b}));
    root->addSubview(c);  // again: to the front
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{a, b, c}));

    auto grandchild = std::make_shared<UIView>();
    grandchild->setTag(7);
    b->addSubview(grandchild);
    // The grandchild is not a direct subview of root, so the search has to descend into b. An
    // unused tag gives null.
    EXPECT_EQ(root->viewWithTag(7), grandchild);
    EXPECT_EQ(root->viewWithTag(8), nullptr);
    // Moving to another superview takes it out of the first.
    a->addSubview(grandchild);
    EXPECT_TRUE(b->subviews().empty());
    EXPECT_EQ(grandchild->superview(), a);
}

TEST_F(ViewTest, FrameBoundsCenterAndConversion) {
    auto w = std::make_shared<UIWindow>();
    auto outer = std::make_shared<UIView>(CGRectMake(10, 20, 200, 100));
    auto inner = std::make_shared<UIView>(CGRectMake(5, 5, 50, 50));
    w->addSubview(outer);
    outer->addSubview(inner);
    // The centre is in the superview's coordinates: 10 + 200 / 2 = 110 and 20 + 100 / 2 = 70.
    EXPECT_EQ(outer->center(), CGPointMake(110, 70));
    // A null target stands for the window. Each level adds its origin: x is 1 + 5 + 10 = 16 and y
    // is 2 + 5 + 20 = 27.
    EXPECT_EQ(inner->convertPointToView(CGPointMake(1, 2), nullptr), CGPointMake(16, 27));
    EXPECT_EQ(inner->convertPointFromView(CGPointMake(16, 27), w.get()), CGPointMake(1, 2));
    EXPECT_EQ(inner->convertRectToView(inner->bounds(), w.get()), CGRectMake(15, 25, 50, 50));

    // Scrolling the outer view's bounds moves what is inside it.
    outer->setBounds(CGRectMake(0, 30, 200, 100));
    // The bounds origin is subtracted on the way out, so y is 0 + 5 - 30 + 20 = -5, while x stays
    // 5 + 10 = 15.
    EXPECT_EQ(inner->convertPointToView(CGPointZero, nullptr), CGPointMake(15, -5));

    // A transform turns the frame into the bounding box and maps points.
    outer->setBounds(CGRectMake(0, 0, 200, 100));
    // The bounds origin went back to zero first, so that only the scale acts here. Scaling is
    // about the centre, which stays at (110, 70): the 400 x 200 box starts at 110 - 200 = -90 and
    // 70 - 100 = -30, and the bounds keep their size.
    outer->setTransform(CGAffineTransformMakeScale(2, 2));
    EXPECT_EQ(outer->frame(), CGRectMake(-90, -30, 400, 200));
    EXPECT_EQ(outer->convertPointToView(CGPointMake(0, 0), w.get()), CGPointMake(-90, -30));
    EXPECT_EQ(outer->bounds().size, CGSizeMake(200, 100));
}

TEST_F(ViewTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
    struct Case {
        const char* name;
        std::function<void(UIView& parent, UIView& child)> change;
        bool childHit;
        // Consulted only when childHit is false. With both false the hit may still be the root
        // view, so the test just rules out these two.
        bool parentHit;
        // Given in the child's own coordinates, so it follows the child when a case moves it.
        CGPoint probe = CGPointMake(5, 5);  // in the child
    };
    const std::vector<Case> cases = {
        {"plain", [](UIView&, UIView&) {}, true, true},
        {"child hidden", [](UIView&, UIView& c) { c.setHidden(true); }, false, true},
        {"child transparent", [](UIView&, UIView& c) { c.setAlpha(0.005); }, false, true},
        {"child faint but visible", [](UIView&, UIView& c) { c.setAlpha(0.02); }, true, true},
        {"child not interactive", [](UIView&, UIView& c) { c.setUserInteractionEnabled(false); }, false, true},
        {"parent not interactive", [](UIView& p, UIView&) { p.setUserInteractionEnabled(false); }, false, false},
        {"parent hidden", [](UIView& p, UIView&) { p.setHidden(true); }, false, false},
        // The child sticks out of the parent: outside the parent it cannot be hit,
        // whether the parent clips or not.
        {"child outside parent",
         [](UIView&, UIView& c) { c.setFrame(CGRectMake(90, 90, 50, 50)); }, false, false, CGPointMake(30, 30)},
        {"child overlapping parent edge, inside part",
         [](UIView&, UIView& c) { c.setFrame(CGRectMake(90, 90, 50, 50)); }, true, true, CGPointMake(5, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
        auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
        auto child = std::make_shared<UIView>(CGRectMake(10, 10, 50, 50));
        root->addSubview(parent);
        parent->addSubview(child);
        c.change(*parent, *child);
        // Converted after the change has been applied. With the child moved to (90, 90), the probe
        // (30, 30) becomes (120, 120), outside the 100 x 100 parent, while (5, 5) becomes (95,
        // 95), still inside it.
        const CGPoint probe = child->convertPointToView(c.probe, root.get());
        auto hit = root->hitTest(probe, nullptr);
        if (c.childHit) {
            EXPECT_EQ(hit, child);
        } else if (c.parentHit) {
            EXPECT_EQ(hit, parent);
        } else {
            EXPECT_NE(hit, child);
            EXPECT_NE(hit, parent);
        }
    }
}

TEST_F(ViewTest, LaterSubviewsAreHitFirstAndTransformsAreHonoured) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
    auto back = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto front = std::make_shared<UIView>(CGRectMake(50, 50, 100, 100));
    root->addSubview(back);
    root->addSubview(front);
    // (60, 60) lies in both views and the one added later wins, while (20, 20) lies only in the
    // back one.
    EXPECT_EQ(root->hitTest(CGPointMake(60, 60), nullptr), front);
    EXPECT_EQ(root->hitTest(CGPointMake(20, 20), nullptr), back);
    // The front view now covers x 150 to 250 instead of 50 to 150. The same point therefore falls
    // through to the back view, and x 160 reaches the front one.
    front->setTransform(CGAffineTransformMakeTranslation(100, 0));
    EXPECT_EQ(root->hitTest(CGPointMake(60, 60), nullptr), back);
    EXPECT_EQ(root->hitTest(CGPointMake(160, 60), nullptr), front);
}

TEST_F(ViewTest, LayoutRunsOnTheRunLoopAndAroundControllerCallbacks) {
    auto log = newLog();
    class Controller : public UIViewController {
    public:
        explicit Controller(Log log) : log_(std::move(log)) {}
        // Supplies a recording view as the root, so that its layout passes land in the same log as
        // the controller's callbacks and their relative order can be compared.
        void loadView() override { setView(std::make_shared<RecordingView>("root", log_)); }
        void viewWillLayoutSubviews() override { log_->push_back("vc.viewWillLayoutSubviews"); }
        void viewDidLayoutSubviews() override { log_->push_back("vc.viewDidLayoutSubviews"); }

    private:
        Log log_;
    };
    auto vc = std::make_shared<Controller>(log);
    show(vc);
    auto child = std::make_shared<RecordingView>("child", log);
    vc->view()->addSubview(child);
    // Adding the child has layout effects of its own. They are run off and cleared here, so that
    // the next entries come only from the explicit requests.
    driver.runUntilIdle();
    log->clear();

    vc->view()->setNeedsLayout();
    child->setNeedsLayout();
    EXPECT_TRUE(log->empty()) << "layout waits for the run loop";
    driver.runUntilIdle();
    // Layout goes from parent to child. The controller's pair encloses only its own view's pass,
    // so the child is laid out after viewDidLayoutSubviews.
    EXPECT_EQ(*log, (std::vector<std::string>{"vc.viewWillLayoutSubviews", "root.layoutSubviews",
                                              "vc.viewDidLayoutSubviews", "child.layoutSubviews"}));
    log->clear();
    driver.runUntilIdle();
    EXPECT_TRUE(log->empty()) << "nothing needed layout";

    child->setNeedsLayout();
    // Runs the pending pass at once, without the run loop. The root was not marked, so neither it
    // nor the controller is called.
    child->layoutIfNeeded();
    EXPECT_EQ(*log, (std::vector<std::string>{"child.layoutSubviews"}));

    // A size change needs layout; a move does not.
    log->clear();
    child->setFrame(CGRectMake(10, 10, 20, 20));
    driver.runUntilIdle();
    child->setCenter(CGPointMake(100, 100));
    driver.runUntilIdle();
    // The single entry comes from the new size. The loop also runs after setCenter, so a pass
    // caused by the move would show up as a second one.
    EXPECT_EQ(*log, (std::vector<std::string>{"child.layoutSubviews"}));
}

TEST_F(ViewTest, AutoresizingMasksFollowTheSuperviewsSize) {
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto fill = std::make_shared<UIView>(CGRectMake(10, 10, 80, 80));
    fill->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto pinnedRight = std::make_shared<UIView>(CGRectMake(70, 0, 20, 20));
    pinnedRight->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    auto fixed = std::make_shared<UIView>(CGRectMake(0, 0, 20, 20));
    parent->addSubview(fill);
    parent->addSubview(pinnedRight);
    parent->addSubview(fixed);
    parent->setFrame(CGRectMake(0, 0, 200, 150));
    // The parent grows by 100 x 50 and the flexible size takes it all: 80 + 100 = 180 and 80 + 50
    // = 130, with the 10-point margins unchanged.
    EXPECT_EQ(fill->frame(), CGRectMake(10, 10, 180, 130));
    // Only the left margin may stretch, so the right margin stays 100 - 70 - 20 = 10 and x becomes
    // 200 - 20 - 10 = 170.
    EXPECT_EQ(pinnedRight->frame(), CGRectMake(170, 0, 20, 20));
    EXPECT_EQ(fixed->frame(), CGRectMake(0, 0, 20, 20));
}

TEST_F(ViewTest, LayerMirrorsTheViewsAppearance) {
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    v->setAlpha(0.5);
    v->setClipsToBounds(true);
    v->setBackgroundColor(UIColor::redColor());
    const auto& layer = v->layer();
    EXPECT_FLOAT_EQ(layer->opacity(), 0.5f);
    EXPECT_TRUE(layer->masksToBounds());
    EXPECT_EQ(layer->backgroundColor(), UIColor::redColor().CGColor());
    layer->setCornerRadius(4);
    // From here the values are written to the layer and read from the view, which shows that the
    // mirroring works both ways, including the removal of the background colour.
    layer->setFrame(CGRectMake(5, 5, 20, 20));
    EXPECT_EQ(v->frame(), CGRectMake(5, 5, 20, 20));
    EXPECT_EQ(layer->delegate(), v);
    layer->setBackgroundColor(std::nullopt);
    EXPECT_FALSE(v->backgroundColor().has_value());

    auto gradient = CAGradientLayer::layer();
    gradient->colors = {UIColor::redColor().CGColor(), UIColor::blueColor().CGColor()};
    gradient->setFrame(CGRectMake(0, 0, 20, 5));
    layer->addSublayer(gradient);
    EXPECT_EQ(gradient->superlayer(), layer);
    EXPECT_EQ(gradient->frame(), CGRectMake(0, 0, 20, 5));
    gradient->removeFromSuperlayer();
    EXPECT_TRUE(layer->sublayers().empty());
}

TEST_F(ViewTest, SizeToFitGoesThroughTheMethodTable) {
    class Fitting : public UIView {
    public:
        CGSize sizeThatFits(CGSize) const override { return CGSizeMake(33, 44); }
    };
    auto v = std::make_shared<Fitting>();
    v->setFrame(CGRectMake(5, 6, 1, 1));
    v->sizeToFit();
    // Only the size comes from sizeThatFits; the origin (5, 6) is kept.
    EXPECT_EQ(v->frame(), CGRectMake(5, 6, 33, 44));

    // A replacement installed in the table sees every call and can reach
    // the platform's implementation.
    objc::Class* cls = UIView::class_();
    int calls = 0;
    // Fetched before the replacement goes in, since it is needed twice: for the call through to
    // the platform and for putting the table back.
    objc::IMP original = cls->instanceMethod("sizeToFit");
    // The entry belongs to UIView itself, so it takes effect for a subclass instance too. The
    // lambda captures locals by reference and must not stay installed after this test returns.
    cls->replaceInstanceMethodInOwnTable("sizeToFit", objc::IMP::of<void()>([&](NSObject* self) {
        ++calls;
        objc::callIMP<void()>(original, self);
        auto& view = dynamic_cast<UIView&>(*self);
        CGRect f = view.frame();
        f.size.width += 10;
        view.setFrame(f);
    }));
    v->sizeToFit();
    cls->replaceInstanceMethodInOwnTable("sizeToFit", original);
    EXPECT_EQ(calls, 1);
    // The original sets the width to 33 again and the replacement adds 10. The ordinary C++ call
    // above went through the table, as the count of 1 confirms.
    EXPECT_EQ(v->frame(), CGRectMake(5, 6, 43, 44));
}

TEST_F(ViewTest, AnimationsSetValuesAtOnceAndCompleteAfterTheirDuration) {
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    std::vector<std::string> done;
    // A duration of 0.3 s after a delay of 0.2 s ends at 0.5 s, the same moment as the spring
    // animation below, which has no delay.
    UIView::animateWithDuration(
        0.3, 0.2, UIViewAnimationOptionCurveEaseOut, [&] { v->setAlpha(0.25); },
        [&](bool finished) { done.push_back(finished ? "first" : "first-unfinished"); });
    UIView::animateWithDuration(
        0.5, 0, 0.7, 0.2, 0, [&] { v->setCenter(CGPointMake(50, 50)); }, [&](bool) { done.push_back("spring"); });
    UIView::animateWithDuration(0, [&] { v->setHidden(true); }, [&](bool) { done.push_back("zero"); });
    EXPECT_DOUBLE_EQ(v->alpha(), 0.25);
    EXPECT_EQ(v->center(), CGPointMake(50, 50));
    EXPECT_TRUE(done.empty()) << "never during the call";
    // The zero-length animation counts as pending too: its completion waits for the next run of
    // the loop.
    EXPECT_EQ(UIView::kvPendingAnimationCount(), 3u);

    driver.runUntilIdle();
    EXPECT_EQ(done, (std::vector<std::string>{"zero"}));
    // 0.49 s is just short of the common end at 0.5 s and the next 0.01 s reaches it. Both
    // completions then run in the order in which the animations were started.
    driver.advance(0.49);
    EXPECT_EQ(done, (std::vector<std::string>{"zero"}));
    driver.advance(0.01);
    EXPECT_EQ(done, (std::vector<std::string>{"zero", "first", "spring"}));
    EXPECT_EQ(UIView::kvPendingAnimationCount(), 0u);

    // A repeating animation never completes.
    bool repeated = false;
    UIView::animateWithDuration(0.1, 0, UIViewAnimationOptionRepeat, [] {}, [&](bool) { repeated = true; });
    // Long enough for ten rounds of 0.1 s, so a completion tied to a single round would have
    // fired.
    driver.advance(1);
    EXPECT_FALSE(repeated);
}

}  // namespace

namespace {

// Views and controllers build their parts in their constructors, before
// any shared pointer owns them.
class BuiltInConstructor : public UIView {
public:
    BuiltInConstructor() : UIView(CGRectMake(0, 0, 100, 100)) {
        auto child = std::make_shared<UIScrollView>(CGRectMake(0, 0, 50, 50));
        child->setTag(3);
        child->setContentSize(CGSizeMake(50, 500));
        addSubview(child);
        // Content 500 high in a view 50 high leaves 450 to scroll, so an offset of 20 is within
        // range.
        child->setContentOffset(CGPointMake(0, 20));
        addGestureRecognizer(std::make_shared<UITapGestureRecognizer>());
        // Looked up while the constructor is still running, so the subview link must already work
        // at this point. The test later uses the result to reach the child.
        found = viewWithTag(3);
        layoutIfNeeded();
    }
    std::shared_ptr<UIView> found;
};

class ParentInConstructor : public UIViewController {
public:
    ParentInConstructor() {
        child = std::make_shared<UIViewController>();
        addChildViewController(child);
    }
    std::shared_ptr<UIViewController> child;
};

TEST_F(ViewTest, PartsBuiltInConstructorsAreLinked) {
    auto v = std::make_shared<BuiltInConstructor>();
    ASSERT_NE(v->found, nullptr);
    // The parent link can be compared with an owning pointer only now, because no shared pointer
    // owned the view while its constructor ran.
    EXPECT_EQ(v->found->superview(), v);
    EXPECT_EQ(v->gestureRecognizers().front()->view(), v);
    EXPECT_DOUBLE_EQ(std::static_pointer_cast<UIScrollView>(v->found)->contentOffset().y, 20);
    auto w = std::make_shared<UIWindow>();
    w->addSubview(v);
    EXPECT_EQ(v->found->window(), w);

    auto vc = std::make_shared<ParentInConstructor>();
    EXPECT_EQ(vc->child->parentViewController(), vc);
    EXPECT_EQ(vc->childViewControllers().size(), 1u);

    // A child outliving its parent forgets it.
    auto orphan = vc->child;
    // This was the only strong reference to the parent, while orphan keeps the child alive. The
    // child's parent link must read as null and not dangle.
    vc.reset();
    EXPECT_EQ(orphan->parentViewController(), nullptr);
    auto sub = v->found;
    v.reset();
    // The window still holds the view as a subview after v is reset, so both must go before the
    // view is destroyed. sub keeps the scroll view alive to observe that.
    w.reset();
    EXPECT_EQ(sub->superview(), nullptr);
}

}  // namespace
