/*
 * Checks that curves written with VynStore come back from VynRetrieve unchanged, in text and in
 * binary form, and that old or damaged data is read without breaking a curve's rules. Round trips
 * go through a file made by FilesStore. Layouts that the current writer does not produce are built
 * value by value with WriteCurve, which takes the version, the key count and the key values
 * separately, so that they may contradict each other. Retrieval returns 0 when the curve's
 * "Default" field was found, even if keys had to be dropped, so the damage tests look at the
 * surviving keys and at CheckCurve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "kernel/vyn/kvyn.h"
#include "tests/curves/curvetestsupport.h"
#include "tests/curves/vynfilesupport.h"
#include "tests/support/testsupport.h"

using curvetest::Seconds;

namespace {

// Adds the curve round trip to the file helper.
struct FilesStore : curvetest::VynFiles {
    // pCurve stored and read back into pOut.
    void RoundTrip(KFCurve& pCurve, KFCurve& pOut, bool pBinary, bool pColor = true, bool pDerivative = false) {
        std::string lPath = Write(pBinary, [&](KVyn& v) { pCurve.VynStore(&v, false, pColor, pDerivative); });
        std::unique_ptr<KVyn> lRead = Open(lPath);
        // A failed ASSERT in a helper leaves just the helper, not the test. Callers therefore
        // check the key count themselves before they index into the result.
        ASSERT_EQ(0, pOut.VynRetrieve(lRead.get(), false, pColor));
    }
};

void WriteInt(KVyn& v, char const* pName, int pValue) {
    v.FieldWriteBegin(pName);
    v.FieldWriteI(pValue);
    v.FieldWriteEnd();
}

// "Default" 0, "KeyVer", "KeyCount" and a "Key" field filled by pKeys.
void WriteCurve(KVyn& v, int pVersion, int pCount, std::function<void(KVyn&)> const& pKeys) {
    // "Default" marks the presence of a curve: without it VynRetrieve returns 1 and reads nothing.
    v.FieldWriteBegin("Default");
    v.FieldWriteD(0.0);
    v.FieldWriteEnd();
    WriteInt(v, "KeyVer", pVersion);
    // The count is written as given and is not checked against what pKeys writes, which lets tests
    // announce too many, too few or a negative number of keys.
    WriteInt(v, "KeyCount", pCount);
    v.FieldWriteBegin("Key");
    pKeys(v);
    v.FieldWriteEnd();
}

// Compares what is meaningful for the kind of key. Data that the interpolation or the tangent mode
// does not use is not stored and may differ after reading, so comparing whole keys would fail for
// no reason.
void ExpectSameKey(KFCurveKey const& a, KFCurveKey const& b) {
    EXPECT_EQ(a.GetTime().Get(), b.GetTime().Get());
    EXPECT_EQ(a.GetValue(), b.GetValue());
    EXPECT_EQ(a.GetInterpolation(), b.GetInterpolation());
    if (a.GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT) {
        EXPECT_EQ(a.GetConstantMode(), b.GetConstantMode());
    }
    // Constant and linear keys have no tangents to compare.
    if (a.GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC) return;
    EXPECT_EQ(a.GetTangeantMode(), b.GetTangeantMode());
    EXPECT_EQ(a.GetDataFloat(KFCURVEKEY_RIGHT_SLOPE), b.GetDataFloat(KFCURVEKEY_RIGHT_SLOPE));
    EXPECT_EQ(a.GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE), b.GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
    if (a.GetTangeantMode() == KFCURVE_TANGEANT_TCB) {
        EXPECT_EQ(a.GetDataFloat(KFCURVEKEY_TCB_BIAS), b.GetDataFloat(KFCURVEKEY_TCB_BIAS));
        return;
    }
    EXPECT_EQ(a.GetTangeantWeightMode(), b.GetTangeantWeightMode());
    // Only the weights the mode uses are stored.
    if (a.GetTangeantWeightMode() & KFCURVE_WEIGHTED_RIGHT) {
        EXPECT_EQ(a.GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT), b.GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT));
    }
    if (a.GetTangeantWeightMode() & KFCURVE_WEIGHTED_NEXT_LEFT) {
        EXPECT_EQ(a.GetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT), b.GetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT));
    }
}

// Sets both weights whatever the mode says. A weight outside the mode is then present in the key
// but is not expected in the file.
void SetWeights(KFCurveKey* pKey, unsigned pMode, float pRight, float pLeft) {
    pKey->SetTangeantWeightMode(pMode);
    pKey->SetDataDouble(KFCURVEKEY_RIGHT_WEIGHT, pRight);
    pKey->SetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT, pLeft);
}

// Keys of every stored kind, in an order that keeps every kind as written.
void FillEveryKind(KFCurve& c) {
    // The auto data are chosen to survive the reading rule tested in DocumentedChangesOnReading.
    // The 0.5 of key 7 and the -0.5 of key 8 cancel out, so key 8 stays auto; the 0 of key 6 and
    // the 0.25 of key 7 do not, so key 7 stays an auto break.
    curvetest::Fill(c, {{0, 1.0f, KFCURVE_INTERPOLATION_CONSTANT},
                        {1, 2.0f, KFCURVE_INTERPOLATION_LINEAR},
                        {2, -3.5f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1.25f, -2.0f},
                        {3, 4.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 0.5f, 7.0f},
                        {4, 5.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 3.0f, 1.0f},
                        {5, 6.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, -1.0f, 2.0f},
                        {6, 7.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f},
                        {7, 8.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, 0.25f, 0.5f},
                        {8, 9.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, -0.5f, 0.125f},
                        {9, 10.0f, KFCURVE_INTERPOLATION_CONSTANT},
                        {10, 11.0f},
                        {11, 12.0f}});
    // Key 0 keeps the standard constant mode, so both constant modes are covered.
    c.KeyGetPtr(9)->SetConstantMode(KFCURVE_CONSTANT_NEXT);
    // Keys 2, 3 and 4 carry the right weight, the next-left weight and both. A next-left weight
    // belongs to the segment's far end, so the key after it matters: here it is a user key each
    // time.
    SetWeights(c.KeyGetPtr(2), KFCURVE_WEIGHTED_RIGHT, 0.25f, 0.3f);
    SetWeights(c.KeyGetPtr(3), KFCURVE_WEIGHTED_NEXT_LEFT, 0.3f, 0.6f);
    SetWeights(c.KeyGetPtr(4), KFCURVE_WEIGHTED_ALL, 0.7f, 0.1f);
    // Replaces the plain key at index 10 with a TCB key at 10 s and value 11.
    curvetest::FillTCB(c, 10, 10, 11.0f, 0.5f, -0.25f, 0.75f);
    c.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
    c.SetPreExtrapolationCount(3);
    c.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_KEEP_SLOPE);
    // The largest unsigned count checks that the number is not damaged by passing through a signed
    // field.
    c.SetPostExtrapolationCount((unsigned)-1);
    float lColor[3] = {0.25f, 0.5f, 0.75f};
    c.SetColor(lColor);
    c.SetValue(2.5f);
}

}  // namespace

TEST(KFCurveStore, EveryKindRoundTripsInBothForms) {
    FilesStore f;
    for (bool lBinary : {false, true}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        KFCurve c, r;
        FillEveryKind(c);
        f.RoundTrip(c, r, lBinary);
        ASSERT_EQ(c.KeyGetCount(), r.KeyGetCount());
        for (int i = 0; i < c.KeyGetCount(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameKey(c.KeyGet(i), r.KeyGet(i));
        }
        EXPECT_EQ(2.5f, r.GetValue());
        // Plain numbers are used here instead of the enum names, so a renumbered enum would show
        // up too.
        EXPECT_EQ(3u, r.GetPreExtrapolation());
        EXPECT_EQ(3u, r.GetPreExtrapolationCount());
        EXPECT_EQ(4u, r.GetPostExtrapolation());
        EXPECT_EQ((unsigned)-1, r.GetPostExtrapolationCount());
        EXPECT_EQ(0.75f, r.GetColor()[2]);
        EXPECT_TRUE(r.CheckCurve());
    }
}

TEST(KFCurveStore, DocumentedChangesOnReading) {
    FilesStore f;
    for (bool lBinary : {false, true}) {
        KFCurve c, r;
        // Auto parameters that do not cancel out read as an auto break ('p'
        // becomes 0x900); a next-left weight before an 'a' key is dropped.
        curvetest::Fill(c, {{0, 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1.0f, 2.0f},
                            {1, 1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 20.0f},
                            {2, 2.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 10.0f, -10.0f},
                            {3, 3.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 10.0f, 0.0f},
                            {4, 3.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO}});
        // Key 4 is an auto key, so the next-left weight set on key 3 is the one expected to be
        // lost.
        SetWeights(c.KeyGetPtr(3), KFCURVE_WEIGHTED_NEXT_LEFT, 0.3f, 0.6f);
        f.RoundTrip(c, r, lBinary);
        ASSERT_EQ(5, r.KeyGetCount());
        // Two parameters meet at a key: its own first one and the second one of the key before. At
        // key 2 these are 10 and 20, which add up to 30, so the two sides differ and the key reads
        // as a break. At key 3 they are 10 and -10, which add up to 0, and the key stays auto.
        EXPECT_EQ((unsigned)KFCURVE_TANGEANT_AUTO_BREAK, r.KeyGet(2).GetTangeantMode());  // 10 + 20
        EXPECT_EQ((unsigned)KFCURVE_TANGEANT_AUTO, r.KeyGet(3).GetTangeantMode());        // 10 - 10
        EXPECT_EQ(0u, r.KeyGet(3).GetTangeantWeightMode());
    }
}

TEST(KFCurveStore, KeylessCurveWritesDefaultAndAskedColourOnly) {
    FilesStore f;
    for (bool lBinary : {false, true}) {
        for (bool lColor : {false, true}) {
            KFCurve c;
            c.SetValue(2.5f);
            std::string lPath = f.Write(lBinary, [&](KVyn& v) { c.VynStore(&v, false, lColor, false); });
            std::unique_ptr<KVyn> v = f.Open(lPath);
            // The fields are probed by name in the file itself, because a reader that fills in
            // defaults would hide whether they were written.
            EXPECT_FALSE(v->FieldReadBegin("KeyVer"));
            EXPECT_FALSE(v->FieldReadBegin("KeyCount"));
            EXPECT_FALSE(v->FieldReadBegin("Key"));
            EXPECT_EQ(lColor, v->FieldReadBegin("Color"));
            // The probes above moved the reading position, and a found "Color" field was left
            // open. The reader must go back to the start before the curve is retrieved.
            v->FieldReadResetPosition();
            KFCurve r;
            ASSERT_EQ(0, r.VynRetrieve(v.get(), false, lColor));
            EXPECT_EQ(0, r.KeyGetCount());
            EXPECT_EQ(2.5f, r.GetValue());
            // With no keys the extrapolation reads as its default: constant, repeated 0 times.
            EXPECT_EQ(1u, r.GetPostExtrapolation());
            EXPECT_EQ(0u, r.GetPostExtrapolationCount());
        }
    }
    // No "Default": nothing to read, nothing created.
    std::string lEmpty = f.Write(true, [](KVyn& v) { WriteInt(v, "KeyVer", 4004); });
    std::unique_ptr<KVyn> v = f.Open(lEmpty);
    KFCurve r;
    EXPECT_EQ(1, r.VynRetrieve(v.get()));
    // The creating form reports the missing curve with null instead of handing out an empty one.
    EXPECT_EQ(nullptr, KFCurveCreate(v.get()));
}

TEST(KFCurveStore, KeyFieldValues) {
    FilesStore f;
    KFCurve c;
    curvetest::Fill(c, {{0, 1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, 1.5f},
                        {1, 2.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.5f, 3.5f}});
    std::string lPath = f.Write(true, [&](KVyn& v) { c.VynStore(&v, false, false, false); });
    std::unique_ptr<KVyn> v = f.Open(lPath);
    ASSERT_TRUE(v->FieldReadBegin("Key"));
    ASSERT_EQ(14, v->FieldReadGetCount());
    // Seven values for each user key: time, value, interpolation letter, tangent letter, two
    // slopes and the weight letter. The types show the layout without depending on the values.
    char const lTypes[] = "LDCCDDCLDCCDDC";
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(lTypes[i], v->FieldReadGetType()) << i;
        // Serves to step to the next value whatever its type is; the result is not used.
        v->FieldReadCH();
    }
    v->FieldReadEnd();

    // Derivative form: a key with zero auto parameters before a user key
    // writes 'd' and the next key's left derivative; other auto keys their
    // derivatives as 's'.
    KFCurve d;
    curvetest::Fill(d, {{0, 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO},
                        {1, 1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 4.0f, 6.0f},
                        {2, 1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 1.0f, 0.0f}});
    lPath = f.Write(true, [&](KVyn& w) { d.VynStore(&w, false, false, true); });
    v = f.Open(lPath);
    ASSERT_TRUE(v->FieldReadBegin("Key"));
    v->FieldReadT();
    v->FieldReadD();
    EXPECT_EQ('U', v->FieldReadCH());
    EXPECT_EQ('d', v->FieldReadCH());
    // The 'd' form carries a single derivative, that of the next key's left side, so key 0 takes
    // six values instead of seven.
    EXPECT_FLOAT_EQ(d.KeyGetLeftDerivative(1), (float)v->FieldReadD());
    EXPECT_EQ('n', v->FieldReadCH());
    for (int i = 0; i < 7; ++i) v->FieldReadCH();  // key 1: T D U s D D n
    v->FieldReadT();
    v->FieldReadD();
    EXPECT_EQ('U', v->FieldReadCH());
    EXPECT_EQ('s', v->FieldReadCH());
    EXPECT_FLOAT_EQ(d.KeyGetRightDerivative(2), (float)v->FieldReadD());
    // Key 2 is the last one, so there is no next key to take a left derivative from, and 0 is
    // written.
    EXPECT_EQ(0.0, v->FieldReadD());
}

TEST(KFCurveStore, EveryWeightSurvivesSaveAndLoad) {
    FilesStore f;
    const int kCount = 9898;
    KFCurve c;
    c.KeyModifyBegin(kCount);
    for (int i = 0; i < kCount; ++i) {
        KFCurveKey* k = c.KeyGetPtr(i);
        // The right weights run from 1.5 / 9999 to 9898.5 / 9999 and the next-left ones run the
        // same way in reverse. Each lies midway between two multiples of 1/9999, where rounding is
        // most likely to tip to the wrong side.
        k->Set(KTime(1000 * (int64_t)i), 1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.0f, 0.0f,
               KFCURVE_WEIGHTED_ALL, (float)((i + 1.5) / 9999.0), (float)((kCount - i + 0.5) / 9999.0));
    }
    c.KeyModifyEnd(kCount);
    for (bool lBinary : {false, true}) {
        KFCurve r, r2;
        f.RoundTrip(c, r, lBinary);
        // The second trip shows a loss that builds up, such as a weight that drops by one step
        // with each save.
        f.RoundTrip(r, r2, lBinary);
        ASSERT_EQ(kCount, r2.KeyGetCount());
        int lChanged = 0;
        for (int i = 0; i < kCount; ++i) {
            // Changes are counted against what the key in c holds, not against the number passed
            // to Set, since storing a weight in a key may already round it. One total also avoids
            // thousands of failure messages.
            lChanged += c.KeyGet(i).GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT) !=
                        r2.KeyGet(i).GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT);
            lChanged += c.KeyGet(i).GetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT) !=
                        r2.KeyGet(i).GetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT);
        }
        EXPECT_EQ(0, lChanged);
    }
}

// Older key versions written field by field, as other software writes them.
TEST(KFCurveStore, OldKeyVersions) {
    FilesStore f;
    for (bool lBinary : {false, true}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        // Writes one curve in the current form and returns what is read back. It uses EXPECT
        // because ASSERT does not compile in a function that returns a value.
        auto Read = [&](std::function<void(KVyn&)> const& pWrite) {
            std::unique_ptr<KFCurve> lCurve(new KFCurve);
            std::unique_ptr<KVyn> v = f.Open(f.Write(lBinary, pWrite));
            EXPECT_EQ(0, lCurve->VynRetrieve(v.get()));
            return lCurve;
        };
        // 3800: 'B' handles become slopes; the last key ends as a user key.
        auto c = Read([](KVyn& v) {
            WriteCurve(v, 3800, 2, [](KVyn& w) {
                // The 'B' key stores a handle value, here 2, not a slope. The slope must be worked
                // out from the distance to the next key.
                w.FieldWriteT(Seconds(0)), w.FieldWriteD(1.0), w.FieldWriteCH('B'), w.FieldWriteCH('u');
                w.FieldWriteD(2.0);
                w.FieldWriteT(Seconds(2)), w.FieldWriteD(3.0), w.FieldWriteCH('H'), w.FieldWriteCH('u');
                w.FieldWriteD(5.0);
            });
        });
        ASSERT_EQ(2, c->KeyGetCount());
        EXPECT_FLOAT_EQ(1.5f, c->KeyGet(0).GetDataFloat(KFCURVEKEY_RIGHT_SLOPE));  // 3 * (2 - 1) / 2
        // The next key is 'H' and not 'B', so no slope is made from its 5 and this side stays 0.
        EXPECT_EQ(0.0f, c->KeyGet(0).GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
        EXPECT_EQ((unsigned)KFCURVE_TANGEANT_USER, c->KeyGet(1).GetTangeantMode());
        // 3800 with a 'B' key and a next key at the same time: that key is
        // dropped and no slope over a zero span is made.
        c = Read([](KVyn& v) {
            WriteCurve(v, 3800, 2, [](KVyn& w) {
                w.FieldWriteT(Seconds(1)), w.FieldWriteD(1.0), w.FieldWriteCH('B'), w.FieldWriteCH('u');
                w.FieldWriteD(2.0);
                w.FieldWriteT(Seconds(1)), w.FieldWriteD(3.0), w.FieldWriteCH('B'), w.FieldWriteCH('u');
                w.FieldWriteD(5.0);
            });
        });
        ASSERT_EQ(1, c->KeyGetCount());
        EXPECT_TRUE(std::isfinite(c->KeyGet(0).GetDataFloat(KFCURVEKEY_RIGHT_SLOPE)));
        EXPECT_TRUE(std::isfinite(c->KeyGet(0).GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE)));
        // 0.5 s lies before the one key left, so this goes through the extrapolation of the
        // repaired curve.
        EXPECT_TRUE(std::isfinite(c->Evaluate(Seconds(0.5))));
        // 4003: no constant mode letter; 'a' after a linear key gets -100.
        c = Read([](KVyn& v) {
            WriteCurve(v, 4003, 3, [](KVyn& w) {
                w.FieldWriteT(Seconds(0)), w.FieldWriteD(1.0), w.FieldWriteCH('C');
                w.FieldWriteT(Seconds(1)), w.FieldWriteD(2.0), w.FieldWriteCH('L');
                w.FieldWriteT(Seconds(2)), w.FieldWriteD(3.0), w.FieldWriteCH('U'), w.FieldWriteCH('a');
            });
        });
        ASSERT_EQ(3, c->KeyGetCount());
        // The second value of the field is already the next key's time. Had the reader expected a
        // mode letter after 'C', it would have lost its place there.
        EXPECT_EQ(0u, c->KeyGet(0).GetConstantMode());
        EXPECT_EQ(-100.0f, c->KeyGet(2).GetDataFloat(KFCURVEKEY_RIGHT_AUTO));
        // 4002: user keys carry a weight part; 4000: 'a' carries one value.
        c = Read([](KVyn& v) {
            WriteCurve(v, 4002, 2, [](KVyn& w) {
                w.FieldWriteT(Seconds(0)), w.FieldWriteD(1.0), w.FieldWriteCH('U'), w.FieldWriteCH('s');
                // The letter 'r' announces one weight, the right one, and 'n' below announces
                // none. A wrong number of values read here would shift the keys that follow.
                w.FieldWriteD(1.0), w.FieldWriteD(2.0), w.FieldWriteCH('r'), w.FieldWriteD(0.5);
                w.FieldWriteT(Seconds(1)), w.FieldWriteD(2.0), w.FieldWriteCH('U'), w.FieldWriteCH('s');
                w.FieldWriteD(0.0), w.FieldWriteD(0.0), w.FieldWriteCH('n');
            });
        });
        ASSERT_EQ(2, c->KeyGetCount());
        EXPECT_EQ((unsigned)KFCURVE_WEIGHTED_RIGHT, c->KeyGet(0).GetTangeantWeightMode());
        // The tolerance leaves room for the rounding of a weight stored in a key.
        EXPECT_NEAR(0.5, c->KeyGet(0).GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT), 1e-4);
        c = Read([](KVyn& v) {
            WriteCurve(v, 4000, 2, [](KVyn& w) {
                w.FieldWriteT(Seconds(0)), w.FieldWriteD(1.0), w.FieldWriteCH('U'), w.FieldWriteCH('a');
                w.FieldWriteD(7.0);
                w.FieldWriteT(Seconds(1)), w.FieldWriteD(2.0), w.FieldWriteCH('U'), w.FieldWriteCH('s');
                w.FieldWriteD(0.0), w.FieldWriteD(0.0);
            });
        });
        ASSERT_EQ(2, c->KeyGetCount());
        // The single value 7 belongs to the next-left side of key 0, not to its own right side.
        EXPECT_EQ(7.0f, c->KeyGet(0).GetDataFloat(KFCURVEKEY_NEXT_LEFT_AUTO));
    }
}

TEST(KFCurveStore, DamagedKeysAndHostileCounts) {
    FilesStore f;
    // Like the reader in OldKeyVersions, but it hands the return code back, so each case decides
    // what to expect.
    auto Read = [&](bool pBinary, std::function<void(KVyn&)> const& pWrite, int& pResult) {
        std::unique_ptr<KFCurve> lCurve(new KFCurve);
        std::unique_ptr<KVyn> v = f.Open(f.Write(pBinary, pWrite));
        pResult = lCurve->VynRetrieve(v.get());
        return lCurve;
    };
    auto Linear = [](KVyn& w, double s, double v) {
        w.FieldWriteT(Seconds(s)), w.FieldWriteD(v), w.FieldWriteCH('L');
    };
    int lResult = -1;
    // A string where the third key's value should be: that key goes.
    auto c = Read(true, [&](KVyn& v) {
        WriteCurve(v, 4004, 4, [&](KVyn& w) {
            Linear(w, 0, 0), Linear(w, 1, 1);
            // The string takes the place of the value, while the time before it and the letter
            // after it are well formed.
            w.FieldWriteT(Seconds(2)), w.FieldWriteC("two"), w.FieldWriteCH('L');
            Linear(w, 3, 3);
        });
    }, lResult);
    ASSERT_EQ(3, c->KeyGetCount());
    // The last key is the one at 3 s, so the reader found its place again after the damaged key.
    EXPECT_EQ(3.0f, c->KeyGet(2).GetValue());
    // Unknown letters, out-of-order times and the smallest time: dropped.
    for (bool lBinary : {false, true}) {
        c = Read(lBinary, [&](KVyn& v) {
            WriteCurve(v, 4004, 6, [&](KVyn& w) {
                Linear(w, 0, 0);
                w.FieldWriteT(Seconds(1)), w.FieldWriteD(1), w.FieldWriteCH('Q');
                // 0.5 s is later than the kept key at 0 s but earlier than the dropped 'Q' key at
                // 1 s, and this key is expected to go too.
                Linear(w, 0.5, 2);
                w.FieldWriteT(KTime(INT64_MIN)), w.FieldWriteD(3), w.FieldWriteCH('L');
                w.FieldWriteT(Seconds(2)), w.FieldWriteD(4), w.FieldWriteCH('U'), w.FieldWriteCH('z');
                Linear(w, 3, 5);
            });
        }, lResult);
        // Four of the six keys go, each for a reason of its own, and the good key at 3 s must
        // still be found after the unknown tangent letter.
        ASSERT_EQ(2, c->KeyGetCount()) << lBinary;  // 0 s and 3 s
        EXPECT_EQ(5.0f, c->KeyGet(1).GetValue());
        EXPECT_TRUE(c->CheckCurve());
    }
    // Negative and huge counts allocate nothing beyond the field.
    for (int lCount : {-5, INT32_MIN, 1 << 30, INT32_MAX}) {
        c = Read(true, [&](KVyn& v) { WriteCurve(v, 4004, lCount, [&](KVyn& w) { Linear(w, 0, 1), Linear(w, 1, 2); }); },
                 lResult);
        EXPECT_EQ(0, lResult);
        // The field holds two keys. A negative count reads none of them, and a huge one ends where
        // the field ends.
        EXPECT_EQ(lCount < 0 ? 0 : 2, c->KeyGetCount()) << lCount;
    }
    // Extrapolation types missing, '0' or unknown read as constant.
    for (char lType : {'\0', '0', 'X'}) {
        c = Read(false, [&](KVyn& v) {
            WriteCurve(v, 4004, 2, [&](KVyn& w) { Linear(w, 0, 1), Linear(w, 1, 2); });
            v.FieldWriteBegin("Post-Extrapolation");
            v.FieldWriteBlockBegin();
            // The null character stands for the case where no "Type" field is written at all.
            if (lType) {
                v.FieldWriteBegin("Type");
                v.FieldWriteCH(lType);
                v.FieldWriteEnd();
            }
            WriteInt(v, "Repetition", 2);
            v.FieldWriteBlockEnd();
            v.FieldWriteEnd();
        }, lResult);
        EXPECT_EQ(1u, c->GetPostExtrapolation()) << lType;
        // The repetition count is read on its own and survives a missing or unknown type.
        EXPECT_EQ(2u, c->GetPostExtrapolationCount());
    }
}

// Random curves, stored, damaged field by field and read back in both forms.
TEST(KFCurveStore, SeededFuzz) {
    FilesStore f;
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 lRandom(20261215);
    for (int lRound = 0; lRound < 60; ++lRound) {
        bool lBinary = lRound % 2 == 1;
        int n = (int)(lRandom() % 40);
        // Values are kept as a list of small writers, so the damage step can drop, insert or
        // retype one without knowing which key it belongs to.
        std::vector<std::function<void(KVyn&)>> lTokens;
        int64_t lTime = 0;
        char const kLetters[] = "CLUBHITAZOQ";
        char const kTangents[] = "adpqsbtxn";
        for (int i = 0; i < n; ++i) {
            // The steps are -500, 500 or 1500, so about a third of the keys go back in time.
            lTime += (int64_t)(lRandom() % 3) * 1000 - 500;
            int64_t t = lRandom() % 50 == 0 ? INT64_MIN : lTime;
            // The values are captured by copy, as the writers run long after these loop variables
            // are gone.
            lTokens.push_back([t](KVyn& w) { w.FieldWriteT(KTime(t)); });
            double v = (double)(lRandom() % 200) - 100.0;
            lTokens.push_back([v](KVyn& w) { w.FieldWriteD(v); });
            // Subtracting one leaves out the string's terminating null character.
            char l = kLetters[lRandom() % (sizeof kLetters - 1)];
            lTokens.push_back([l](KVyn& w) { w.FieldWriteCH(l); });
            // Up to five letters and numbers in random order follow, so the tail seldom matches
            // what the key letter calls for.
            int lExtra = (int)(lRandom() % 6);
            for (int e = 0; e < lExtra; ++e) {
                if (lRandom() % 2) {
                    char c = kTangents[lRandom() % (sizeof kTangents - 1)];
                    lTokens.push_back([c](KVyn& w) { w.FieldWriteCH(c); });
                } else {
                    double d = (double)(lRandom() % 2000) / 1000.0;
                    lTokens.push_back([d](KVyn& w) { w.FieldWriteD(d); });
                }
            }
        }
        // Damage: drop, duplicate or retype some values.
        for (size_t i = 0; i < lTokens.size(); ++i) {
            // About one value in ten is damaged. After an erase the next value moves into place i
            // and is passed over, and after an insert the old value comes up again; the size is
            // read afresh on each pass, so i stays in range.
            unsigned r = lRandom() % 30;
            if (r == 0) lTokens.erase(lTokens.begin() + (long)i);
            else if (r == 1) lTokens.insert(lTokens.begin() + (long)i, [](KVyn& w) { w.FieldWriteC("junk"); });
            else if (r == 2) lTokens[i] = [](KVyn& w) { w.FieldWriteI(7); };
        }
        int lVersions[] = {4004, 4003, 4002, 4000, 3999, 0};
        int lVersion = lVersions[lRandom() % 6];
        // The count is off by up to two either way, so it can be -2 for an empty curve, or it is
        // far larger than the field.
        int lCount = lRandom() % 10 == 0 ? INT32_MAX : n + (int)(lRandom() % 5) - 2;
        std::string lPath = f.Write(lBinary, [&](KVyn& v) {
            WriteCurve(v, lVersion, lCount, [&](KVyn& w) {
                for (auto const& lToken : lTokens) lToken(w);
            });
        });
        std::unique_ptr<KVyn> v = f.Open(lPath);
        KFCurve c;
        // The "Default" field is left undamaged, so the read succeeds whatever happened to the
        // keys.
        EXPECT_EQ(0, c.VynRetrieve(v.get()));
        EXPECT_TRUE(c.CheckCurve());
        // A negative count allows no keys, hence the lower bound of 0.
        EXPECT_LE(c.KeyGetCount(), std::max(lCount, 0));
        for (int i = 1; i < c.KeyGetCount(); ++i) ASSERT_LT(c.KeyGet(i - 1).GetTime(), c.KeyGet(i).GetTime());
        // The value has no expected result; evaluating a repaired curve just has to work.
        c.Evaluate(KTime(0));
        // What was read stores and reads back the same.
        KFCurve r;
        // Stored in the opposite form to the one it was read from, so both writers see repaired
        // curves.
        f.RoundTrip(c, r, !lBinary);
        ASSERT_EQ(c.KeyGetCount(), r.KeyGetCount());
        // Just the times are compared, since a key's kind may change on reading, for example from
        // auto to auto break.
        for (int i = 0; i < c.KeyGetCount(); ++i) EXPECT_EQ(c.KeyGet(i).GetTime().Get(), r.KeyGet(i).GetTime().Get());
    }
}
