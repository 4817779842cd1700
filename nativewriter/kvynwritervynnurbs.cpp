// NURBS and patch writers: the surface fields of both layouts, inline in
// the model block, with the geometry base before them (version 5) or after
// them (version 6).
//
// A surface without control points writes itself as a null: with no type
// the reader would make a mesh of the block.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "nativeio/ivynobject.h"
#include "nativewriter/kvynpivottransform.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

const int kNurbVersion = 100;
const int kPatchVersion = 100;
// The reader refuses a NURBS point whose weight is not above this.
const double kMinimumWeight = 0.00001;
// Points per run handed to the token layer.
const int kPointsPerRun = 1024;

char const* NurbTypeWord(int pType) {
    return pType == KVynNurb::ePeriodic ? "Periodic" : pType == KVynNurb::eClosed ? "Closed" : "Open";
}

char const* PatchTypeWord(int pType) {
    static char const* const kWords[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
    return pType >= 0 && pType < 5 ? kWords[pType] : nullptr;
}

void WritePair(IVynObject& pFile, char const* pName, int pFirst, int pSecond) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteI(pFirst);
    pFile.FieldWriteI(pSecond);
    pFile.FieldWriteEnd();
}

void WriteSurfaceDisplay(IVynObject& pFile, int pMode, int pUStep, int pVStep) {
    pFile.FieldWriteBegin("SurfaceDisplay");
    pFile.FieldWriteI(pMode);
    pFile.FieldWriteI(pUStep);
    pFile.FieldWriteI(pVStep);
    pFile.FieldWriteEnd();
}

// "Points": x, y, z of every control point through the pivot and, with
// pWeights, the point's own fourth value; written in runs, so no copy of
// the whole array is made.
void WritePoints(IVynObject& pFile, KVynGeometry const& pGeometry, bool pWeights) {
    KVynPivotTransform const lPivot(pGeometry);
    int const lCount = pGeometry.GetControlPointsCount();
    KVynVector4 const* lPoints = pGeometry.GetControlPoints();
    int const lPer = pWeights ? 4 : 3;
    std::vector<double> lRun(static_cast<size_t>(lCount < kPointsPerRun ? lCount : kPointsPerRun) * lPer);
    pFile.FieldWriteBegin("Points");
    for (int lFirst = 0; lPoints && lFirst < lCount; lFirst += kPointsPerRun) {
        int const lEnd = lCount - lFirst < kPointsPerRun ? lCount : lFirst + kPointsPerRun;
        double* lOut = lRun.data();
        for (int i = lFirst; i < lEnd; ++i) {
            lPivot.Point(lPoints[i], lOut);
            lOut += 3;
            if (pWeights) *lOut++ = lPoints[i][3];
        }
        pFile.FieldWriteDn(lRun.data(), static_cast<unsigned int>(lOut - lRun.data()));
    }
    pFile.FieldWriteEnd();
}

void WriteInts(IVynObject& pFile, char const* pName, int const* pValues, int pCount) {
    pFile.FieldWriteBegin(pName);
    if (pValues && pCount > 0) pFile.FieldWriteIn(pValues, static_cast<unsigned int>(pCount));
    pFile.FieldWriteEnd();
}

void WriteDoubles(IVynObject& pFile, char const* pName, double const* pValues, int pCount) {
    pFile.FieldWriteBegin(pName);
    if (pValues && pCount > 0) pFile.FieldWriteDn(pValues, static_cast<unsigned int>(pCount));
    pFile.FieldWriteEnd();
}

// The first point whose weight the reader would refuse (NaN included); -1
// when every weight is sound.
int FirstBadWeight(KVynNurb const& pNurb) {
    KVynVector4 const* lPoints = pNurb.GetControlPoints();
    for (int i = 0; lPoints && i < pNurb.GetControlPointsCount(); ++i)
        if (!(lPoints[i][3] > kMinimumWeight)) return i;
    return -1;
}

// The material count of layer 0, without touching the geometry's error
// holder when it has no layer.
int LayerZeroMaterialCount(KVynGeometry& pGeometry) {
    return pGeometry.GetLayerCount() > 0 ? pGeometry.GetMaterialCount(0) : 0;
}

KString NodeNameOf(KVynGeometry const& pGeometry, char const* pFallback) {
    KVynNode* lNode = pGeometry.GetNode();
    return KString(lNode ? lNode->GetName() : (pFallback ? pFallback : ""));
}

// The fault text when the points do not fill the U x V grid the surface
// names (the reader takes a grid's points or refuses the surface); empty
// when they do.
KString GridFault(char const* pKind, KString const& pName, int pPoints, int pU, int pV) {
    if (pU >= 0 && pV >= 0 && static_cast<int64_t>(pU) * pV == pPoints) return KString();
    char lText[96];
    snprintf(lText, sizeof(lText), "\": %d control points for a %d x %d grid", pPoints, pU, pV);
    KString lMessage(pKind);
    lMessage += " \"";
    lMessage += pName;
    lMessage += lText;
    return lMessage;
}

}  // namespace

bool KVynWriterVynCommon::WriteKVynNurb(KVynNurb& pNurb) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    if (pNurb.GetControlPointsCount() == 0) return WriteKVynNull(nullptr);

    KString const lName = NodeNameOf(pNurb, GetCurrentObjectName());
    KString const lGridFault =
        GridFault("NURBS surface", lName, pNurb.GetControlPointsCount(), pNurb.GetUCount(), pNurb.GetVCount());
    if (!lGridFault.IsEmpty()) {
        FailWrite(lGridFault.ToChars());
        return false;
    }
    int const lBad = FirstBadWeight(pNurb);
    if (lBad >= 0) {
        char lText[64];
        snprintf(lText, sizeof(lText), "%g", pNurb.GetControlPoints()[lBad][3]);
        KString lMessage("NURBS surface \"");
        lMessage += lName;
        lMessage += "\": control point ";
        lMessage += KString(std::to_string(lBad).c_str());
        lMessage += " has weight ";
        lMessage += lText;
        lMessage += "; a weight must be above 0.00001";
        FailWrite(lMessage.ToChars());
        return false;
    }

    // Flipped surfaces are written from a flipped copy; the scene's surface
    // stays as it is. Every count, knots included, comes from the copy.
    KVynNurb* lCopy = nullptr;
    if (pNurb.GetApplyFlipUV() || pNurb.GetApplyFlipLinks()) {
        if (KVynGeometryConverter* lConverter = mManager.CreateKVynGeometryConverter()) {
            lCopy = lConverter->FlipNurb(&pNurb, pNurb.GetApplyFlipUV(), pNurb.GetApplyFlipLinks());
            mManager.DestroyKVynGeometryConverter(lConverter);
        }
        if (lCopy && lCopy->GetControlPointsCount() != pNurb.GetControlPointsCount()) {
            mManager.DestroyKVynNodeAttribute(lCopy);
            lCopy = nullptr;
        }
        if (!lCopy) {
            mMessage += "NURBS surface \"";
            mMessage += lName;
            mMessage += "\" could not be flipped and is written unflipped\n";
        }
    }
    KVynNurb& lSurface = lCopy ? *lCopy : pNurb;
    struct SurfaceNode {
        KVynNode*& mSlot;
        KVynNode* mSaved;
        ~SurfaceNode() { mSlot = mSaved; }
    } const lSurfaceNode{mFlippedSurfaceNode, mFlippedSurfaceNode};
    if (lCopy) mFlippedSurfaceNode = pNurb.GetNode();

    WriteTextField(lFile, "Type", "Nurb");
    if (Is5()) WriteKVynGeometry(lSurface);
    WriteIntField(lFile, "NurbVersion", kNurbVersion);
    WriteSurfaceDisplay(lFile, lSurface.GetSurfaceMode(), lSurface.GetUStep(), lSurface.GetVStep());
    WritePair(lFile, "NurbOrder", static_cast<int>(lSurface.GetUOrder()), static_cast<int>(lSurface.GetVOrder()));
    WritePair(lFile, "Dimensions", lSurface.GetUCount(), lSurface.GetVCount());
    WritePair(lFile, "Step", lSurface.GetUStep(), lSurface.GetVStep());
    lFile.FieldWriteBegin("Form");
    lFile.FieldWriteC(NurbTypeWord(lSurface.GetNurbUType()));
    lFile.FieldWriteC(NurbTypeWord(lSurface.GetNurbVType()));
    lFile.FieldWriteEnd();
    // Each point with its own weight: a constant 1 would lose rational
    // surfaces.
    WritePoints(lFile, lSurface, true);
    WriteInts(lFile, "MultiplicityU", lSurface.GetUMultiplicityVector(), lSurface.GetUCount());
    WriteInts(lFile, "MultiplicityV", lSurface.GetVMultiplicityVector(), lSurface.GetVCount());
    WriteDoubles(lFile, "KnotVectorU", lSurface.GetUKnotVector(), lSurface.GetUKnotCount());
    WriteDoubles(lFile, "KnotVectorV", lSurface.GetVKnotVector(), lSurface.GetVKnotCount());
    if (Is5()) WriteIntField(lFile, "Materials", LayerZeroMaterialCount(lSurface));
    if (Is6()) WriteKVynGeometry(lSurface);

    if (lCopy) mManager.DestroyKVynNodeAttribute(lCopy);
    return true;
}

bool KVynWriterVynCommon::WriteKVynPatch(KVynPatch& pPatch) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    if (pPatch.GetControlPointsCount() == 0) return WriteKVynNull(nullptr);
    KString const lGridFault = GridFault("Patch", NodeNameOf(pPatch, GetCurrentObjectName()),
                                         pPatch.GetControlPointsCount(), pPatch.GetUCount(), pPatch.GetVCount());
    if (!lGridFault.IsEmpty()) {
        FailWrite(lGridFault.ToChars());
        return false;
    }

    WriteTextField(lFile, "Type", "Patch");
    if (Is5()) WriteKVynGeometry(pPatch);
    WriteIntField(lFile, "PatchVersion", kPatchVersion);
    WriteSurfaceDisplay(lFile, pPatch.GetSurfaceMode(), pPatch.GetUStep(), pPatch.GetVStep());
    lFile.FieldWriteBegin("PatchType");
    WriteKVynPatchType(pPatch, pPatch.GetPatchUType());
    WriteKVynPatchType(pPatch, pPatch.GetPatchVType());
    lFile.FieldWriteEnd();
    WritePair(lFile, "Dimensions", pPatch.GetUCount(), pPatch.GetVCount());
    WritePair(lFile, "Step", pPatch.GetUStep(), pPatch.GetVStep());
    WritePair(lFile, "Closed", pPatch.GetUClosed() ? 1 : 0, pPatch.GetVClosed() ? 1 : 0);
    WritePair(lFile, "UCapped", pPatch.GetUCappedAtStart() ? 1 : 0, pPatch.GetUCappedAtEnd() ? 1 : 0);
    WritePair(lFile, "VCapped", pPatch.GetVCappedAtStart() ? 1 : 0, pPatch.GetVCappedAtEnd() ? 1 : 0);
    WritePoints(lFile, pPatch, false);
    if (Is5()) WriteIntField(lFile, "Materials", LayerZeroMaterialCount(pPatch));
    if (Is6()) WriteKVynGeometry(pPatch);
    return true;
}

bool KVynWriterVynCommon::WriteKVynPatchType(KVynPatch&, int pType) {
    if (!mObject) return false;
    // A type without a word still takes its place, so the other direction's
    // word is not read for this one.
    char const* lWord = PatchTypeWord(pType);
    mObject->FieldWriteC(lWord ? lWord : "");
    return true;
}

}  // namespace vynsdk_400
