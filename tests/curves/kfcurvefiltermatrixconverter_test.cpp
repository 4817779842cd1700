/*
 * Checks the filter that re-expresses animated translation, rotation and scaling curves when the
 * chain of matrices or the rotation order around them changes, so that the overall motion stays
 * the same. The tests build a Transform, key or preset its axes, set source or destination
 * matrices on the converter and call Apply on the root node. Apply resamples keyed curves at a
 * fixed period, so original curves are copied first and evaluated at the new key times. Expected
 * values are computed with the Km matrix functions, and rotations are compared as matrices rather
 * than as angles.
 */
#include "curves/kfcurvefiltermatrixconverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "object/kdatatype.h"
#include "tests/curves/rotationnodesupport.h"

using namespace rotationtest;
using curvetest::Seconds;

namespace {

typedef KFCurveFilterMatrixConverter Converter;

// "Transform" with T, R and S, each with X, Y, Z curves.
struct Transform {
    KFCurveNode* mNode;
    KFCurveNode* mT;
    KFCurveNode* mR;
    KFCurveNode* mS;
    Transform() {
        mNode = KFCurveNodeCreate("Transform");
        mT = Group("T", KFCL_ADD, &gKDataTypeLclTranslation);
        mR = Group("R", KFCL_EULER_XYZ, &gKDataTypeLclRotation);
        mS = Group("S", KFCL_MULT, &gKDataTypeLclScaling);
        mNode->Add(mT);
        mNode->Add(mR);
        mNode->Add(mS);
        // Scaling has to rest at 1; a scale of 0 would flatten the transform and hide its
        // rotation.
        for (int a = 0; a < 3; ++a) Axis(mS, a).SetValue(1.0f);
    }
    // Only the root is destroyed here. mT, mR and mS point to its children and must not be used
    // afterwards.
    ~Transform() { mNode->Destroy(); }
};

KgeAMatrix Identity() {
    KgeAMatrix m;
    std::memcpy(m.m, KmIdentity, sizeof(m.m));
    return m;
}

KgeAMatrix RotationZ(double pDegrees) {
    KgeAMatrix m = Identity();
    // Starting from identity keeps the translation and the other cells defined, whatever part the
    // rotation writes.
    KmXYZtoR(m, 0, 0, pDegrees);
    return m;
}

// The converter with only the conversion itself.
void ConversionOnly(Converter& f) {
    // Unrolling and constant key reduction would alter angles or remove keys. With both off, a 1 s
    // curve sampled 30 times a second has 31 keys, the count the tests rely on.
    f.SetApplyUnroll(false);
    f.SetApplyConstantKeyReducer(false);
    KTime lPeriod = KTime(KTime::kOneSecond / 30);
    f.SetResamplingPeriod(lPeriod);
}

// Angles of R(a) with m acting first.
void Combined(KgeAMatrix const& m, double const* a, double* pOut) {
    KgeAMatrix r = Identity(), c = Identity();
    KmXYZtoR(r, a[0], a[1], a[2]);
    // The last argument of KmRR acts first, so this applies m and then the rotation from a.
    KmRR(c, r, m);
    KmRtoVXYZ(pOut, c);
}

// Different angles can describe one rotation, for example (180, 180, 180) and (0, 0, 0), so the
// matrices are compared instead.
void ExpectSameRotation(double const* a, double const* b) {
    KgeAMatrix ma = Identity(), mb = Identity();
    KmXYZtoR(ma, a[0], a[1], a[2]);
    KmXYZtoR(mb, b[0], b[1], b[2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(ma.m[i][j], mb.m[i][j], 1e-5);
}

}  // namespace

TEST(KFCurveFilterMatrixConverter, RotationActingFirstIsBakedIntoR) {
    Transform x;
    Keys(Axis(x.mR, 0), {{0, 0}, {1, 30}});
    Keys(Axis(x.mR, 1), {{0, 10}, {1, 20}});
    Keys(Axis(x.mR, 2), {{0, 0}, {1, 0}});
    KFCurve lOriginal[3];
    // Copied before Apply, which replaces the keys these expectations are worked out from.
    for (int a = 0; a < 3; ++a) lOriginal[a].CopyFrom(Axis(x.mR, a), true);

    Converter f;
    ConversionOnly(f);
    KgeAMatrix m = RotationZ(90);
    f.SetSourceMatrix(Converter::eActsFirst, m);
    ASSERT_TRUE(f.Apply(*x.mNode, true));

    KFCurve& rx = Axis(x.mR, 0);
    ASSERT_EQ(31, rx.KeyGetCount());
    for (int i = 0; i < rx.KeyGetCount(); ++i) {
        KTime t = rx.KeyGetPtr(i)->GetTime();
        EXPECT_EQ(i == 30 ? Seconds(1.0) : KTime(KTime::kOneSecond / 30 * i), t);
        double lBefore[3], lAfter[3], lExpected[3];
        for (int a = 0; a < 3; ++a) {
            lBefore[a] = lOriginal[a].Evaluate(t);
            // One index serves all three axes, because they are resampled at the same times.
            lAfter[a] = Axis(x.mR, a).KeyGetPtr(i)->GetValue();
        }
        Combined(m, lBefore, lExpected);
        ExpectSameRotation(lExpected, lAfter);
    }
    // Scaling stays 1 and the translation does not move.
    EXPECT_NEAR(1.0, Axis(x.mS, 0).KeyGetPtr(5)->GetValue(), 1e-6);
}

TEST(KFCurveFilterMatrixConverter, KeylessCurvesConvertTheirDefaults) {
    Transform x;
    Axis(x.mR, 0).SetValue(30.0f);
    Converter f;
    ConversionOnly(f);
    KgeAMatrix m = RotationZ(90);
    f.SetSourceMatrix(Converter::eActsFirst, m);
    ASSERT_TRUE(f.Apply(*x.mNode, true));
    double lBefore[3] = {30, 0, 0}, lAfter[3], lExpected[3];
    for (int a = 0; a < 3; ++a) {
        // Without keys there is nothing to resample: no keys appear, and the converted angles end
        // up in the default values.
        EXPECT_EQ(0, Axis(x.mR, a).KeyGetCount());
        lAfter[a] = Axis(x.mR, a).GetValue();
    }
    Combined(m, lBefore, lExpected);
    ExpectSameRotation(lExpected, lAfter);
    EXPECT_NEAR(1.0, Axis(x.mS, 1).GetValue(), 1e-6);
}

TEST(KFCurveFilterMatrixConverter, RotationPivotForcesTranslationResampling) {
    Transform x;
    Keys(Axis(x.mR, 2), {{0, 0}, {1, 90}});
    Converter f;
    ConversionOnly(f);
    // Switched off on purpose. Rotating about a pivot moves the origin, so the filter must turn
    // the option back on by itself.
    f.SetResampleTranslation(false);
    KgeAMatrix lPivot = Identity();
    // Row 3 holds the translation. At 90 degrees the pivot (1, 0, 0) turns into (0, 1, 0), and the
    // origin moves by the difference, (1, -1, 0).
    lPivot.m[3][0] = 1.0;
    f.SetSourceMatrix(Converter::eRotationPivot, lPivot);
    ASSERT_TRUE(f.Apply(*x.mNode, true));
    EXPECT_TRUE(f.GetResampleTranslation());
    ASSERT_EQ(31, Axis(x.mT, 0).KeyGetCount());
    // Turning about the pivot at x = 1 moves the origin: at 90 degrees the
    // translation is (1, -1, 0) in this convention.
    double tx = Axis(x.mT, 0).KeyGetPtr(30)->GetValue(), ty = Axis(x.mT, 1).KeyGetPtr(30)->GetValue();
    EXPECT_NEAR(1.0, tx, 1e-4);
    EXPECT_NEAR(-1.0, ty, 1e-4);
}

TEST(KFCurveFilterMatrixConverter, LastKeyOnTheEndTime) {
    for (bool lExact : {true, false}) {
        Transform x;
        Keys(Axis(x.mT, 0), {{0, 0}, {1, 1}});
        Converter f;
        ConversionOnly(f);
        f.SetGenerateLastKeyExactlyAtEndTime(lExact);
        KgeAMatrix m = Identity();
        // A translation of 5 along Y that acts last adds 5 to every Y key and leaves X alone, so X
        // is still about 0.5 halfway, at key 15.
        m.m[3][1] = 5.0;
        f.SetSourceMatrix(Converter::eActsLast, m);
        ASSERT_TRUE(f.Apply(*x.mNode, true));
        KFCurve& ty = Axis(x.mT, 1);
        ASSERT_EQ(31, ty.KeyGetCount());
        EXPECT_EQ(Seconds(1.0), ty.KeyGetPtr(30)->GetTime());
        EXPECT_NEAR(5.0, ty.KeyGetPtr(12)->GetValue(), 1e-5);
        EXPECT_NEAR(0.5, Axis(x.mT, 0).KeyGetPtr(15)->GetValue(), 1e-2);
    }
}

TEST(KFCurveFilterMatrixConverter, PeriodMustBePositive) {
    // Zero or negative periods could never step through the span. The filter must refuse before
    // touching anything, so the same curve object with its two keys has to remain.
    for (int64_t lTicks : {int64_t(0), int64_t(-100)}) {
        Transform x;
        Keys(Axis(x.mR, 0), {{0, 0}, {1, 30}});
        KFCurve* lBefore = x.mR->Get(0)->FCurveGet();
        Converter f;
        f.SetApplyUnroll(false);
        f.SetApplyConstantKeyReducer(false);
        KTime lPeriod(lTicks);
        f.SetResamplingPeriod(lPeriod);
        KgeAMatrix m = RotationZ(90);
        f.SetSourceMatrix(Converter::eActsFirst, m);
        EXPECT_FALSE(f.Apply(*x.mNode, true));
        EXPECT_EQ(1, f.GetLastErrorID());
        EXPECT_EQ(lBefore, x.mR->Get(0)->FCurveGet());
        EXPECT_EQ(2, lBefore->KeyGetCount());
    }
}

TEST(KFCurveFilterMatrixConverter, ScaleToZeroKeepsFiniteRotations) {
    Transform x;
    Keys(Axis(x.mR, 2), {{0, 0}, {1, 45}});
    for (int a = 0; a < 3; ++a) {
        Keys(Axis(x.mS, a), {{0, 1}, {0.5, 0}, {1, 0}});
        // Linear keys make the scale fall evenly and reach 0 exactly at 0.5 s, which is key 15. At
        // key 14 it is still 1 - 28/30, about 0.07.
        for (int k = 0; k < 3; ++k) Axis(x.mS, a).KeyGetPtr(k)->SetInterpolation(KFCURVE_INTERPOLATION_LINEAR);
    }
    Converter f;
    ConversionOnly(f);
    KgeAMatrix m = RotationZ(90);
    f.SetSourceMatrix(Converter::eActsFirst, m);
    ASSERT_TRUE(f.Apply(*x.mNode, true));
    for (int a = 0; a < 3; ++a)
        for (double v : Values(Axis(x.mR, a))) EXPECT_TRUE(std::isfinite(v));
    // Once scaled away the rotation stays where it was last seen.
    KFCurve& rz = Axis(x.mR, 2);
    // The last rotation that can be read is 90 + 45 * 14 / 30 = 111 degrees. From key 15 on the
    // matrix is all zero in its 3x3 part, so this angle has to be held.
    EXPECT_NEAR(90.0 + 45.0 * 14 / 30, rz.KeyGetPtr(14)->GetValue(), 1e-3);
    for (int i = 15; i <= 30; ++i) EXPECT_EQ(rz.KeyGetPtr(14)->GetValue(), rz.KeyGetPtr(i)->GetValue()) << i;
    EXPECT_EQ(0.0f, Axis(x.mS, 0).KeyGetPtr(30)->GetValue());
}

TEST(KFCurveFilterMatrixConverter, RefusalsAndOptionalSteps) {
    Converter f;
    EXPECT_STREQ("FCurve Matrix Converter", f.GetName());
    KFCurve c;
    // The converter needs the T, R and S groups together, so the calls taking one curve or an
    // array are refused with ID 2.
    KFCurve* lCurves[1] = {&c};
    EXPECT_FALSE(f.Apply(c));
    EXPECT_EQ(2, f.GetLastErrorID());
    EXPECT_STREQ("MatrixConverter, invalid apply method.", f.GetLastErrorString());
    EXPECT_FALSE(f.Apply(lCurves, 1));
    EXPECT_EQ(2, f.GetLastErrorID());

    // Equal sets: nothing to convert.
    Transform x;
    // No matrix has been set, so source and destination are the same and there is nothing to do.
    EXPECT_FALSE(f.Apply(*x.mNode, true));
    EXPECT_EQ(1, f.GetLastErrorID());
    EXPECT_STREQ("MatrixConverter, No key were changed by filter.", f.GetLastErrorString());

    // No "R" (nor "S"): missing curves, and the unroll step finds nothing.
    KFCurveNode* lOnlyT = KFCurveNodeCreate("Transform");
    lOnlyT->Add(Group("T", KFCL_ADD));
    KgeAMatrix m = RotationZ(90);
    f.SetSourceMatrix(Converter::eActsFirst, m);
    EXPECT_FALSE(f.Apply(*lOnlyT, true));
    EXPECT_EQ(3, f.GetLastErrorID());
    EXPECT_STREQ("MatrixConverter, Missing curve.", f.GetLastErrorString());
    lOnlyT->Destroy();

    KgeAMatrix lOut = Identity();
    f.GetSourceMatrix(Converter::eActsFirst, lOut);
    EXPECT_NEAR(m.m[0][1], lOut.m[0][1], 1e-12);
    f.Reset();
    f.GetSourceMatrix(Converter::eActsFirst, lOut);
    // The 90 degree rotation has about 0 in this cell, so reading 1 shows that Reset brought the
    // identity back.
    EXPECT_EQ(1.0, lOut.m[0][0]);
}

TEST(KFCurveFilterMatrixConverter, DestinationChainRebuildsTheSameMotion) {
    Transform x;
    Keys(Axis(x.mR, 0), {{0, 10}, {1, 40}});
    Keys(Axis(x.mT, 0), {{0, 1}, {1, 3}});
    KFCurve lR[3], lT[3];
    for (int a = 0; a < 3; ++a) {
        lR[a].CopyFrom(Axis(x.mR, a), true);
        lT[a].CopyFrom(Axis(x.mT, a), true);
    }
    Converter f;
    ConversionOnly(f);
    KgeAMatrix m = RotationZ(30);
    m.m[3][2] = 2.0;
    // Only the destination gets a matrix, so R and T must absorb its inverse for the total to stay
    // the same.
    f.SetDestMatrix(Converter::eActsLast, m);
    ASSERT_TRUE(f.Apply(*x.mNode, true));
    // Source chain: R then T. Destination: R' then T' then M0, the same
    // total: R' = R M0^-1 (3x3) and T' = (T - t0) M0^-1.
    KgeAMatrix mi = Identity();
    KmAi(mi, m);
    for (int i = 0; i < 31; i += 10) {
        KTime t = Axis(x.mR, 0).KeyGetPtr(i)->GetTime();
        double a[3] = {lR[0].Evaluate(t), lR[1].Evaluate(t), lR[2].Evaluate(t)}, b[3], e[3];
        for (int k = 0; k < 3; ++k) b[k] = Axis(x.mR, k).KeyGetPtr(i)->GetValue();
        KgeAMatrix ra = Identity(), c = Identity();
        KmXYZtoR(ra, a[0], a[1], a[2]);
        // The old rotation acts first and the inverse after it, matching R M0^-1.
        KmRR(c, mi, ra);
        KmRtoVXYZ(e, c);
        ExpectSameRotation(e, b);
        // Z translation has neither keys nor a value of its own, so only the offset of -2 is left
        // of it.
        double tx = lT[0].Evaluate(t) - m.m[3][0], ty = lT[1].Evaluate(t) - m.m[3][1], tz = -m.m[3][2];
        // First column of the row vector times the inverse. At key 0 the vector is (1, 0, -2), and
        // the inverse of a 30 degree Z turn gives 1 * cos 30, about 0.866.
        double ex = tx * mi.m[0][0] + ty * mi.m[1][0] + tz * mi.m[2][0];
        EXPECT_NEAR(ex, Axis(x.mT, 0).KeyGetPtr(i)->GetValue(), 1e-4);
    }
}

// Identity matrices with two different rotation orders still rebuild the
// angles: read in the source order, written in the destination order.
TEST(KFCurveFilterMatrixConverter, RotationOrdersAloneConvert) {
    Transform x;
    Axis(x.mR, 0).SetValue(30.0f);
    Axis(x.mR, 1).SetValue(40.0f);
    Converter f;
    ConversionOnly(f);
    // Order 13 is rejected and the previous order 0 stays in force, while 10 is accepted.
    EXPECT_FALSE(f.SetDestRotationOrder(KRQRotationOrder(13)));
    EXPECT_EQ(0, f.GetDestRotationOrder().GetOrder());
    ASSERT_TRUE(f.SetDestRotationOrder(KRQRotationOrder(10)));
    ASSERT_TRUE(f.Apply(*x.mNode, true));
    KgeRVector lAngles{Axis(x.mR, 0).GetValue(), Axis(x.mR, 1).GetValue(), Axis(x.mR, 2).GetValue()};
    KgeRMatrix lNew, lOld;
    // The new angles are read in order 10 and must give the same matrix as the old 30, 40, 0 read
    // as XYZ.
    ASSERT_TRUE(KRQRotationOrder(10).V2M(lNew, lAngles));
    KmXYZtoR(lOld, 30.0, 40.0, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(lOld.m[i][j], lNew.m[i][j], 1e-5);
    // With equal orders again the sets are equivalent: nothing to do.
    f.SetSourceRotationOrder(KRQRotationOrder(10));
    EXPECT_FALSE(f.Apply(*x.mNode, true));
}
