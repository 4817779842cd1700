// NURBS surfaces and patches of both layouts: the surface fields inline in
// the model block, then what every geometry carries.
#include <cstdint>

#include "attributes/kvyngridcount.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvynreadervynvalues.h"

namespace vynsdk_400 {

namespace {

char const* const kUnknownType = "Type of nurb unknown (invalid data).";
char const* const kPointCount = "Control point definition error (wrong number of data).";
char const* const kWeight = "Weight of control point must be greater than 0 (invalid data).";
char const* const kMultiplicityU = "Multiplicity U definition error (wrong number of data).";
char const* const kMultiplicityV = "Multiplicity V definition error (wrong number of data).";
char const* const kKnotsU = "U knot vector definition error (wrong number of data).";
char const* const kKnotsV = "V knot vector definition error (wrong number of data).";
char const* const kDimensions = "Dimensions definition error (wrong number of data).";

double const kMinimumWeight = 0.00001;

// A grid this small may be made whatever the file holds for it; a larger
// one only when the file carries its points, so a pair of counts alone
// never allocates much.
int64_t const kUnbackedGridPoints = 65536;

// Whether a U x V grid may be made, pPer values a point and pValues values
// in the file's "Points".
bool GridFits(int pU, int pV, int pPer, int pValues) {
    int const lPoints = KVynGridPointCount(pU, pV);
    if (lPoints < 0) return false;
    return lPoints <= kUnbackedGridPoints || static_cast<int64_t>(lPoints) * pPer <= pValues;
}

// The value count of the first instance of a field; 0 when absent. The
// field's read position is left for the reader that takes it later.
int FirstInstanceCount(IVynObject& pObject, char const* pField) {
    if (!pObject.FieldReadBegin(pField, 0)) return 0;
    int const lCount = FieldValueCount(pObject);
    pObject.FieldReadEnd();
    return lCount;
}

// "Periodic" 0, "Closed" 1, "Open" 2, letter case ignored; -1 for any
// other word.
int NurbTypeOfWord(char const* pWord) {
    KString const lWord(pWord);
    if (lWord.CompareNoCase("Periodic") == 0) return KVynNurb::ePeriodic;
    if (lWord.CompareNoCase("Closed") == 0) return KVynNurb::eClosed;
    if (lWord.CompareNoCase("Open") == 0) return KVynNurb::eOpen;
    return -1;
}

// Two ints of a field; false, the outputs untouched, when it is absent.
bool ReadPair(IVynObject& pObject, char const* pField, int& pFirst, int& pSecond) {
    if (!pObject.FieldReadBegin(pField)) return false;
    pFirst = pObject.FieldReadI();
    pSecond = pObject.FieldReadI();
    pObject.FieldReadEnd();
    return true;
}

// The "SurfaceDisplay" and "Step" fields both surfaces share.
template <class Surface>
void ReadDisplay(IVynObject& pObject, Surface& pSurface) {
    if (pObject.FieldReadBegin("SurfaceDisplay")) {
        int const lMode = pObject.FieldReadI();
        int const lUStep = pObject.FieldReadI();
        int const lVStep = pObject.FieldReadI();
        pObject.FieldReadEnd();
        pSurface.SetSurfaceMode(static_cast<KVynGeometry::ESurfaceMode>(lMode));
        pSurface.SetStep(lUStep, lVStep);
    }
    int lUStep = 0, lVStep = 0;
    if (ReadPair(pObject, "Step", lUStep, lVStep)) pSurface.SetStep(lUStep, lVStep);
}

// Fills pCount values when the field holds exactly that many; false (the
// vector untouched) otherwise. An absent field is no error.
template <class T, class Read>
bool ReadExactly(IVynObject& pObject, char const* pField, T* pVector, int pCount, Read pRead) {
    if (!pObject.FieldReadBegin(pField)) return true;
    bool const lMatches = FieldValueCount(pObject) == pCount;
    if (lMatches && pVector) {
        for (int i = 0; i < pCount; ++i) pVector[i] = pRead();
    }
    pObject.FieldReadEnd();
    return lMatches;
}

}  // namespace

bool KVynReaderVyn::ReadKVynNurb(KVynNurb& pNurb) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    bool lValid = true;
    mNurbErrorID = -1;
    mNurbErrorString = "";
    auto lFail = [&](int pId, char const* pText) {
        lObject.GetError().SetLastError(pId, pText);
        mNurbErrorID = pId;
        mNurbErrorString = pText;
        lValid = false;
    };
    int const lPriorID = lObject.GetLastErrorID();
    KString const lPriorText(lObject.GetLastErrorString());

    lObject.FieldReadI("NurbVersion", 0);
    int lUOrder = 0, lVOrder = 0;
    if (ReadPair(lObject, "NurbOrder", lUOrder, lVOrder)) {
        // A negative order reads as a huge one, which SetOrder refuses.
        pNurb.SetOrder(static_cast<unsigned int>(lUOrder), static_cast<unsigned int>(lVOrder));
    }
    int lTypes[2] = {KVynNurb::ePeriodic, KVynNurb::ePeriodic};
    if (lObject.FieldReadBegin("Form")) {
        for (int& lType : lTypes) {
            lType = NurbTypeOfWord(lObject.FieldReadC());
            if (lType < 0) {
                lType = KVynNurb::ePeriodic;
                lFail(KVyn::eInvalidData, kUnknownType);
            }
        }
        lObject.FieldReadEnd();
    }
    ReadDisplay(lObject, pNurb);

    int lUCount = 0, lVCount = 0;
    if (ReadPair(lObject, "Dimensions", lUCount, lVCount)) {
        if (GridFits(lUCount, lVCount, 4, FirstInstanceCount(lObject, "Points"))) {
            pNurb.InitControlPoints(lUCount, static_cast<KVynNurb::ENurbType>(lTypes[0]), lVCount,
                                    static_cast<KVynNurb::ENurbType>(lTypes[1]));
        } else {
            lFail(KVyn::eCountError, kDimensions);
        }
    }

    if (lObject.FieldReadBegin("Points", 0)) {
        int const lPoints = pNurb.GetControlPointsCount();
        int64_t const lExpected = 4 * static_cast<int64_t>(pNurb.GetUCount()) * pNurb.GetVCount();
        KVynVector4* lOut = pNurb.GetControlPoints();
        if (FieldValueCount(lObject) != lExpected || static_cast<int64_t>(lPoints) * 4 != lExpected) {
            lFail(KVyn::eCountError, kPointCount);
        } else {
            for (int i = 0; i < lPoints; ++i) {
                double const lX = lObject.FieldReadD();
                double const lY = lObject.FieldReadD();
                double const lZ = lObject.FieldReadD();
                double const lW = lObject.FieldReadD();
                lOut[i] = KVynVector4(lX, lY, lZ, lW);
                // Stored as read; NaN is no weight either.
                if (!(lW > kMinimumWeight)) lFail(KVyn::eInvalidData, kWeight);
            }
        }
        lObject.FieldReadEnd();
    }

    auto lInt = [&]() { return lObject.FieldReadI(); };
    auto lDouble = [&]() { return lObject.FieldReadD(); };
    if (!ReadExactly(lObject, "MultiplicityU", pNurb.GetUMultiplicityVector(), pNurb.GetUCount(), lInt)) {
        lFail(KVyn::eCountError, kMultiplicityU);
    }
    if (!ReadExactly(lObject, "MultiplicityV", pNurb.GetVMultiplicityVector(), pNurb.GetVCount(), lInt)) {
        lFail(KVyn::eCountError, kMultiplicityV);
    }
    if (!ReadExactly(lObject, "KnotVectorU", pNurb.GetUKnotVector(), pNurb.GetUKnotCount(), lDouble)) {
        lFail(KVyn::eCountError, kKnotsU);
    }
    if (!ReadExactly(lObject, "KnotVectorV", pNurb.GetVKnotVector(), pNurb.GetVKnotCount(), lDouble)) {
        lFail(KVyn::eCountError, kKnotsV);
    }

    // The token layer's errors are sticky and stop its writes: the data
    // error of the surface is given back as the result (and kept here), and
    // the layer returns to the state it had before.
    if (!lValid) {
        // Counted too, so the import's caller hears of it.
        NoteRepair(KVynReadRepairs::kBadNurbData);
        if (lPriorID == -1) {
            lObject.GetError().ClearLastError();
        } else {
            lObject.GetError().SetLastError(lPriorID, lPriorText.ToChars());
        }
    }

    if (lObject.IsBeforeVersion6()) {
        GenerateParametricGeometryLayer(pNurb);
        ReadKVynGeometry(pNurb);
    } else {
        ReadLayerElements(pNurb);
        ReadKVynGeometryLinks(pNurb);
        ReadKVynGeometryShapes(pNurb);
    }
    return lValid;
}

int KVynReaderVyn::ReadKVynPatchType(KVynPatch&) {
    if (!mObject) return KVynPatch::eLinear;
    KString const lWord(mObject->FieldReadC());
    if (lWord.CompareNoCase("Bezier") == 0) return KVynPatch::eBezier;
    if (lWord.CompareNoCase("BezierQuadric") == 0) return KVynPatch::eBezierQuadric;
    if (lWord.CompareNoCase("Cardinal") == 0) return KVynPatch::eCardinal;
    if (lWord.CompareNoCase("BSpline") == 0) return KVynPatch::eBSpline;
    return KVynPatch::eLinear;
}

bool KVynReaderVyn::ReadKVynPatch(KVynPatch& pPatch) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    lObject.FieldReadI("PatchVersion", 100);
    int lUType = KVynPatch::eLinear, lVType = KVynPatch::eLinear;
    if (lObject.FieldReadBegin("PatchType")) {
        lUType = ReadKVynPatchType(pPatch);
        lVType = ReadKVynPatchType(pPatch);
        lObject.FieldReadEnd();
    }
    int lUCount = 0, lVCount = 0;
    if (ReadPair(lObject, "Dimensions", lUCount, lVCount) &&
        GridFits(lUCount, lVCount, 3, FirstInstanceCount(lObject, "Points"))) {
        pPatch.InitControlPoints(lUCount, static_cast<KVynPatch::EPatchType>(lUType), lVCount,
                                 static_cast<KVynPatch::EPatchType>(lVType));
    }
    ReadDisplay(lObject, pPatch);
    int lU = 0, lV = 0;
    if (ReadPair(lObject, "Closed", lU, lV)) pPatch.SetClosed(lU != 0, lV != 0);
    if (ReadPair(lObject, "UCapped", lU, lV)) pPatch.SetUCapped(lU != 0, lV != 0);
    if (ReadPair(lObject, "VCapped", lU, lV)) pPatch.SetVCapped(lU != 0, lV != 0);
    if (lObject.FieldReadBegin("Points", 0)) {
        // Values missing at the end read as 0.
        KVynVector4* lOut = pPatch.GetControlPoints();
        for (int i = 0; lOut && i < pPatch.GetControlPointsCount(); ++i) {
            double const lX = lObject.FieldReadD();
            double const lY = lObject.FieldReadD();
            lOut[i] = KVynVector4(lX, lY, lObject.FieldReadD(), 1.0);
        }
        lObject.FieldReadEnd();
    }

    if (lObject.IsBeforeVersion6()) {
        GenerateParametricGeometryLayer(pPatch);
        ReadKVynGeometry(pPatch);
    } else {
        ReadLayerElements(pPatch);
        ReadKVynGeometryLinks(pPatch);
        ReadKVynGeometryShapes(pPatch);
    }
    return true;
}

}  // namespace vynsdk_400
