/*
 * Checks the rectangle, point, transform and description functions of CGGeometry against results
 * worked out by hand. Finite rectangles go through one helper that compares the stored origin and
 * size, while null results are recognised with CGRectIsNull. Whole-number results are mostly
 * compared exactly, and a tolerance is used where trigonometry or division leaves rounding error.
 * Each test builds its own values and keeps no state, so the tests can run alone or in any order.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "Graphics/CGGeometry.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Compares stored fields, not the area covered, so {10, 20, -4, -6} would fail against {6, 14, 4,
// 6}. That makes it also a check that results come back with a normalized origin and size.
void expectRect(CGRect actual, CGRect expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << NSStringFromCGRect(actual);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << NSStringFromCGRect(actual);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << NSStringFromCGRect(actual);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << NSStringFromCGRect(actual);
}

TEST(Geometry, EdgesReadTheStandardizedRectangle) {
    const CGRect r = CGRectMake(10, 20, -4, -6);  // spans x 6..10, y 14..20
    EXPECT_EQ(CGRectGetMinX(r), 6);
    EXPECT_EQ(CGRectGetMaxX(r), 10);
    EXPECT_EQ(CGRectGetMidX(r), 8);
    EXPECT_EQ(CGRectGetMinY(r), 14);
    EXPECT_EQ(CGRectGetMaxY(r), 20);
    EXPECT_EQ(CGRectGetWidth(r), 4);
    // Both describe the same area: 10 - 4 = 6 and 20 - 6 = 14 give the other corner.
    EXPECT_TRUE(CGRectEqualToRect(r, CGRectMake(6, 14, 4, 6)));
    EXPECT_FALSE(r == CGRectMake(6, 14, 4, 6));  // plain equality compares the stored values
}

TEST(Geometry, InsetIntegralUnionAndOffset) {
    // An inset is taken from both sides of an axis: 10 - 2 * 2 = 6 wide and 10 - 2 * 3 = 4 high.
    expectRect(CGRectInset(CGRectMake(0, 0, 10, 10), 2, 3), CGRectMake(2, 3, 6, 4));
    expectRect(CGRectInset(CGRectMake(0, 0, 10, 10), -1, -1), CGRectMake(-1, -1, 12, 12));
    // 10 - 2 * 6 would be -2 wide, and the answer is the null rectangle rather than a negative
    // width.
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 10, 10), 6, 0)));
    // The edges are rounded outward, not the size: y runs 1.2..5.1 and becomes 1..6, so the height
    // is 5 although 3.9 alone would round up to 4.
    expectRect(CGRectIntegral(CGRectMake(0.5, 1.2, 2.1, 3.9)), CGRectMake(0, 1, 3, 5));
    expectRect(CGRectIntegral(CGRectMake(-0.5, -0.5, 1, 1)), CGRectMake(-1, -1, 2, 2));
    EXPECT_TRUE(CGRectIsNull(CGRectIntegral(CGRectNull)));
    expectRect(CGRectUnion(CGRectMake(0, 0, 1, 1), CGRectMake(5, 5, 1, 2)), CGRectMake(0, 0, 6, 7));
    // The null rectangle adds nothing to a union, so it can serve as the start value when joining
    // many rectangles.
    expectRect(CGRectUnion(CGRectNull, CGRectMake(5, 5, 1, 2)), CGRectMake(5, 5, 1, 2));
    expectRect(CGRectOffset(CGRectMake(1, 1, 2, 2), 3, -1), CGRectMake(4, 0, 2, 2));
    // The insets are top, left, bottom, right: the origin moves to (2, 1), and the size shrinks to
    // 100 - 2 - 4 = 94 by 50 - 1 - 3 = 46.
    expectRect(UIEdgeInsetsInsetRect(CGRectMake(0, 0, 100, 50), UIEdgeInsetsMake(1, 2, 3, 4)), CGRectMake(2, 1, 94, 46));
}

TEST(Geometry, IntersectionTable) {
    struct Case {
        CGRect a, b;
        bool intersects;
        CGRect expected;
    };
    // The last row has a negative size and spans 0..10 on both axes, so it must meet 5..15 in
    // 5..10.
    const Case cases[] = {
        {CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 10, 10), true, CGRectMake(5, 5, 5, 5)},
        {CGRectMake(0, 0, 10, 10), CGRectMake(2, 2, 3, 3), true, CGRectMake(2, 2, 3, 3)},
        // Sharing an edge is not overlapping.
        {CGRectMake(0, 0, 10, 10), CGRectMake(10, 0, 10, 10), false, CGRectNull},
        {CGRectMake(0, 0, 10, 10), CGRectMake(20, 20, 1, 1), false, CGRectNull},
        // A point-sized rectangle inside another still meets it.
        {CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 0, 0), true, CGRectMake(5, 5, 0, 0)},
        {CGRectMake(0, 0, 10, 10), CGRectNull, false, CGRectNull},
        {CGRectMake(10, 10, -10, -10), CGRectMake(5, 5, 10, 10), true, CGRectMake(5, 5, 5, 5)},
    };
    for (const Case& c : cases) {
        // The checks below run for each row, so a failure needs the pair of rectangles to tell
        // which row it came from.
        SCOPED_TRACE(NSStringFromCGRect(c.a) + " & " + NSStringFromCGRect(c.b));
        EXPECT_EQ(CGRectIntersectsRect(c.a, c.b), c.intersects);
        EXPECT_EQ(CGRectIntersectsRect(c.b, c.a), c.intersects);
        const CGRect i = CGRectIntersection(c.a, c.b);
        if (c.intersects) {
            expectRect(i, c.expected);
        } else {
            EXPECT_TRUE(CGRectIsNull(i));
        }
    }
}

TEST(Geometry, ContainmentIsHalfOpen) {
    const CGRect r = CGRectMake(0, 0, 10, 10);
    EXPECT_TRUE(CGRectContainsPoint(r, {0, 0}));
    EXPECT_TRUE(CGRectContainsPoint(r, {9.999, 5}));
    EXPECT_FALSE(CGRectContainsPoint(r, {10, 5}));
    EXPECT_FALSE(CGRectContainsPoint(r, {5, 10}));
    EXPECT_FALSE(CGRectContainsPoint(CGRectNull, {0, 0}));
    // Containment of a rectangle compares edges, so an equal one fits even though the point (10,
    // 10) is outside.
    EXPECT_TRUE(CGRectContainsRect(r, CGRectMake(0, 0, 10, 10)));
    // Its x range is 1..11, one past the right edge.
    EXPECT_FALSE(CGRectContainsRect(r, CGRectMake(1, 1, 10, 1)));
    EXPECT_TRUE(CGRectIsEmpty(CGRectMake(1, 1, 0, 5)));
    EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
    EXPECT_FALSE(CGRectIsEmpty(r));
}

TEST(Geometry, DivideCutsFromTheChosenEdge) {
    CGRect slice, rest;
    // Cutting from the far x edge puts the slice at 100 - 30 = 70 and leaves the rest at the
    // origin.
    CGRectDivide(CGRectMake(0, 0, 100, 40), &slice, &rest, 30, CGRectMaxXEdge);
    expectRect(slice, CGRectMake(70, 0, 30, 40));
    expectRect(rest, CGRectMake(0, 0, 70, 40));
    // The amount 60 exceeds the height of 40, so the slice is limited to the whole rectangle and
    // the rest is an empty strip at y 40.
    CGRectDivide(CGRectMake(0, 0, 100, 40), &slice, &rest, 60, CGRectMinYEdge);
    expectRect(slice, CGRectMake(0, 0, 100, 40));
    expectRect(rest, CGRectMake(0, 40, 100, 0));
}

TEST(Geometry, TransformsComposeInOrder) {
    const CGPoint p{1, 0};
    // Scale first, then translate: (1,0) -> (2,0) -> (12,0).
    const CGAffineTransform scaleThenMove =
        CGAffineTransformConcat(CGAffineTransformMakeScale(2, 2), CGAffineTransformMakeTranslation(10, 0));
    EXPECT_EQ(CGPointApplyAffineTransform(p, scaleThenMove), (CGPoint{12, 0}));
    // Translate first, then scale: (1,0) -> (11,0) -> (22,0).
    const CGAffineTransform moveThenScale =
        CGAffineTransformConcat(CGAffineTransformMakeTranslation(10, 0), CGAffineTransformMakeScale(2, 2));
    EXPECT_EQ(CGPointApplyAffineTransform(p, moveThenScale), (CGPoint{22, 0}));
    // The in-place forms apply the new step before the existing transform.
    EXPECT_EQ(CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 2), 10, 0), moveThenScale);

    // A quarter turn takes +x to +y: clockwise on a y-down screen.
    const CGPoint turned = CGPointApplyAffineTransform(p, CGAffineTransformMakeRotation(kPi / 2));
    // The double nearest to a quarter turn has a cosine near 6e-17 instead of 0, so exact equality
    // would fail.
    EXPECT_NEAR(turned.x, 0, 1e-12);
    EXPECT_NEAR(turned.y, 1, 1e-12);

    // Uneven scaling, a move and a rotation together give all six coefficients a part in the
    // inverse.
    const CGAffineTransform t = CGAffineTransformRotate(CGAffineTransformMake(2, 0, 0, 3, 5, -7), 0.3);
    const CGPoint back = CGPointApplyAffineTransform(CGPointApplyAffineTransform({4, 9}, t), CGAffineTransformInvert(t));
    EXPECT_NEAR(back.x, 4, 1e-9);
    EXPECT_NEAR(back.y, 9, 1e-9);
    // A singular transform is answered unchanged.
    const CGAffineTransform flat = CGAffineTransformMakeScale(0, 1);
    // The determinant is 0 * 1 - 0 * 0 = 0, so no inverse exists.
    EXPECT_EQ(CGAffineTransformInvert(flat), flat);
    const CGAffineTransform id = CGAffineTransformConcat(t, CGAffineTransformInvert(t));
    for (double v : {id.a - 1, id.b, id.c, id.d - 1, id.tx, id.ty}) EXPECT_NEAR(v, 0, 1e-12);
}

TEST(Geometry, RectTransformIsTheBoundingBox) {
    // A quarter turn maps (x, y) to (-y, x), so the corner (10, 20) lands on (-20, 10) and the box
    // spans x -20..0, y 0..10.
    expectRect(CGRectApplyAffineTransform(CGRectMake(0, 0, 10, 20), CGAffineTransformMakeRotation(kPi / 2)),
               CGRectMake(-20, 0, 20, 10));
    // Mirroring turns x 1..3 into -3..-1; the result has its origin at the smaller edge and a
    // positive width.
    expectRect(CGRectApplyAffineTransform(CGRectMake(1, 1, 2, 2), CGAffineTransformMakeScale(-1, 3)),
               CGRectMake(-3, 3, 2, 6));
    // A size has no position, so a translation leaves it alone.
    const CGSize s = CGSizeApplyAffineTransform({10, 5}, CGAffineTransformMakeTranslation(100, 100));
    EXPECT_EQ(s, (CGSize{10, 5}));
}

TEST(Geometry, Descriptions) {
    // The stored height -2 is printed as it is, without standardizing the rectangle.
    EXPECT_EQ(NSStringFromCGRect(CGRectMake(0, 0.5, 10, -2)), "{{0, 0.5}, {10, -2}}");
    // Negative zero must print without its sign.
    EXPECT_EQ(NSStringFromCGPoint({-0.0, 3}), "{0, 3}");
    EXPECT_EQ(NSStringFromCGAffineTransform(CGAffineTransformIdentity), "[1, 0, 0, 1, 0, 0]");
    EXPECT_EQ(NSStringFromUIEdgeInsets(UIEdgeInsetsMake(1, 2, 3, 4)), "{1, 2, 3, 4}");
}

}  // namespace
