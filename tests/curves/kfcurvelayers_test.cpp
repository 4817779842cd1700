/*
 * Checks how animation layers are combined and how one layer is solved so that the whole stack
 * gives a wanted total. Values are composed from the base upwards by a rule that depends on the
 * node's layer type: sum, product, Euler rotation or quaternion. For solving,
 * KFCurve_PrepareForSolving first sorts the layers into those below and those above the target,
 * and KFCurve_CandidateSolveInLayers then uses both lists to remove their effect from the total. A
 * randomised test closes the loop by writing the solved values into the target and evaluating all
 * layers again. Axis alignment is tested separately at the end.
 */
#include "curves/kfcurvelayers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "curves/kfcurvenode.h"
#include "kernel/math/kgemath.h"
#include "tests/curves/layertestsupport.h"

using layertest::AddLayer;
using layertest::Ids;
using layertest::MakeScalar;
using layertest::MakeVector;
using layertest::MakeLayeredXYZ;
using layertest::SetConstants;
using layertest::Tree;

namespace {

// A quaternion node needs four children, while the other types used here work on three.
KFCurveNode* MakeOfType(int pType) {
    if (pType == KFCL_QUAT) return MakeVector("Q", KFCL_QUAT, {"X", "Y", "Z", "W"});
    return MakeLayeredXYZ("V", pType);
}

// Compares only as many entries as pExpected holds, so a scalar case can pass a larger buffer
// whose remaining entries are ignored.
void ExpectValues(std::vector<double> const& pExpected, double const* pActual, double pTolerance = 1e-12) {
    for (size_t i = 0; i < pExpected.size(); ++i) EXPECT_NEAR(pExpected[i], pActual[i], pTolerance) << "entry " << i;
}

// Turns Euler angles into a matrix so that tests can compare the rotations themselves; different
// angle triples can describe the same rotation.
KgeRMatrix Rotation(double const* pAngles) {
    KgeRMatrix m{};
    m[3][3] = 1.0;
    KmXYZtoR(m, pAngles[0], pAngles[1], pAngles[2]);
    return m;
}

}  // namespace

// ---------------------------------------------------------------- composition and inverse

TEST(KFCurveLayersValues, CompositionAndInversePerType) {
    struct Case {
        char const* mName;
        int mType;
        bool mScalar;
        // Composing a with b must give mComposed, and inverting v must give mInverse.
        std::vector<double> a, b, mComposed, v, mInverse;
    };
    // Each type has its own rule: additive layers add and negate, so 1 and 10 give 11;
    // multiplicative ones multiply and take reciprocals, so 3 and 6 give 18 and -4 gives -0.25.
    // The inverse of a unit quaternion flips the sign of its first three components and keeps the
    // fourth.
    std::vector<Case> lCases = {
        {"additive", KFCL_ADD, false, {1, 2, 3}, {10, 20, 30}, {11, 22, 33}, {1, -2, 3}, {-1, 2, -3}},
        {"additive, type 0", KFCL_NOLAYER, true, {1.5}, {2}, {3.5}, {4}, {-4}},
        {"multiplicative", KFCL_MULT, true, {2}, {3}, {6}, {4}, {0.25}},
        {"multiplicative by child", KFCL_MULT, false, {2, 3, 4}, {5, 6, 7}, {10, 18, 28}, {2, -4, 0.5}, {0.5, -0.25, 2}},
        // A scale of 0 has no inverse: 0, never an infinity.
        {"multiplicative at zero", KFCL_MULT, false, {0, 1, 1}, {1, 1, 1}, {0, 1, 1}, {0, 2, 1}, {0, 0.5, 1}},
        {"quaternion, identity right", KFCL_QUAT, false, {0.6, 0, 0, 0.8}, {0, 0, 0, 1}, {0.6, 0, 0, 0.8},
         {0.6, 0, 0, 0.8}, {-0.6, 0, 0, 0.8}},
        {"quaternion, identity left", KFCL_QUAT, false, {0, 0, 0, 1}, {0, 0.6, 0, 0.8}, {0, 0.6, 0, 0.8},
         {0, 0, 0.6, 0.8}, {0, 0, -0.6, 0.8}},
        {"Euler", KFCL_EULER_XYZ, false, {0, 0, 0}, {30, 0, 0}, {30, 0, 0}, {0, 0, 40}, {0, 0, -40}},
    };
    for (Case const& c : lCases) {
        SCOPED_TRACE(c.mName);
        Tree lNode(c.mScalar ? MakeScalar("S", c.mType) : MakeOfType(c.mType));
        // Filled with a value that no case expects, so an entry left unwritten shows up as a
        // mismatch.
        double lOut[4] = {-7, -7, -7, -7};
        // Working copies, because the in-place calls further down overwrite their own input.
        std::vector<double> a = c.a, b = c.b;
        AddValuesAlongLayerType(lNode.Get(), lOut, a.data(), b.data());
        ExpectValues(c.mComposed, lOut, 1e-9);
        std::vector<double> v = c.v;
        InverseValuesAlongLayerType(lNode.Get(), lOut, v.data());
        ExpectValues(c.mInverse, lOut, 1e-9);
        // In place.
        AddValuesAlongLayerType(lNode.Get(), a.data(), a.data(), b.data());
        // The output may be the same array as the input. A rule that mixes components, such as the
        // quaternion product, therefore has to read them all before it stores the first result.
        ExpectValues(c.mComposed, a.data(), 1e-9);
        InverseValuesAlongLayerType(lNode.Get(), v.data(), v.data());
        ExpectValues(c.mInverse, v.data(), 1e-9);
    }
}

TEST(KFCurveLayersValues, EulerIsNotCommutativeAndOtherTypesChangeNothing) {
    Tree lNode(MakeLayeredXYZ("R", KFCL_EULER_XYZ));
    double x[3] = {90, 0, 0}, y[3] = {0, 90, 0}, xy[3], yx[3];
    // The same two quarter turns are composed in both orders; for rotations the order decides the
    // result.
    AddValuesAlongLayerType(lNode.Get(), xy, x, y);
    AddValuesAlongLayerType(lNode.Get(), yx, y, x);
    KgeRMatrix lXY = Rotation(xy), lYX = Rotation(yx);
    double lDifference = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) lDifference += std::fabs(lXY[i][j] - lYX[i][j]);
    EXPECT_GT(lDifference, 0.5);
    // R(b) * R(a): b is applied first, so the product is R(y) * R(x).
    KgeRMatrix lExpected{};
    KgeRMatrix lX = Rotation(x), lY = Rotation(y);
    KmRR(lExpected, lX, lY);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(lExpected[i][j], lXY[i][j], 1e-12);

    // Type 7 matches none of the composition rules. Both functions must then leave the output
    // alone, so 5, 6 and 7 survive.
    lNode->SetLayerType(7);
    double lOut[3] = {5, 6, 7};
    AddValuesAlongLayerType(lNode.Get(), lOut, x, y);
    InverseValuesAlongLayerType(lNode.Get(), lOut, x);
    ExpectValues({5, 6, 7}, lOut);
}

// ---------------------------------------------------------------- evaluation through a list

TEST(KFCurveLayersEvaluate, ComposesTheListedLayersOnly) {
    Tree lNode(MakeScalar("S", KFCL_ADD));
    // 1, 10 and 100 make the digits of the sum show which layers took part: 101 means the base,
    // which has id 0, and layer 2.
    SetConstants(lNode.Get(), {1});
    SetConstants(AddLayer(lNode.Get(), 1), {10});
    SetConstants(AddLayer(lNode.Get(), 2), {100});
    struct Case {
        std::vector<int> mIds;
        bool mAll;
        double mExpected;
    };
    // A null list selects every layer, whereas an empty list selects none. An id that no layer
    // has, such as 5, is skipped and leaves the neutral value 0.
    std::vector<Case> lCases = {{{}, true, 111}, {{0, 2}, false, 101}, {{1}, false, 10}, {{5}, false, 0}, {{}, false, 0}};
    for (Case const& c : lCases) {
        KArrayTemplate<int> lIds;
        for (int i : c.mIds) lIds.Add(i);
        double lAccumulated[4];
        // Evaluation composes onto what the array already holds, so it has to start from the
        // neutral values of the layer type.
        lNode->GetZeroValues(lAccumulated);
        int lHint = 0;
        KFCurve_CandidateEvaluateInLayersRecursive(lNode.Get(), lAccumulated, KTime(0), c.mAll ? nullptr : &lIds, 0,
                                                   &lHint);
        EXPECT_DOUBLE_EQ(c.mExpected, lAccumulated[0]);
    }
}

// ---------------------------------------------------------------- solving

TEST(KFCurveLayersSolve, SortsTheLayersAroundTheTarget) {
    Tree lNode(MakeScalar("S", KFCL_ADD));
    KFCurveNode* l1 = AddLayer(lNode.Get(), 1);
    KFCurveNode* l2 = AddLayer(lNode.Get(), 2);
    KFCurveNode* l3 = AddLayer(lNode.Get(), 3);
    struct Case {
        std::vector<int> mIds;
        bool mAll;
        int mTarget;
        std::vector<KFCurveNode*> mBelow, mAbove;
    };
    // The target itself appears in neither list, and it does not have to be among the given ids:
    // with ids 0 and 3 and target 1, the base goes below and layer 3 above. Unknown ids such as 7
    // are ignored. Both lists run from lower to higher layers.
    std::vector<Case> lCases = {
        {{}, true, 2, {lNode.Get(), l1}, {l3}},
        {{}, true, 0, {}, {l1, l2, l3}},
        {{0, 3}, false, 1, {lNode.Get()}, {l3}},
        {{1, 7}, false, 1, {}, {}},
        {{2, 3}, false, 0, {}, {l2, l3}},
    };
    for (Case const& c : lCases) {
        KArrayTemplate<int> lIds;
        for (int i : c.mIds) lIds.Add(i);
        KArrayTemplate<KFCurveNode*> lBelow, lAbove;
        KFCurve_PrepareForSolving(lNode.Get(), c.mAll ? nullptr : &lIds, c.mTarget, lBelow, lAbove);
        std::vector<KFCurveNode*> lGotBelow, lGotAbove;
        for (int i = 0; i < lBelow.GetCount(); ++i) lGotBelow.push_back(lBelow.GetAt(i));
        for (int i = 0; i < lAbove.GetCount(); ++i) lGotAbove.push_back(lAbove.GetAt(i));
        EXPECT_EQ(c.mBelow, lGotBelow);
        EXPECT_EQ(c.mAbove, lGotAbove);
    }
}

TEST(KFCurveLayersSolve, AdditiveTargetBetweenTwoLayers) {
    Tree lNode(MakeScalar("S", KFCL_ADD));
    SetConstants(lNode.Get(), {1});
    AddLayer(lNode.Get(), 1);
    SetConstants(AddLayer(lNode.Get(), 2), {2});
    KArrayTemplate<KFCurveNode*> lBelow, lAbove;
    // The lists must be built for the same target id that is passed to the solver below; otherwise
    // the wrong layers would be removed from the total.
    KFCurve_PrepareForSolving(lNode.Get(), nullptr, 1, lBelow, lAbove);
    double lTotal[4] = {10, 0, 0, 0}, lOut[4];
    int lHint = 0;
    KFCurve_CandidateSolveInLayers(lNode.Get(), lOut, lTotal, KTime(0), lBelow, lAbove, 1, &lHint, nullptr);
    // 10 - 1 - 2 = 7: the layer below and the layer above are both taken out of the total.
    EXPECT_DOUBLE_EQ(7.0, lOut[0]);
}

TEST(KFCurveLayersSolve, MultiplicativeLayerAtZeroGivesFiniteValues) {
    Tree lNode(MakeLayeredXYZ("S", KFCL_MULT));
    // The first child of the base is 0, so no factor can turn it into 5. Since the inverse of 0 is
    // taken as 0, the solver still returns a finite number there.
    SetConstants(lNode.Get(), {0, 2, 1});
    AddLayer(lNode.Get(), 1);
    KArrayTemplate<KFCurveNode*> lBelow, lAbove;
    KFCurve_PrepareForSolving(lNode.Get(), nullptr, 1, lBelow, lAbove);
    double lTotal[4] = {5, 5, 5, 0}, lOut[4];
    KFCurve_CandidateSolveInLayers(lNode.Get(), lOut, lTotal, KTime(0), lBelow, lAbove, 1, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(lOut[i]));
    // The second child can be solved normally: 5 / 2 = 2.5.
    EXPECT_DOUBLE_EQ(2.5, lOut[1]);
}

// For every type: the solved target layer, composed with the layers below
// and above it, gives back the total.
TEST(KFCurveLayersSolve, SolvedLayerComposesToTheTotal) {
    // A fixed seed makes each round repeatable, so the type and round in the trace are enough to
    // find a failing case again.
    std::mt19937 lRandom(20261215);
    // Scales have a magnitude between 0.5 and 2 and a random sign, which keeps them away from 0,
    // where a product cannot be undone.
    std::uniform_real_distribution<double> lAngle(-170.0, 170.0), lValue(-10.0, 10.0), lScale(0.5, 2.0),
        lComponent(-1.0, 1.0);
    for (int lType : {KFCL_ADD, KFCL_MULT, KFCL_EULER_XYZ, KFCL_QUAT}) {
        for (int lRound = 0; lRound < 25; ++lRound) {
            SCOPED_TRACE(::testing::Message() << "type " << lType << " round " << lRound);
            int n = lType == KFCL_QUAT ? 4 : 3;
            auto Draw = [&](double* v) {
                for (int i = 0; i < n; ++i) {
                    if (lType == KFCL_EULER_XYZ) v[i] = lAngle(lRandom);
                    else if (lType == KFCL_MULT) v[i] = (lRandom() & 1 ? 1 : -1) * lScale(lRandom);
                    else if (lType == KFCL_QUAT) v[i] = lComponent(lRandom);
                    else v[i] = lValue(lRandom);
                }
                // Only unit quaternions stand for rotations here, so the four random components
                // are divided by their length.
                if (lType == KFCL_QUAT) {
                    double lLength = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
                    for (int i = 0; i < 4; ++i) v[i] /= lLength;
                }
            };
            Tree lNode(MakeOfType(lType));
            KFCurveNode* lTarget = AddLayer(lNode.Get(), 1);
            KFCurveNode* lTop = AddLayer(lNode.Get(), 2);
            // B goes into the base below the target, A into the layer above it, and T is the total
            // that the whole stack has to reach.
            double B[4], A[4], T[4];
            Draw(B);
            Draw(A);
            Draw(T);
            // Curves hold floats: compose from what they hold.
            for (int i = 0; i < n; ++i) {
                lNode->Get(i)->FCurveGet()->SetValue((float)B[i]);
                lTop->Get(i)->FCurveGet()->SetValue((float)A[i]);
            }
            KArrayTemplate<KFCurveNode*> lBelow, lAbove;
            KFCurve_PrepareForSolving(lNode.Get(), nullptr, 1, lBelow, lAbove);
            double X[4] = {0, 0, 0, 0};
            KFCurve_CandidateSolveInLayers(lNode.Get(), X, T, KTime(0), lBelow, lAbove, 1, nullptr, nullptr);
            // Storing the solution rounds it to float, which is why the comparisons below allow
            // far more error than 1e-12.
            for (int i = 0; i < n; ++i) lTarget->Get(i)->FCurveGet()->SetValue((float)X[i]);

            double lComposed[4];
            lNode->GetZeroValues(lComposed);
            // The null id list brings in all three layers, including the target that has just been
            // solved.
            KFCurve_CandidateEvaluateInLayersRecursive(lNode.Get(), lComposed, KTime(0), nullptr, 0, nullptr);
            if (lType == KFCL_EULER_XYZ) {
                KgeRMatrix lGot = Rotation(lComposed), lWanted = Rotation(T);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) EXPECT_NEAR(lWanted[i][j], lGot[i][j], 1e-5);
            } else if (lType == KFCL_QUAT) {
                double lDot = 0.0;
                for (int i = 0; i < 4; ++i) lDot += lComposed[i] * T[i];
                // A quaternion and its negative describe the same rotation, so the dot product may
                // be 1 or -1; its absolute value is what counts.
                EXPECT_NEAR(1.0, std::fabs(lDot), 1e-5);
            } else {
                // The allowance grows with the size of the total: 1e-4 near zero and 1.1e-3 for a
                // value of 10.
                for (int i = 0; i < n; ++i) EXPECT_NEAR(T[i], lComposed[i], 1e-4 * (1.0 + std::fabs(T[i])));
            }
        }
    }
}

TEST(KFCurveLayersSolve, EulerSolutionsStayNextToThePreviousOne) {
    Tree lNode(MakeLayeredXYZ("R", KFCL_EULER_XYZ));
    AddLayer(lNode.Get(), 1);
    KArrayTemplate<KFCurveNode*> lBelow, lAbove;
    KFCurve_PrepareForSolving(lNode.Get(), nullptr, 1, lBelow, lAbove);
    // The plain solution is 10 degrees, but a whole turn may be added freely. 370 is only 5 away
    // from the previous 365, while 10 is 355 away, so 370 is returned and the curve does not jump.
    double lTotal[4] = {10, 0, 0, 0}, lPrevious[4] = {365, 0, 0, 1}, lOut[4];
    KFCurve_CandidateSolveInLayers(lNode.Get(), lOut, lTotal, KTime(0), lBelow, lAbove, 1, nullptr, lPrevious);
    EXPECT_NEAR(370.0, lOut[0], 1e-6);
}

// ---------------------------------------------------------------- axis alignment

TEST(KFCurveLayersAxis, TurnsOneDirectionIntoAnother) {
    struct Case {
        std::vector<double> b, c, mAngles;
    };
    // Directions are measured from the shared point a to b and to c, so only their orientation
    // matters: moving c from 2 to 5 along X needs no turn. Going from +X to +Y takes 90 degrees
    // about Z. In the last row b and c both coincide with a, which leaves no direction at all, and
    // the angles come out as 0.
    std::vector<Case> lCases = {
        {{2, 1, 1}, {5, 1, 1}, {0, 0, 0}},
        {{2, 1, 1}, {-3, 1, 1}, {180, 0, 0}},
        {{2, 1, 1}, {1, 4, 1}, {0, 0, 90}},
        {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
    };
    double a[3] = {1, 1, 1};
    for (Case c : lCases) {
        // Starting at -1 makes sure that the zero results are really written, including those of
        // the row without a direction.
        double lOut[3] = {-1, -1, -1};
        EXPECT_EQ(1, AxisAlignmentInEulerAngle(a, c.b.data(), c.c.data(), lOut));
        ExpectValues(c.mAngles, lOut, 1e-9);
    }
}
