// Every build must round floats alike: arithmetic in SSE registers (not the
// x87's excess precision) and (double)(float)x rounded even in loops the
// compiler could vectorise.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

namespace {

// Kept out of line so the compiler cannot fold the conversions away.
__attribute__((noinline)) void NarrowAll(double const* pIn, double* pOut, int pCount) {
    for (int i = 0; i < pCount; ++i) {
        pOut[i] = static_cast<double>(static_cast<float>(pIn[i]));
    }
}

__attribute__((noinline)) double SumOfThirds(volatile double pA, volatile double pB) { return pA / 3.0 + pB / 3.0; }

TEST(FloatRounding, EvaluatesInDeclaredPrecision) { EXPECT_EQ(FLT_EVAL_METHOD, 0); }

TEST(FloatRounding, NarrowingInAVectorisableLoopRoundsEveryValue) {
    std::vector<double> lIn(64), lOut(64);
    for (int i = 0; i < 64; ++i) lIn[i] = 0.1 * (i + 1) + 1e-12 * i;
    NarrowAll(lIn.data(), lOut.data(), 64);
    for (int i = 0; i < 64; ++i) {
        volatile float lNarrow = static_cast<float>(lIn[i]);
        double lExpected = lNarrow;
        EXPECT_EQ(std::memcmp(&lOut[i], &lExpected, sizeof(double)), 0) << i;
        EXPECT_NE(lOut[i], lIn[i]) << i;
    }
}

TEST(FloatRounding, DoubleArithmeticRoundsEachStep) {
    // With 80-bit intermediates the sum keeps bits a double cannot hold.
    volatile double lA = 1.0, lB = 2.0;
    double lSum = SumOfThirds(lA, lB);
    volatile double lThirdA = lA / 3.0;
    volatile double lThirdB = lB / 3.0;
    volatile double lStepwise = lThirdA + lThirdB;
    EXPECT_EQ(lSum, lStepwise);
}

}  // namespace
