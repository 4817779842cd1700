/*
 * Checks how KTimeSpan tests membership, intersects, compares and stores its bounds, using spans
 * built from plain integer pairs. Spans whose start lies after their stop are legal values here
 * and get cases of their own.
 */
#include "kernel/time/ktimespan.h"

#include <gtest/gtest.h>

namespace {

KTimeSpan Span(int64_t pStart, int64_t pStop) { return KTimeSpan(KTime(pStart), KTime(pStop)); }

}  // namespace

TEST(KTimeSpan, Membership) {
    // The smaller bound is inside and the larger outside in either direction: {10, 0} holds 0 but
    // not 10.
    struct Case {
        int64_t start, stop, t;
        bool inside;
    } const kCases[] = {
        {0, 10, 0, true},   {0, 10, 9, true},   {0, 10, 10, false}, {0, 10, -1, false},
        {10, 0, 0, true},   {10, 0, 9, true},   {10, 0, 10, false}, {5, 5, 5, false},
        {-20, -10, -15, true},
    };
    for (Case const& c : kCases) {
        KTime t(c.t);
        EXPECT_EQ(Span(c.start, c.stop) & t, c.inside) << c.start << " " << c.stop << " " << c.t;
    }
}

TEST(KTimeSpan, Intersection) {
    // Touching spans meet in an empty one, {0, 10} & {10, 20} giving {10, 10}; disjoint or
    // opposite spans give {0, 0}.
    struct Case {
        int64_t a0, a1, b0, b1, r0, r1;
    } const kCases[] = {
        {0, 10, 5, 15, 5, 10},   {5, 15, 0, 10, 5, 10},  {0, 10, 10, 20, 10, 10},
        {0, 10, 11, 20, 0, 0},   {0, 10, 2, 3, 2, 3},    {10, 0, 5, 15, 0, 0},
        {10, 0, 15, 5, 10, 5},   {10, 0, 30, 20, 0, 0},  {20, 10, 10, 0, 10, 10},
        {4, 4, 0, 10, 4, 4},
    };
    for (Case const& c : kCases) {
        KTimeSpan r = Span(c.a0, c.a1) & Span(c.b0, c.b1);
        EXPECT_EQ(r.GetStart().Get(), c.r0) << c.a0 << "," << c.a1 << " & " << c.b0 << "," << c.b1;
        EXPECT_EQ(r.GetStop().Get(), c.r1) << c.a0 << "," << c.a1 << " & " << c.b0 << "," << c.b1;
    }
}

TEST(KTimeSpan, Inequality) {
    EXPECT_FALSE(Span(1, 2) != Span(1, 2));
    EXPECT_TRUE(Span(1, 2) != Span(1, 3));
    EXPECT_TRUE(Span(0, 2) != Span(1, 2));
    KTimeSpan s;
    // Set must not sort its bounds.
    s.Set(KTime(3), KTime(1));
    EXPECT_TRUE(s.IsReversed());
    EXPECT_EQ(s.GetStart().Get(), 3);
}
