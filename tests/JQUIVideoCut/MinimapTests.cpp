/*
 * Lays a trimming strip across a 375-point screen, drags its handles and scrolls its row with
 * simulated touches, and compares the resulting frames and normalized positions with values worked
 * out by hand. StripOwner feeds the row its cells and durations and writes down the handle moves
 * it is told about. makeStrip() has to run before any touch, and the owner's durations are set
 * before it. The arithmetic rests on one rule: with the row at rest, its start lies at x = 24
 * under the left handle's centre, so a position is (centre - 24) / row width.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "JQUI/Capture/JQVideoCutMinimapCell.h"
#include "JQUI/Capture/JQVideoCutMinimapView.h"
#include "Media/KVMovieFile.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/TestSupport.h"

namespace {

// Touches are given in window coordinates while the handles' frames are in the strip's own. The
// strip starts at x = 0, so the two differ vertically, by this amount, and x values can be
// compared directly.
constexpr CGFloat kStripY = 400;

// The owner of a strip: a row of test-pattern frames, the two durations, and
// what it heard of the handles.
struct StripOwner : JQVideoCutMinimapViewDelegate {
    long cells = 12;
    double shortest = 3;
    double duration = 6;
    // Kind and value in one text, so a single comparison checks both. std::to_string keeps six
    // decimals, which hides the last digits' rounding noise: 80 points of 981 become "start
    // 0.081549".
    std::vector<std::string> moves;

    long collectionViewNumberOfItemsInSection(UICollectionView*, long) override { return cells; }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* row,
                                                                             const NSIndexPath& indexPath) override {
        auto cell = std::dynamic_pointer_cast<JQVideoCutMinimapCell>(
            row->dequeueReusableCellWithReuseIdentifier(JQVideoCutMinimapCell::kReuseIdentifier, indexPath));
        // Five frames lie between neighbouring cells, so cell 11 shows frame 55 and the pictures
        // along the row differ.
        cell->setImage(UIImage::imageWithCGImage(KVTestPatternFrame(KVTestPatternMovie{}, indexPath.item() * 5)));
        return cell;
    }
    double allowedMinVideoClipDurationDuration() override { return shortest; }
    double currentAssetDuration() override { return duration; }
    void videoCutMinimapViewStartPositionChanged(JQVideoCutMinimapView&, double start) override {
        moves.push_back("start " + std::to_string(start));
    }
    void videoCutMinimapViewEndPositionChanged(JQVideoCutMinimapView&, double end) override {
        moves.push_back("end " + std::to_string(end));
    }
};

class MinimapTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // The app bundle the build fills (the handle picture is in its "JQUI" bundle).
        if (const char* bundle = std::getenv("KV_TEST_BUNDLE")) NSBundle::setMainBundlePath(bundle);
        window_ = std::make_shared<UIWindow>();
        window_->setBackgroundColor(UIColor::blackColor());
        window_->makeKeyAndVisible();
    }
    // The window is kept until the driver has settled, so work still pending does not outlive the
    // views it was started for.
    void TearDown() override {
        strip_.reset();
        KVTestDriver::resetUIState();
        driver_.settle();
        window_.reset();
    }
    // A strip across the 375-point screen whose row is `rowWidth` points long.
    void makeStrip(long cells, CGFloat rowWidth) {
        // The cell width is derived from the row: 327 points and 12 cells give 27.25 each. An
        // empty row gets width 0 instead of a division by zero.
        owner_->cells = cells;
        strip_ = std::make_shared<JQVideoCutMinimapView>(CGRectMake(0, kStripY, 375, 48),
                                                         CGSizeMake(cells ? rowWidth / cells : 0, 48));
        window_->addSubview(strip_);
        // The delegate comes before the reload, because the reload asks it for the number of cells
        // and for the cells themselves.
        strip_->setDelegate(owner_);
        strip_->reloadData();
        driver_.runUntilIdle();
    }
    // Half the strip's height of 48 is added, so touches land on its middle line.
    CGPoint at(CGFloat x) const { return CGPointMake(x, kStripY + 24); }
    // Outer edges, not centres: a handle is 8 points wide, so the left centre is 4 points right of
    // this value and the right centre 4 points left of rightEdge().
    CGFloat leftEdge() const { return strip_->leftHandlerView()->frame().origin.x; }
    CGFloat rightEdge() const { return CGRectGetMaxX(strip_->rightHandlerView()->frame()); }

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<JQVideoCutMinimapView> strip_;
    std::shared_ptr<StripOwner> owner_ = std::make_shared<StripOwner>();
    KVTestDriver driver_;
};

TEST_F(MinimapTest, AtRestTheHandlesFrameTheWholeRowOfAShortVideo) {
    EXPECT_EQ(JQVideoCutMinimapView::minimapHorizontalInsetPadding(), 24);
    // The 375-point screen less a margin of 24 on both sides.
    EXPECT_EQ(JQVideoCutMinimapView::minimapFrameViewMaxWidth(), 327);
    makeStrip(12, 327);

    EXPECT_EQ(strip_->collectionView()->contentSize().width, 327);
    EXPECT_EQ(strip_->collectionView()->visibleCells().size(), 12u);
    // Eight points centred on x = 24. The right handle is centred on 351 in the same way, which
    // puts the centres exactly one row width apart.
    EXPECT_EQ(strip_->leftHandlerView()->frame(), CGRectMake(20, 0, 8, 48));
    EXPECT_EQ(strip_->rightHandlerView()->frame(), CGRectMake(347, 0, 8, 48));
    EXPECT_EQ(strip_->rightHandlerView()->center().x - strip_->leftHandlerView()->center().x, 327);
    EXPECT_EQ(strip_->leftMaskView()->frame(), CGRectMake(0, 0, 20, 48));
    EXPECT_EQ(strip_->rightMaskView()->frame(), CGRectMake(355, 0, 20, 48));
    // The lines run between the handles' inner edges, from 28 to 347, and the bottom one starts 2
    // points above the strip's lower end.
    EXPECT_EQ(strip_->topEdgeView()->frame(), CGRectMake(28, 0, 319, 2));
    EXPECT_EQ(strip_->bottomEdgeView()->frame(), CGRectMake(28, 46, 319, 2));
    EXPECT_DOUBLE_EQ(strip_->normalizedStartPosition(), 0);
    EXPECT_DOUBLE_EQ(strip_->normalizedEndPosition(), 1);
    EXPECT_DOUBLE_EQ(strip_->normalizedSeletedLength(), 1);
    // The shortest 3 s of a 6 s video take half the row, 163.5 points.
    EXPECT_DOUBLE_EQ(strip_->miniSeletedLength(), 3 * 327 / 6.0);

    // The handle picture comes from the base UI's bundle; the right one turned round.
    ASSERT_EQ(strip_->leftHandlerView()->layer()->sublayers().size(), 1u);
    EXPECT_TRUE(strip_->leftHandlerView()->layer()->sublayers()[0]->contents());
    // The transform's `a` is 1 for a picture that is not turned.
    EXPECT_NE(strip_->rightHandlerView()->layer()->sublayers()[0]->affineTransform().a, 1);
}

TEST_F(MinimapTest, AnEmptyRowOrAnUnknownLengthGivesZeroes) {
    // Zero duration and zero row width are the two divisors of the position arithmetic, so both
    // are taken to zero at once.
    owner_->duration = 0;
    makeStrip(0, 0);
    EXPECT_EQ(strip_->normalizedStartPosition(), 0);
    EXPECT_EQ(strip_->normalizedEndPosition(), 0);
    EXPECT_EQ(strip_->normalizedDistanceFromContentStartPosition(200), 0);
    EXPECT_EQ(strip_->miniSeletedLength(), 0);
    // Without a shortest length the handles may meet, but never leave the
    // margins or pass each other.
    driver_.pan(at(24), at(500));
    // An outer edge of 347 puts the left centre at 351, exactly on the right one: with a minimum
    // of 0 points the drag to 500 ends there.
    EXPECT_EQ(leftEdge(), 347);
    EXPECT_EQ(strip_->leftHandlerView()->center().x, strip_->rightHandlerView()->center().x);
    // Both centres are at 351 now: the left handle is taken first.
    driver_.pan(at(351), at(-40));
    EXPECT_EQ(leftEdge(), 20);
    EXPECT_EQ(rightEdge(), 355);
    driver_.pan(at(351), at(-40));
    // With the left handle back at its margin the same touch now finds only the right one, which
    // stops when its centre reaches 24, the left one's centre.
    EXPECT_EQ(rightEdge(), 28);
    EXPECT_EQ(strip_->leftHandlerView()->center().x, strip_->rightHandlerView()->center().x);
}

TEST_F(MinimapTest, DraggingAHandleMovesItsEdgeToTheFingerWithinItsLimits) {
    // A 30-second video on a 981-point row: 3 s are 98.1 points.
    owner_->duration = 30;
    // Builds the text the owner should have stored for a handle centre, assuming the row has not
    // scrolled.
    auto start = [](double centre) { return "start " + std::to_string((centre - 24) / 981); };
    auto end = [](double centre) { return "end " + std::to_string((centre - 24) / 981); };
    struct Case {
        const char* record;
        CGFloat from, to;
        // The finger sets the outer edge, wherever the handle was grabbed: a drag from 27 to 60
        // ends with the edge at 60 and the centre at 64. At the shortest selection the centres are
        // 98.1 points apart, so the left edge stops at 347 - 98.1 = 248.9.
        CGFloat left, right;   // the handles' outer edges afterwards
        std::string lastMove;  // "" : the owner heard nothing
    } cases[] = {
        {"left handle to 100", 24, 100, 100, 355, start(104)},
        {"left handle grabbed off-centre", 27, 60, 60, 355, start(64)},
        {"left handle back against the margin", 24, 2, 20, 355, start(24)},
        {"left handle stops the shortest selection before the right one", 24, 340, 347 - 98.1, 355,
         start(347 - 98.1 + 4)},
        {"right handle to 200", 351, 200, 20, 200, end(196)},
        {"right handle back against the margin", 351, 374, 20, 355, end(351)},
        {"right handle stops the shortest selection after the left one", 351, 30, 20, 28 + 98.1, end(28 + 98.1 - 4)},
    };
    for (const auto& c : cases) {
        owner_->moves.clear();
        // A new strip for each case, so that every drag starts with both handles at rest.
        makeStrip(11, 981);
        driver_.pan(at(c.from), at(c.to));
        EXPECT_NEAR(leftEdge(), c.left, 1e-9) << c.record;
        EXPECT_NEAR(rightEdge(), c.right, 1e-9) << c.record;
        // A drag may report many positions on its way; the last one has to match where the handle
        // ended.
        EXPECT_EQ(owner_->moves.empty() ? "" : owner_->moves.back(), c.lastMove) << c.record;
        // Masks and lines follow the handles; the drag is over.
        EXPECT_NEAR(strip_->leftMaskView()->frame().size.width, leftEdge(), 1e-9) << c.record;
        EXPECT_NEAR(strip_->rightMaskView()->frame().origin.x, rightEdge(), 1e-9) << c.record;
        EXPECT_NEAR(strip_->topEdgeView()->frame().origin.x, leftEdge() + 8, 1e-9) << c.record;
        EXPECT_NEAR(CGRectGetMaxX(strip_->bottomEdgeView()->frame()), rightEdge() - 8, 1e-9) << c.record;
        EXPECT_EQ(strip_->whichHandle(), JQVideoCutMinimapView::None) << c.record;
        // The row rests at -24 because its content is inset by the left margin.
        EXPECT_EQ(strip_->collectionView()->contentOffset().x, -24) << c.record << ": the row did not scroll";
        // Without this the old strip would stay in the window at the same place as the next case's
        // strip.
        strip_->removeFromSuperview();
    }
}

TEST_F(MinimapTest, ATouchTakesTheHandleWithin15PointsTheLeftOneFirst) {
    owner_->shortest = 0.1;  // 5.45 points of a 327-point row
    makeStrip(12, 327);
    struct Case {
        const char* record;
        // In the strip's own coordinates, because adjustBegan() is called directly and not through
        // a touch. The reach is exclusive: 14.9 points takes the handle, 15 does not.
        CGFloat x;
        long handle;
    } cases[] = {
        {"on the left centre", 24, JQVideoCutMinimapView::Left},
        {"just within reach of the left", 24 + 14.9, JQVideoCutMinimapView::Left},
        {"15 points right of the left", 39, JQVideoCutMinimapView::None},
        {"15 points left of the left", 9, JQVideoCutMinimapView::None},
        {"just within reach of the right", 351 - 14.9, JQVideoCutMinimapView::Right},
        {"15 points left of the right", 336, JQVideoCutMinimapView::None},
        {"just within reach right of the right", 351 + 14.9, JQVideoCutMinimapView::Right},
    };
    for (const auto& c : cases) {
        // No drag is ended between the cases, so a touch out of reach also has to clear the handle
        // chosen by the case before.
        strip_->adjustBegan(CGPointMake(c.x, 24));
        EXPECT_EQ(strip_->whichHandle(), c.handle) << c.record;
    }

    // The right handle pulled as close as it may come: over the left one.
    driver_.pan(at(351), at(0));
    // The centres are now 5.45 points apart, at 24 and 29.45, well inside one reach.
    ASSERT_NEAR(rightEdge(), 28 + 0.1 * 327 / 6, 1e-9);
    // A finger on the right handle, within reach of both centres, drags the
    // left one (which cannot move either way), not the right one.
    owner_->moves.clear();
    // The finger is at 31.45, 2 points from the right centre and 7.45 from the left one, so being
    // nearer does not win the touch.
    driver_.pan(at(rightEdge() - 2), at(300));
    EXPECT_NEAR(leftEdge(), 20, 1e-9);
    EXPECT_NEAR(rightEdge(), 28 + 0.1 * 327 / 6, 1e-9);
    // rfind() with position 0 looks at the beginning of the text only. Hearing nothing would pass
    // too, as the left handle does not move.
    for (const auto& move : owner_->moves) EXPECT_EQ(move.rfind("start", 0), 0u) << move;
}

TEST_F(MinimapTest, ARowScrollThatTakesOverAHandleDragEndsIt) {
    owner_->duration = 30;
    makeStrip(11, 981);
    // Beside the left handle, on the thumbnails: the handle follows until the
    // row's drag takes the touch over and the row scrolls.
    driver_.pan(at(37), at(0), 0.3, 10, false);
    // The pan was told not to lift the finger. It began at 37, which is 13 points from the left
    // centre and so within reach, though outside the handle's frame.
    driver_.touchUp();
    driver_.settle();
    EXPECT_NE(strip_->collectionView()->contentOffset().x, -24) << "the row scrolled";
    EXPECT_EQ(strip_->whichHandle(), JQVideoCutMinimapView::None) << "the cancelled drag is over";
    // A position just inside the selection, where the line is hidden only if the strip still
    // believes that something is moving.
    strip_->setProgress(strip_->normalizedStartPosition() + 0.01);
    EXPECT_FALSE(strip_->progressView()->isHidden()) << "the play line comes back";
}

TEST_F(MinimapTest, ScrollingTheRowSlidesTheSelectionOverALongVideo) {
    owner_->duration = 30;
    makeStrip(11, 981);
    const double selected = strip_->normalizedSeletedLength();
    // The handles frame 327 of 981 points, a third of the row or 10 s of the 30.
    EXPECT_NEAR(selected, 327 / 981.0, 1e-12);
    driver_.scroll(strip_->collectionView(), CGPointMake(200, 0), 1.0);
    driver_.settle();
    const CGFloat offset = strip_->collectionView()->contentOffset().x;
    EXPECT_GT(offset, -24);
    // Scrolling moves the content under a fixed handle: an offset of 76 would put the start at 100
    // / 981, about 0.102.
    EXPECT_NEAR(strip_->normalizedStartPosition(), (offset + 24) / 981, 1e-12);
    EXPECT_NEAR(strip_->normalizedSeletedLength(), selected, 1e-12);
    EXPECT_TRUE(owner_->moves.empty()) << "scrolling moves no handle";
}

TEST_F(MinimapTest, ThePlayLineShowsOnlyInsideTheSelectionWhileNothingMoves) {
    owner_->duration = 30;
    makeStrip(11, 981);
    driver_.pan(at(24), at(120));  // start at 100 / 981
    const double start = strip_->normalizedStartPosition();
    const double end = strip_->normalizedEndPosition();
    struct Case {
        const char* record;
        double progress;
        // What progress() returns afterwards. Values are clamped to 0 to 1, but not to the
        // selection: a position just before the start is kept and merely not shown.
        double stored;
        bool shown;
    } cases[] = {
        {"at the start", start, start, true},
        {"inside", 0.2, 0.2, true},
        {"at the end", end, end, true},
        {"before the start", start - 0.01, start - 0.01, false},
        {"after the end", end + 0.01, end + 0.01, false},
        {"below zero", -0.5, 0, false},
        {"past the end of the video", 1.2, 1, false},
    };
    for (const auto& c : cases) {
        strip_->setProgress(c.progress);
        EXPECT_EQ(strip_->progress(), c.stored) << c.record;
        EXPECT_EQ(!strip_->progressView()->isHidden(), c.shown) << c.record;
        if (c.shown) {
            // Measured from the left centre, now at 124: progress 0.2 lies 196.2 points into the
            // row, 96.2 beyond the start, so the line is at 220.2.
            EXPECT_NEAR(strip_->progressView()->center().x,
                        strip_->leftHandlerView()->center().x + (c.progress - start) * 981, 1e-9)
                << c.record;
        }
    }

    // A finger on a handle hides the line until it lifts.
    driver_.touchDown(at(124));
    // 0.2 was shown a moment ago, so the held handle is the one reason for the line to be hidden.
    strip_->setProgress(0.2);
    EXPECT_TRUE(strip_->progressView()->isHidden());
    driver_.touchUp();
    strip_->setProgress(0.2);
    EXPECT_FALSE(strip_->progressView()->isHidden());

    // So does the row while a finger drags it.
    driver_.pan(at(200), at(150), 0.3, 10, false);
    // The drag scrolled the row and with it the selection, so the start is read again instead of
    // reusing the earlier value.
    strip_->setProgress(strip_->normalizedStartPosition() + 0.01);
    EXPECT_TRUE(strip_->progressView()->isHidden());
    driver_.touchUp();
    // The row may go on moving after the finger lifts; the line is expected back once it has come
    // to rest.
    driver_.settle();
    strip_->setProgress(strip_->normalizedStartPosition() + 0.01);
    EXPECT_FALSE(strip_->progressView()->isHidden());
}

TEST_F(MinimapTest, ACellFillsItselfAndFadesItsPictureIn) {
    JQVideoCutMinimapCell cell(CGRectMake(0, 0, 27.25, 48));
    cell.layoutIfNeeded();
    EXPECT_EQ(cell.imageView()->frame(), CGRectMake(0, 0, 27.25, 48));
    auto picture = UIImage::imageWithCGImage(KVTestPatternFrame(KVTestPatternMovie{}, 7));
    cell.setImage(picture);
    EXPECT_EQ(cell.image(), picture);
    EXPECT_EQ(cell.imageView()->image(), picture);
    auto fade = cell.imageView()->layer()->animationForKey("transition");
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(fade->duration(), 0.1);
    // Longer than the 0.1 s fade, so the animation must have been removed by then.
    driver_.advance(0.2);
    EXPECT_FALSE(cell.imageView()->layer()->animationForKey("transition"));
}

TEST_F(MinimapTest, TheStripLooksFinished) {
    owner_->duration = 30;
    makeStrip(11, 981);
    driver_.pan(at(24), at(90));
    driver_.pan(at(351), at(300));
    strip_->setProgress(strip_->normalizedStartPosition() + 0.05);
    driver_.settle();
    EXPECT_FALSE(strip_->progressView()->isHidden());
    // The picture is written for looking at and compared with nothing; the test fails if it cannot
    // be written.
    ASSERT_TRUE(driver_.renderToPNG((kvtest::pictureDir("JQUIVideoCut") / "minimap.png").string()));
}

}  // namespace
