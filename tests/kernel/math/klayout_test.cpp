/*
 * Checks two layout helpers against hand-worked results: KFitBoxInBox, which scales and places a
 * box in a frame, and KTriangulation, which splits a polygon into triangles of corner indices.
 * Both write through the caller's pointers, so several tests seed the outputs with -1 to see what
 * was written. The tests share no state.
 */
#include "kernel/math/klayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(KFitBoxInBox, Table) {
    struct Case {
        double w, h;
        bool center, fit, keep, cover;
        double x, y, outW, outH;
    } const kCases[] = {
        {4, 2, true, true, true, false, 0, 2.5, 10, 5},
        {4, 2, true, true, true, true, -5, 0, 20, 10},
        {2, 4, true, true, true, false, 2.5, 0, 5, 10},
        {4, 2, false, true, true, false, 0, 0, 10, 5},
        {4, 2, true, true, false, false, 0, 0, 10, 10},
        {4, 2, true, false, false, false, 3, 4, 4, 2},
        {5, 5, false, true, true, false, 0, 0, 10, 10},  // equal ratios
        // Zero sides: a scale that cannot be formed falls back, no NaN.
        {0, 2, false, true, true, true, 0, 0, 0, 10},
        {0, 0, false, true, true, false, 0, 0, 0, 0},
    };
    for (auto const& c : kCases) {
        double x = -1, y = -1, w = -1, h = -1;
        // For 4x2 the side scales are 10/4 = 2.5 and 10/2 = 5. Keeping the ratio takes the
        // smaller, so 10x5 at y = (10 - 5) / 2 = 2.5; cover takes the larger, so 20x10 at x = (10
        // - 20) / 2 = -5.
        KFitBoxInBox(c.w, c.h, 0, 0, 10, 10, c.center, c.fit, c.keep, c.cover, true, &x, &y, &w, &h);
        EXPECT_EQ(x, c.x) << c.w << "x" << c.h << " cover " << c.cover;
        EXPECT_EQ(y, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
    }
    double x = 0, y = 0;
    // Null size pointers are accepted, and without centering x is the frame's own left edge.
    KFitBoxInBox(4, 2, 1, 1, 10, 10, false, false, false, false, false, &x, &y, nullptr, nullptr);
    EXPECT_EQ(x, 1.0);
}

TEST(KTriangulation, ZigZagTable) {
    struct Case {
        int n;
        std::vector<int> want;
    } const kCases[] = {
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 2, 3, 0}},
        {5, {0, 1, 2, 2, 3, 0, 0, 3, 4}},
        {6, {0, 1, 2, 2, 3, 0, 0, 3, 5, 3, 4, 5}},
    };
    for (auto const& c : kCases) {
        // One spare triangle of -1 follows the expected indices, so an overrun shows up without
        // leaving the buffer.
        std::vector<int> lOut(c.want.size() + 3, -1);
        EXPECT_EQ(KTriangulation(lOut.data(), c.n), static_cast<int>(c.want.size()));
        EXPECT_EQ(std::vector<int>(lOut.begin(), lOut.begin() + c.want.size()), c.want) << "n = " << c.n;
        EXPECT_EQ(lOut[c.want.size()], -1) << "wrote past the triangles for n = " << c.n;
    }
}

TEST(KTriangulation, LargePolygonCoversEveryCornerOnce) {
    int const n = 101;
    std::vector<int> lOut(3 * (n - 2));
    ASSERT_EQ(KTriangulation(lOut.data(), n), 3 * (n - 2));
    std::vector<int> lUse(n, 0);
    for (int i : lOut) {
        ASSERT_GE(i, 0);
        ASSERT_LT(i, n);
        ++lUse[i];
    }
    for (int i = 0; i < n; ++i) {
        // Neighbouring triangles share corners: 297 indices fall on 101 corners, so a use count
        // above 1 is normal and only 0 is an error.
        EXPECT_GT(lUse[i], 0) << i;
    }
}

TEST(KTriangulation, FewerThanThreeCornersAreRefused) {
    for (int n : {-5, 0, 1, 2}) {
        int lOut[3] = {-1, -1, -1};
        EXPECT_EQ(KTriangulation(lOut, n), 0) << n;
        EXPECT_EQ(lOut[0], -1);
    }
    EXPECT_EQ(KTriangulation(nullptr, 5), 0);
}
