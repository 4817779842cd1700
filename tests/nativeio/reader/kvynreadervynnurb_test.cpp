// NURBS surfaces and patches read from hand-made model blocks: the type
// words, the data checks with their token errors, and hostile grids.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "tests/support/nativereader.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// Both words go into one field as two values, U first and V second. The Form and PatchType tests
// rely on that order when they compare the two directions.
void WriteWordsReadervynnurb(KVyn& pFile, char const* pName, char const* pFirst, char const* pSecond) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteC(pFirst);
    pFile.FieldWriteC(pSecond);
    pFile.FieldWriteEnd();
}

// Takes a vector, so that computed lists such as those from Points, or a list of deliberately
// wrong length, can be written as one field.
void WriteDoubleListReadervynnurb(KVyn& pFile, char const* pName, std::vector<double> const& pValues) {
    pFile.FieldWriteBegin(pName);
    for (double lValue : pValues) pFile.FieldWriteD(lValue);
    pFile.FieldWriteEnd();
}

// pCount points (i, 0, 0, pWeight).
std::vector<double> Points(int pCount, double pWeight = 1.0) {
    std::vector<double> lValues;
    // The list is flat, four doubles per point with the weight last. Point i therefore starts at
    // index 4 * i, and Points(6) yields 24 values.
    for (int i = 0; i < pCount; ++i) lValues.insert(lValues.end(), {double(i), 0.0, 0.0, pWeight});
    return lValues;
}

// An open 3 x 2 surface of order 2 x 2: knot counts 5 and 4.
void WriteSurface(KVyn& pFile) {
    WriteInts(pFile, "NurbVersion", {100});
    WriteInts(pFile, "NurbOrder", {2, 2});
    WriteWordsReadervynnurb(pFile, "Form", "Open", "Open");
    // The grid fixes the length of every other list: 3 * 2 = 6 control points or 24 Points values,
    // 3 and 2 multiplicities, and count plus order knots, 3 + 2 = 5 for U and 2 + 2 = 4 for V.
    // Tests that add lists to this base must match these lengths or expect a count error.
    WriteInts(pFile, "Dimensions", {3, 2});
}

// Each helper call opens a new body, creates a fresh object through mManager and lets mReader fill
// it. mNurb and mResult belong to the latest ReadNurb call only, so a test has to check them
// before it reads again. Nothing here deletes the created objects.
struct SurfaceReading : vyntest::NativeReaderTest {
    KVynNurb* mNurb = nullptr;
    bool mResult = false;
    // Writes the given body, appends a trailing field, reads the surface and returns the reader's
    // own result. A failed creation also returns false, but then the expectation on the pointer
    // has already failed the test, so it can't pass for a refused surface.
    bool ReadNurb(NativeBody const& pBody, bool pVersion5 = false, bool pBinary = true) {
        IVynObject& lObject = OpenWith(
            [&](KVyn& f) {
                pBody(f);
                WriteString(f, "After", "still here");
            },
            pVersion5, pBinary);
        mNurb = mManager.CreateKVynNurb();
        EXPECT_NE(nullptr, mNurb);
        if (!mNurb) return false;
        mResult = mReader.ReadKVynNurb(*mNurb);
        // The trailing field sits beside the surface's own fields. Finding it after the read shows
        // that the reader left the object at a level where lookups still work, even when the
        // surface data was refused.
        EXPECT_STREQ("still here", lObject.FieldReadC("After", ""));
        // The data error is the result's; the token layer is left clear.
        EXPECT_EQ(-1, lObject.GetLastErrorID()) << lObject.GetLastErrorString();
        return mResult;
    }
    // Expects success for every body, the ones with impossible dimensions included, because a
    // patch read reports no data error through its result. The pointer can be null after a failed
    // creation, so callers assert on it before use.
    KVynPatch* ReadPatch(NativeBody const& pBody, bool pBinary = true) {
        OpenWith(pBody, false, pBinary);
        KVynPatch* lPatch = mManager.CreateKVynPatch();
        EXPECT_NE(nullptr, lPatch);
        if (lPatch) {
            EXPECT_TRUE(mReader.ReadKVynPatch(*lPatch));
        }
        return lPatch;
    }
};

TEST_F(SurfaceReading, FormWords) {
    // Words match whatever their case. An unknown word makes the read fail and leaves its
    // direction periodic, while the other direction is still taken: "Open" with "Spline" gives
    // open in U and periodic in V.
    struct Case {
        char const* mU;
        char const* mV;
        KVynNurb::ENurbType mUType;
        KVynNurb::ENurbType mVType;
        bool mValid;
    } const kCases[] = {
        {"open", "PERIODIC", KVynNurb::eOpen, KVynNurb::ePeriodic, true},
        {"Closed", "Open", KVynNurb::eClosed, KVynNurb::eOpen, true},
        {"Open", "Spline", KVynNurb::eOpen, KVynNurb::ePeriodic, false},
        {"", "Closed", KVynNurb::ePeriodic, KVynNurb::eClosed, false},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mU) + "/" + lCase.mV);
        EXPECT_EQ(lCase.mValid, ReadNurb([&](KVyn& f) {
            WriteWordsReadervynnurb(f, "Form", lCase.mU, lCase.mV);
            WriteInts(f, "Dimensions", {2, 2});
        }));
        EXPECT_EQ(lCase.mUType, mNurb->GetNurbUType());
        EXPECT_EQ(lCase.mVType, mNurb->GetNurbVType());
        if (!lCase.mValid) {
            EXPECT_EQ(KVyn::eInvalidData, mReader.GetLastNurbErrorID());
            EXPECT_STREQ("Type of nurb unknown (invalid data).", mReader.GetLastNurbErrorString());
        }
    }
    // Dimensions alone make a valid surface: order, points, multiplicities and knots may all be
    // absent. Only lists that are present get their length checked.
    EXPECT_TRUE(ReadNurb([](KVyn& f) { WriteInts(f, "Dimensions", {2, 2}); }));
    EXPECT_EQ(KVynNurb::ePeriodic, mNurb->GetNurbUType()) << "no Form: periodic both ways";
    // The last row of the table ended in an error, so -1 here also shows that an old data error
    // does not survive into the next read.
    EXPECT_EQ(-1, mReader.GetLastNurbErrorID());
}

TEST_F(SurfaceReading, AValidSurface) {
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        EXPECT_TRUE(ReadNurb(
            [](KVyn& f) {
                WriteSurface(f);
                // Three values in the order mode, U step, V step: 2 comes back as eLow, then 7 and
                // 8.
                WriteInts(f, "SurfaceDisplay", {2, 7, 8});
                WriteDoubleListReadervynnurb(f, "Points", Points(6, 0.5));
                WriteInts(f, "MultiplicityU", {1, 2, 1});
                WriteInts(f, "MultiplicityV", {3, 1});
                WriteDoubles(f, "KnotVectorU", {0, 0, 0.5, 1, 1});
                WriteDoubles(f, "KnotVectorV", {0, 0, 1, 1});
            },
            false, lBinary));
        EXPECT_EQ(2u, mNurb->GetUOrder());
        EXPECT_EQ(3, mNurb->GetUCount());
        EXPECT_EQ(2, mNurb->GetVCount());
        EXPECT_EQ(KVynGeometry::eLow, mNurb->GetSurfaceMode());
        EXPECT_EQ(7, mNurb->GetUStep());
        EXPECT_EQ(8, mNurb->GetVStep());
        ASSERT_EQ(6, mNurb->GetControlPointsCount());
        // The expected vector has 0 as its fourth component while the next line wants 0.5 there.
        // Both hold only because the comparison leaves the fourth component out, so a weight
        // always needs a check of its own.
        EXPECT_EQ(KVynVector4(5, 0, 0, 0), mNurb->GetControlPoints()[5]);
        EXPECT_DOUBLE_EQ(0.5, mNurb->GetControlPoints()[5][3]);
        EXPECT_EQ(2, mNurb->GetUMultiplicityVector()[1]);
        EXPECT_EQ(3, mNurb->GetVMultiplicityVector()[0]);
        EXPECT_DOUBLE_EQ(0.5, mNurb->GetUKnotVector()[2]);
        EXPECT_DOUBLE_EQ(1.0, mNurb->GetVKnotVector()[3]);
        EXPECT_EQ(0, mReader.GetReadRepairs().GetCount(KVynReadRepairs::kBadNurbData));
    }
}

TEST_F(SurfaceReading, CheckTable) {
    // Each row adds one bad field to the sound base surface, so the reported error can come from
    // that field alone. Lists that are too short (2 knots for 5) and too long (5 knots for 4) are
    // both refused.
    struct Case {
        char const* mName;
        NativeBody mFields;
        int mErrorID;
        char const* mText;
    };
    std::vector<Case> const kCases = {
        {"23 point values", [](KVyn& f) { WriteDoubleListReadervynnurb(f, "Points", std::vector<double>(23, 2.0)); },
         KVyn::eCountError, "Control point definition error (wrong number of data)."},
        {"weight 0", [](KVyn& f) { WriteDoubleListReadervynnurb(f, "Points", Points(6, 0.0)); }, KVyn::eInvalidData,
         "Weight of control point must be greater than 0 (invalid data)."},
        {"multiplicity U", [](KVyn& f) { WriteInts(f, "MultiplicityU", {1, 1}); }, KVyn::eCountError,
         "Multiplicity U definition error (wrong number of data)."},
        {"multiplicity V", [](KVyn& f) { WriteInts(f, "MultiplicityV", {1, 1, 1}); }, KVyn::eCountError,
         "Multiplicity V definition error (wrong number of data)."},
        {"knots U", [](KVyn& f) { WriteDoubles(f, "KnotVectorU", {0, 1}); }, KVyn::eCountError,
         "U knot vector definition error (wrong number of data)."},
        {"knots V", [](KVyn& f) { WriteDoubles(f, "KnotVectorV", {0, 0, 1, 1, 1}); }, KVyn::eCountError,
         "V knot vector definition error (wrong number of data)."},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        // The count runs on from one read to the next within this test, so each case compares with
        // the value taken just before it: after three bad surfaces it is 3, and the fourth must
        // make it 4.
        int64_t const lCounted = mReader.GetReadRepairs().GetCount(KVynReadRepairs::kBadNurbData);
        EXPECT_FALSE(ReadNurb([&](KVyn& f) {
            WriteSurface(f);
            lCase.mFields(f);
        }));
        // One import warning per surface, however many of its checks failed.
        EXPECT_EQ(lCounted + 1, mReader.GetReadRepairs().GetCount(KVynReadRepairs::kBadNurbData));
        EXPECT_EQ(lCase.mErrorID, mReader.GetLastNurbErrorID());
        EXPECT_STREQ(lCase.mText, mReader.GetLastNurbErrorString());
        ASSERT_EQ(6, mNurb->GetControlPointsCount());
        // What failed its check stays as the grid was made.
        EXPECT_EQ(1, mNurb->GetUMultiplicityVector()[1]);
        EXPECT_EQ(1, mNurb->GetVMultiplicityVector()[1]);
        // The bad U list holds 1 at this index, so 0 proves that none of it was copied before the
        // length was refused.
        EXPECT_DOUBLE_EQ(0.0, mNurb->GetUKnotVector()[1]);
        // All 23 values written are 2.0, so a partial copy would show up here. The weight case is
        // left out because its points are stored despite the error.
        if (lCase.mErrorID == KVyn::eCountError && std::string(lCase.mName) == "23 point values") {
            for (int i = 0; i < 6; ++i) EXPECT_EQ(KVynVector4(0, 0, 0, 0), mNurb->GetControlPoints()[i]) << i;
        }
    }
}

TEST_F(SurfaceReading, WeightErrorKeepsReadingPoints) {
    std::vector<double> lPoints = Points(6);
    lPoints[3] = 0.0;      // point 0
    // Index 4 * 2 + 3 = 11 is the weight of point 2. Using one zero and one negative weight covers
    // both sides of the "greater than 0" rule.
    lPoints[4 * 2 + 3] = -1.0;  // point 2
    EXPECT_FALSE(ReadNurb([&](KVyn& f) {
        WriteSurface(f);
        WriteDoubleListReadervynnurb(f, "Points", lPoints);
    }));
    EXPECT_EQ(KVyn::eInvalidData, mReader.GetLastNurbErrorID());
    EXPECT_DOUBLE_EQ(0.0, mNurb->GetControlPoints()[0][3]) << "stored as read";
    EXPECT_DOUBLE_EQ(-1.0, mNurb->GetControlPoints()[2][3]);
    // Point 5 comes after both bad weights, so its values show that the loop ran to the end of the
    // list instead of stopping at the first error.
    EXPECT_EQ(KVynVector4(5, 0, 0, 0), mNurb->GetControlPoints()[5]);
    EXPECT_DOUBLE_EQ(1.0, mNurb->GetControlPoints()[5][3]);
}

TEST_F(SurfaceReading, HostileDimensions) {
    // The products are chosen to mislead a plain 32-bit multiplication: 2^20 * 2^20 = 2^40 leaves
    // 0 in the low 32 bits, and so does INT_MIN squared. The last grid is a legal number,
    // 10,000,000 points, but would need 40,000,000 values where the file has 8.
    struct Case {
        char const* mName;
        int mU;
        int mV;
        int mPoints;  // points written
    } const kCases[] = {
        {"negative", -1, 3, 0},
        {"product past 32 bits", 1 << 20, 1 << 20, 0},
        {"INT_MIN", INT_MIN, INT_MIN, 0},
        {"large grid without its points", 100000, 100, 2},
    };
    for (bool lBinary : {true, false}) {
        for (Case const& lCase : kCases) {
            SCOPED_TRACE(std::string(lCase.mName) + (lBinary ? " binary" : " text"));
            EXPECT_FALSE(ReadNurb(
                [&](KVyn& f) {
                    WriteInts(f, "NurbOrder", {4, 4});
                    WriteInts(f, "Dimensions", {lCase.mU, lCase.mV});
                    if (lCase.mPoints) WriteDoubleListReadervynnurb(f, "Points", Points(lCase.mPoints));
                    // This list follows a grid that was refused, so the reader meets a
                    // multiplicity with no vector to receive it and must get past it unharmed.
                    WriteInts(f, "MultiplicityU", {1});
                },
                false, lBinary));
            // A refused grid leaves the surface empty. It is not cut down to a size that would
            // fit.
            EXPECT_EQ(0, mNurb->GetControlPointsCount());
            EXPECT_EQ(0, mNurb->GetUCount());
        }
    }
    // A negative order is refused by the surface; the rest still reads.
    ReadNurb([](KVyn& f) {
        WriteInts(f, "NurbOrder", {-1, 2});
        WriteInts(f, "Dimensions", {2, 2});
        WriteDoubleListReadervynnurb(f, "Points", Points(4));
    });
    // The result of this read is left unchecked on purpose of scope: what counts is that the 2 x 2
    // grid and its 4 points arrive despite the order.
    EXPECT_EQ(4, mNurb->GetControlPointsCount());
}

TEST_F(SurfaceReading, LayoutsReadTheirGeometryParts) {
    // Version 5: a legacy texture layer; version 6: a layer element.
    EXPECT_TRUE(ReadNurb(
        [](KVyn& f) {
            WriteSurface(f);
            WriteField(f, "GeometryLayer", nullptr, [](KVyn& g) {
                WriteField(g, "LayerTextureInfo", nullptr, [](KVyn& h) { WriteInts(h, "TextureMode", {2}); });
            });
        },
        true));
    ASSERT_EQ(1, mNurb->GetLayerCount());
    ASSERT_NE(nullptr, mNurb->GetLayer(0)->GetTextures());
    EXPECT_EQ(KVynLayerElement::kAllSame, mNurb->GetLayer(0)->GetTextures()->mappingMode);

    EXPECT_FALSE(ReadNurb([](KVyn& f) {
        WriteSurface(f);
        // One knot where 5 are due makes the read return false. The layer fields come after it,
        // which is what lets the test show that they are still read.
        WriteDoubles(f, "KnotVectorU", {1});
        WriteField(
            f, "LayerElementUV", [](KVyn& g) { g.FieldWriteI(0); },
            [](KVyn& g) {
                WriteString(g, "MappingInformationType", "ByVertice");
                WriteDoubles(g, "UV", {0, 0, 1, 1});
            });
        // The layer holds no UV data itself. It names the element by type and index, and index 0
        // here must match the 0 written with LayerElementUV above.
        WriteField(
            f, "Layer", [](KVyn& g) { g.FieldWriteI(0); },
            [](KVyn& g) {
                WriteField(g, "LayerElement", nullptr, [](KVyn& h) {
                    WriteString(h, "Type", "LayerElementUV");
                    WriteInts(h, "TypedIndex", {0});
                });
            });
    }));
    ASSERT_EQ(1, mNurb->GetLayerCount()) << "a data error does not stop the layers";
    ASSERT_NE(nullptr, mNurb->GetLayer(0)->GetUVs());
    // Four doubles make two UV pairs.
    EXPECT_EQ(2, mNurb->GetLayer(0)->GetUVs()->directArray.GetCount());
}

TEST_F(SurfaceReading, EarlierTokenErrorsAreKept) {
    IVynObject& lObject = OpenWith([](KVyn& f) { WriteWordsReadervynnurb(f, "Form", "Bogus", "Open"); }, false);
    // The error is planted after opening and before reading. This test calls the reader directly
    // because ReadNurb expects the object's last error to be clear, which can't hold here.
    lObject.GetError().SetLastError(KVyn::eReadError, "earlier");
    KVynNurb* lNurb = mManager.CreateKVynNurb();
    EXPECT_FALSE(mReader.ReadKVynNurb(*lNurb));
    EXPECT_EQ(KVyn::eReadError, lObject.GetLastErrorID());
    EXPECT_STREQ("earlier", lObject.GetLastErrorString());
}

TEST_F(SurfaceReading, PatchTypeWords) {
    struct Case {
        char const* mU;
        char const* mV;
        KVynPatch::EPatchType mUType;
        KVynPatch::EPatchType mVType;
    } const kCases[] = {
        {"Linear", "bspline", KVynPatch::eLinear, KVynPatch::eBSpline},
        {"BEZIER", "BezierQuadric", KVynPatch::eBezier, KVynPatch::eBezierQuadric},
        {"cardinal", "", KVynPatch::eCardinal, KVynPatch::eLinear},
        {nullptr, nullptr, KVynPatch::eLinear, KVynPatch::eLinear},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mU ? lCase.mU : "absent");
        KVynPatch* lPatch = ReadPatch([&](KVyn& f) {
            // A null first word stands for a body without PatchType, which must give linear both
            // ways. A row with a first word must also supply a second, since both are passed on to
            // be written.
            if (lCase.mU) WriteWordsReadervynnurb(f, "PatchType", lCase.mU, lCase.mV);
            WriteInts(f, "Dimensions", {2, 2});
        });
        ASSERT_NE(nullptr, lPatch);
        EXPECT_EQ(lCase.mUType, lPatch->GetPatchUType());
        EXPECT_EQ(lCase.mVType, lPatch->GetPatchVType());
    }
}

TEST_F(SurfaceReading, PatchFields) {
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        KVynPatch* lPatch = ReadPatch(
            [](KVyn& f) {
                WriteInts(f, "PatchVersion", {100});
                WriteWordsReadervynnurb(f, "PatchType", "Bezier", "Cardinal");
                WriteInts(f, "Dimensions", {2, 2});
                WriteInts(f, "SurfaceDisplay", {1, 3, 4});
                WriteInts(f, "Closed", {1, 0});
                // The pair means start and end, and any nonzero number counts as true: 5 caps the
                // end just as 1 would.
                WriteInts(f, "UCapped", {0, 5});
                WriteInts(f, "VCapped", {1, 1});
                // Three points and a half: the rest reads as 0.
                WriteDoubles(f, "Points", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
            },
            lBinary);
        ASSERT_NE(nullptr, lPatch);
        EXPECT_EQ(KVynGeometry::eLowNoNormals, lPatch->GetSurfaceMode());
        EXPECT_EQ(3, lPatch->GetUStep());
        EXPECT_TRUE(lPatch->GetUClosed());
        EXPECT_FALSE(lPatch->GetVClosed());
        EXPECT_FALSE(lPatch->GetUCappedAtStart());
        EXPECT_TRUE(lPatch->GetUCappedAtEnd());
        EXPECT_TRUE(lPatch->GetVCappedAtStart());
        ASSERT_EQ(4, lPatch->GetControlPointsCount());
        // Patch points take three values each, with no weight in the file, so point 1 is values 4
        // to 6. Point 3 gets 10 and 11, and its missing third value becomes 0.
        EXPECT_EQ(KVynVector4(4, 5, 6, 0), lPatch->GetControlPoints()[1]);
        EXPECT_DOUBLE_EQ(1.0, lPatch->GetControlPoints()[1][3]);
        EXPECT_EQ(KVynVector4(10, 11, 0, 0), lPatch->GetControlPoints()[3]);
        // The weight is 1 even for the point whose coordinates ran out, so the zero filling does
        // not reach the fourth component.
        EXPECT_DOUBLE_EQ(1.0, lPatch->GetControlPoints()[3][3]);
    }
}

TEST_F(SurfaceReading, PatchHostileDimensions) {
    KVynPatch* lPatch = ReadPatch([](KVyn& f) {
        // 16384 * 1024 is 16,777,216 points, for which the file offers three values. The patch
        // must stay empty, yet ReadPatch still expects the read itself to succeed, unlike the
        // surface tests above.
        WriteInts(f, "Dimensions", {1 << 14, 1 << 10});
        WriteDoubles(f, "Points", {1, 2, 3});
    });
    ASSERT_NE(nullptr, lPatch);
    EXPECT_EQ(0, lPatch->GetControlPointsCount());
    lPatch = ReadPatch([](KVyn& f) { WriteInts(f, "Dimensions", {-4, 2}); });
    ASSERT_NE(nullptr, lPatch);
    EXPECT_EQ(0, lPatch->GetControlPointsCount());
}

}  // namespace
