/*
 * Checks the constraint layout of KVLayout by declaring rules on views, running a layout pass and
 * comparing the solved frames. Most tests share a 375 x 600 container holding two siblings, a and
 * b, and work in the same order: make, update or remake constraints, call layoutIfNeeded, then
 * read frames, since declaring a rule does not move a view by itself. One test goes through the
 * run loop with a view controller's root view instead, to cover safe areas and scheduled passes.
 * Others cover intrinsic sizes, conflict reports through a replaced log sink, constraints made
 * during construction and constraints whose target has gone.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Foundation/NSLog.h"

#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

class LayoutTest : public UIKitTest {
public:
    std::shared_ptr<UIView> container = std::make_shared<UIView>(CGRectMake(0, 0, 375, 600));
    std::shared_ptr<UIView> a = std::make_shared<UIView>();
    std::shared_ptr<UIView> b = std::make_shared<UIView>();

    // The base SetUp runs first. Both siblings need a common superview before constraints are
    // made, because plain numbers are measured from the superview and a and b refer to each other.
    void SetUp() override {
        UIKitTest::SetUp();
        container->addSubview(a);
        container->addSubview(b);
    }
};

TEST_F(LayoutTest, ATableOfLayouts) {
    // The lambdas capture nothing, so make is handed the fixture to reach a, b and container. A
    // zero b means the case says nothing about b's frame.
    struct Case {
        const char* name;
        std::function<void(LayoutTest&)> make;
        CGRect a;
        CGRect b;
    };
    const std::vector<Case> cases = {
        {"edges with insets",
         [](LayoutTest& t) {
             // Insets are given as top, left, bottom, right: the width is 375 - 15 - 25 = 335 and
             // the height 600 - 10 - 20 = 570.
             KVLayout::make(t.a, [&](KVConstraintMaker& m) { m.edges.equalTo(t.container).insets(UIEdgeInsetsMake(10, 15, 20, 25)); });
         },
         CGRectMake(15, 10, 335, 570), CGRectZero},
        {"centred with a fixed size",
         [](LayoutTest& t) {
             // Centre and size together fix the origin: (375 - 40) / 2 = 167.5 and (600 - 40) / 2
             // = 280.
             KVLayout::make(t.a, [&](KVConstraintMaker& m) {
                 m.center.equalTo(t.container);
                 m.size.equalTo(CGSizeMake(40, 40));
             });
         },
         CGRectMake(167.5, 280, 40, 40), CGRectZero},
        {"numbers are offsets from the superview",
         [](LayoutTest& t) {
             KVLayout::make(t.a, [&](KVConstraintMaker& m) {
                 m.left.equalTo(15);
                 m.top.equalTo(20);
                 // A negative right offset moves inwards from the superview's right edge: 375 - 15
                 // = 360, so the width is 360 - 15 = 345.
                 m.right.equalTo(-15);
                 m.height.equalTo(44);
             });
         },
         CGRectMake(15, 20, 345, 44), CGRectZero},
        {"sibling below with a multiplied width",
         [](LayoutTest& t) {
             KVLayout::make(t.a, [&](KVConstraintMaker& m) {
                 m.left.top().equalTo(t.container).offset(10);
                 m.width.equalTo(t.container).multipliedBy(0.5);
                 m.height.equalTo(30);
             });
             // The top is a's bottom plus the gap, 10 + 30 + 8 = 48, and the width 187.5 / 2 =
             // 93.75. An anchor may feed a different attribute: the height comes from a's width,
             // multiplied first and then offset, 187.5 * 0.2 + 1 = 38.5.
             KVLayout::make(t.b, [&](KVConstraintMaker& m) {
                 m.top.equalTo(KVLayout::bottom(t.a)).offset(8);
                 m.left.equalTo(KVLayout::left(t.a));
                 m.width.equalTo(KVLayout::width(t.a)).dividedBy(2);
                 m.height.equalTo(KVLayout::width(t.a)).multipliedBy(0.2).offset(1);
             });
         },
         CGRectMake(10, 10, 187.5, 30), CGRectMake(10, 48, 93.75, 38.5)},
        {"depends on a sibling made after it",
         [](LayoutTest& t) {
             // At this point b has no constraints, so a's frame can only come out right if the
             // layout pass resolves the dependency regardless of the order of the make calls.
             KVLayout::make(t.a, [&](KVConstraintMaker& m) {
                 m.right.equalTo(KVLayout::left(t.b)).offset(-5);
                 m.centerY.equalTo(t.b);
                 m.size.equalTo(CGSizeMake(20, 20));
             });
             // The right edge is at 365 and the bottom at 590, which puts b at (315, 530). From
             // that a's right edge is 315 - 5 = 310, its x 290, and its y 560 - 10 = 550 around
             // b's centre.
             KVLayout::make(t.b, [&](KVConstraintMaker& m) {
                 m.right.bottom().equalTo(t.container).offset(-10);
                 m.size.equalTo(CGSizeMake(50, 60));
             });
         },
         CGRectMake(290, 550, 20, 20), CGRectMake(315, 530, 50, 60)},
        {"an optional width gives way to a required limit",
         [](LayoutTest& t) {
             KVLayout::make(t.a, [&](KVConstraintMaker& m) {
                 m.left.top().equalTo(t.container);
                 // Priority 750 is below required, so the wish for 100 yields to the limit of 80
                 // and ends as close to it as allowed. The height has only a lower limit and
                 // settles on it, 12.
                 m.width.equalTo(100).priority(750);
                 m.width.lessThanOrEqualTo(80);
                 m.height.greaterThanOrEqualTo(12);
             });
         },
         CGRectMake(0, 0, 80, 12), CGRectZero},
        {"between two limits",
         [](LayoutTest& t) {
             // The required limits leave the span from 20 to 355, so the wish for 400 is cut to
             // 335. The centre of that span is 187.5, the container's own, so the low-priority
             // centring holds as well.
             KVLayout::make(t.a, [&](KVConstraintMaker& m) {
                 m.left.greaterThanOrEqualTo(t.container).offset(20);
                 m.right.lessThanOrEqualTo(t.container).offset(-20);
                 m.centerX.equalTo(t.container).priorityLow();
                 m.width.equalTo(400).priorityHigh();
                 m.top.equalTo(t.container);
                 m.height.equalTo(10);
             });
         },
         CGRectMake(20, 0, 335, 10), CGRectZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share a and b, so constraints and frames are cleared first; otherwise a rule
        // or a solved frame from the previous case could leak into the next.
        KVLayout::remove(a);
        KVLayout::remove(b);
        a->setFrame(CGRectZero);
        b->setFrame(CGRectZero);
        c.make(*this);
        container->layoutIfNeeded();
        EXPECT_EQ(a->frame(), c.a);
        if (c.b != CGRectZero) {
            EXPECT_EQ(b->frame(), c.b);
        }
    }
}

TEST_F(LayoutTest, IntrinsicSizeIsHuggedAndCompressed) {
    auto label = std::make_shared<UILabel>();
    label->setText("Intrinsic");
    container->addSubview(label);
    const CGSize natural = label->intrinsicContentSize();
    // Only the position is constrained. The width and height must come from the label's intrinsic
    // size.
    KVLayout::make(label, [&](KVConstraintMaker& m) {
        m.left.equalTo(container).offset(15);
        m.top.equalTo(container).offset(15);
    });
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame(), CGRectMake(15, 15, natural.width, natural.height));

    // A long text squeezed by a required right edge.
    label->setText(std::string(80, 'W'));
    // No right constraint exists yet, so this update adds one. The text is wider than the room
    // between the edges at 15 and 360, so the label is compressed to 345.
    KVLayout::update(label, [&](KVConstraintMaker& m) { m.right.lessThanOrEqualTo(container).offset(-15); });
    container->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(label->frame().size.width, 375 - 30);

    // Updating a constant keeps the others; remaking starts over.
    KVLayout::update(label, [&](KVConstraintMaker& m) { m.left.equalTo(container).offset(40); });
    container->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(label->frame().origin.x, 40);
    // The left edge moved to 40 while the right limit stayed at 360, leaving 320.
    EXPECT_DOUBLE_EQ(label->frame().size.width, 375 - 55);
    // Left, top and right: the second update of left replaced the existing constraint instead of
    // adding a fourth.
    EXPECT_EQ(KVLayout::constraints(label.get()).size(), 3u);
    KVLayout::remake(label, [&](KVConstraintMaker& m) { m.edges.equalTo(container); });
    container->layoutIfNeeded();
    // The old offsets would keep the label from filling the container, so this also shows that
    // remake discarded them. The frame can equal the bounds because both start at zero.
    EXPECT_EQ(label->frame(), container->bounds());
}

TEST_F(LayoutTest, MultiLineLabelsWrapAtTheirSolvedWidth) {
    auto label = std::make_shared<UILabel>();
    // Zero lifts the line limit, so the height may grow with the wrapped text.
    label->setNumberOfLines(0);
    label->setText("Several words that will certainly need more than a single line at this width");
    container->addSubview(label);
    KVLayout::make(label, [&](KVConstraintMaker& m) {
        m.left.top().equalTo(container);
        m.width.equalTo(120);
    });
    container->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(label->frame().size.width, 120);
    // No height is constrained; it must be the one the text needs at the solved width of 120, not
    // at its single-line width.
    EXPECT_EQ(label->frame().size.height, label->sizeThatFits(CGSizeMake(120, 0)).height);
    EXPECT_GT(label->frame().size.height, label->font().lineHeight() * 2);
}

TEST_F(LayoutTest, SafeAreaAnchorsAndLayoutOnTheRunLoop) {
    auto root = std::make_shared<UIViewController>();
    show(root);
    auto bar = std::make_shared<UIView>();
    root->view()->addSubview(bar);
    KVLayout::make(bar, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::safeAreaTop(root->view()));
        m.left.right().equalTo(root->view());
        m.height.equalTo(44);
    });
    auto footer = std::make_shared<UIView>();
    root->view()->addSubview(footer);
    // The safe area leaves out 44 points at the top and 34 at the bottom of the 812-point view, so
    // the footer is 734 high.
    KVLayout::make(footer, [&](KVConstraintMaker& m) { m.edges.equalTo(KVLayout::safeArea(root->view())); });
    EXPECT_EQ(bar->frame(), CGRectZero) << "solved by the next layout pass";
    driver.runUntilIdle();
    EXPECT_EQ(bar->frame(), CGRectMake(0, 44, 375, 44));
    EXPECT_EQ(footer->frame(), CGRectMake(0, 44, 375, 812 - 44 - 34));

    // Frames follow when a view they depend on changes size.
    auto below = std::make_shared<UIView>();
    root->view()->addSubview(below);
    // The view hangs from the bar's bottom edge, 44 + 44 = 88.
    KVLayout::make(below, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(bar));
        m.left.equalTo(0);
        m.size.equalTo(CGSizeMake(10, 10));
    });
    driver.runUntilIdle();
    EXPECT_DOUBLE_EQ(below->frame().origin.y, 88);
    // Only the bar's height changes, yet the view below has to be solved again: 44 + 100 = 144.
    KVLayout::update(bar, [&](KVConstraintMaker& m) { m.height.equalTo(100); });
    driver.runUntilIdle();
    EXPECT_DOUBLE_EQ(below->frame().origin.y, 144);
}

// A view solved before the sibling it is tied to first sees that sibling's
// old frame; only what still cannot hold once the frames settle is reported,
// once for the view.
TEST_F(LayoutTest, ConflictsAreReportedOnlyOnceTheFramesSettle) {
    std::vector<std::string> lines;
    // The sink writes into a local vector, so the previous sink has to be back in place before the
    // test returns.
    KVLogSink previous = KVSetLogSink([&](const std::string& line) { lines.push_back(line); });
    KVLayout::make(a, [&](KVConstraintMaker& m) {
        m.left.equalTo(0);
        // While b still has its zero frame the limit is 0 - 10 = -10, which a's right edge at 50
        // cannot meet. Once b is solved at 100 the limit is 90 and the conflict disappears.
        m.right.lessThanOrEqualTo(KVLayout::left(b)).offset(-10);
        m.width.equalTo(50);
        m.top.height().equalTo(10);
    });
    KVLayout::make(b, [&](KVConstraintMaker& m) {
        m.left.equalTo(100);
        m.top.equalTo(0);
        m.size.equalTo(CGSizeMake(20, 20));
    });
    container->layoutIfNeeded();
    EXPECT_EQ(a->frame(), CGRectMake(0, 10, 50, 10));
    EXPECT_TRUE(lines.empty()) << lines.front();

    // Now the limit settles at 30 - 10 = 20 while a's right edge needs 50, so this conflict
    // remains after the frames settle.
    KVLayout::update(b, [&](KVConstraintMaker& m) { m.left.equalTo(30); });
    container->setNeedsLayout();
    container->layoutIfNeeded();
    // Restored before the ASSERT below, which leaves the function when it fails.
    KVSetLogSink(previous);
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so zero means the line
    // begins with the message.
    EXPECT_EQ(lines[0].rfind(kKVUnsatisfiableConstraintsMessage, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(a->description()), std::string::npos) << lines[0];
}

TEST_F(LayoutTest, ConstraintsMadeInAConstructorAndConflicts) {
    // Views commonly lay out their parts in their constructor.
    class Card : public UIView {
    public:
        // No shared_ptr owns the card while its constructor runs, so the constraints refer to it
        // by its raw pointer.
        Card() {
            icon = std::make_shared<UIView>();
            addSubview(icon);
            KVLayout::make(icon, [&](KVConstraintMaker& m) {
                m.left.equalTo(this).offset(8);
                m.centerY.equalTo(this);
                m.size.equalTo(CGSizeMake(24, 24));
            });
        }
        std::shared_ptr<UIView> icon;
    };
    auto card = std::make_shared<Card>();
    card->setFrame(CGRectMake(0, 0, 200, 60));
    container->addSubview(card);
    // The subview was added before the card had an owner; its superview must still resolve to the
    // card afterwards.
    EXPECT_EQ(card->icon->superview(), card);
    card->layoutIfNeeded();
    // Centred in a height of 60: (60 - 24) / 2 = 18.
    EXPECT_EQ(card->icon->frame(), CGRectMake(8, 18, 24, 24));

    // Contradicting required constraints: one is broken, the rest hold.
    KVLayout::make(a, [&](KVConstraintMaker& m) {
        m.left.equalTo(0);
        m.right.equalTo(0);
        // Left and right already fix the width at 375, so 50 cannot hold too. The expected frame
        // shows this is the one given up.
        m.width.equalTo(50);
        m.top.equalTo(0);
        m.height.equalTo(5);
    });
    container->layoutIfNeeded();
    EXPECT_EQ(a->frame(), CGRectMake(0, 0, 375, 5));

    // A constraint to a view that is gone is dropped.
    {
        // The block limits the lifetime: after removal from the container, leaving it releases the
        // test's own reference while b's constraint still names the view.
        auto gone = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
        container->addSubview(gone);
        KVLayout::make(b, [&](KVConstraintMaker& m) {
            m.left.equalTo(KVLayout::right(gone));
            m.top.equalTo(0);
            m.size.equalTo(CGSizeMake(5, 5));
        });
        container->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(b->frame().origin.x, 10);
        gone->removeFromSuperview();
    }
    // A hand-set x of 3 shows the difference: a left constraint still in force would move b back
    // to 10, whereas with it dropped nothing sets x.
    b->setFrame(CGRectMake(3, 0, 5, 5));
    container->setNeedsLayout();
    container->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(b->frame().origin.x, 3);
}

}  // namespace
