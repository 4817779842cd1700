// KVynReaderObj's free-form statements: curve type, degrees and steps are
// kept between statements; curves are skipped; a surface is read with its
// body and, when it is a well-formed rational B-spline, becomes a NURBS on a
// node under the scene's root.
#include <limits>

#include "attributes/kvyngridcount.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/obj/kobjtext.h"
#include "formats/geometry/obj/kvynreaderobj.h"
#include "kernel/strings/kname.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// Up to two 32-bit integers into the pair; a missing or out-of-range one
// leaves its value (and those after it) unchanged.
void ReadIntegerPair(char const* pRest, char const* pRestEnd, int32_t& pFirst, int32_t& pSecond) {
    // The cursor moves on from the first number to the second. "deg 3" sets the first value and
    // keeps the second, while an unreadable first word keeps both. The range test is made on the
    // 64-bit value, before it is narrowed.
    char const* lCursor = pRest;
    int32_t* const lTargets[2] = {&pFirst, &pSecond};
    for (int32_t* lTarget : lTargets) {
        int64_t lValue;
        if (!KObjText_ReadInteger(lCursor, pRestEnd, lValue) || lValue < std::numeric_limits<int32_t>::min() ||
            lValue > std::numeric_limits<int32_t>::max())
            return;
        *lTarget = static_cast<int32_t>(lValue);
    }
}

}  // namespace

// cstype, deg and step just update members that a later surf picks up. Whatever is not one of the
// keywords tested here is treated as a surf, so the caller must pass free-form keywords only. A
// surface that cannot be converted still returns true and reading goes on; the failing case is a
// surf with no curve type set before it.
bool KVynReaderObj::HandleFreeForm(KVynScene& pScene, char const* pKeyword, char const* pKeywordEnd,
                                   char const* pRest, char const* pRestEnd) {
    if (KObjText_Equals(pKeyword, pKeywordEnd, "cstype")) {
        char const* lCursor = pRest;
        char const *lWord, *lWordEnd;
        if (!KObjText_NextWord(lCursor, pRestEnd, lWord, lWordEnd)) return true;
        if (KObjText_Equals(lWord, lWordEnd, "rat")) {
            // Rational once, rational for the rest of the file.
            mRational = true;
            if (!KObjText_NextWord(lCursor, pRestEnd, lWord, lWordEnd)) return true;
        }
        // The position in this table plus one is cast to the enum, so "bspline" becomes value 3
        // and the order must match ECurveType. A word not in the table leaves the earlier curve
        // type in force.
        static char const* const kTypes[] = {"bmatrix", "bezier", "bspline", "cardinal", "taylor"};
        for (int i = 0; i < 5; ++i) {
            if (KObjText_Equals(lWord, lWordEnd, kTypes[i])) mCurveType = static_cast<KObjSurf::ECurveType>(i + 1);
        }
        return true;
    }
    if (KObjText_Equals(pKeyword, pKeywordEnd, "deg")) {
        ReadIntegerPair(pRest, pRestEnd, mDegreeU, mDegreeV);
        return true;
    }
    if (KObjText_Equals(pKeyword, pKeywordEnd, "step")) {
        ReadIntegerPair(pRest, pRestEnd, mStepU, mStepV);
        return true;
    }
    // The body up to "end" is consumed as well; otherwise its lines would be read as statements of
    // their own.
    if (KObjText_Equals(pKeyword, pKeywordEnd, "curv") || KObjText_Equals(pKeyword, pKeywordEnd, "curv2")) {
        NoteUnsupported(pKeyword, pKeywordEnd);
        SkipToEnd();
        return true;
    }
    // "surf"
    if (mCurveType == KObjSurf::eNone) return FailStatement(pKeyword, pKeywordEnd);
    KMaterialSlot const lSlot = mMaterialSlots[static_cast<size_t>(mCurrentSlot)];
    KObjSurf lSurface(mCurveType, mRational, mDegreeU, mDegreeV, lSlot.first, lSlot.second);
    // The result is not looked at, because the body must be read up to "end" either way. A surf
    // line with three words or fewer leaves no control vertices, and the grid check in
    // CreateVynGeometryFromObjSurf then turns the surface down.
    ParseObjSurf(lSurface, pRest, pRestEnd);
    char const *lKeyword, *lKeywordEnd, *lRest, *lRestEnd;
    // Body statements other than "parm" are passed over. The loop also ends when ReadLine has no
    // more lines, so a missing "end" consumes the rest of the input.
    while (ReadLine(lKeyword, lKeywordEnd, lRest, lRestEnd)) {
        if (KObjText_Equals(lKeyword, lKeywordEnd, "end")) break;
        if (KObjText_Equals(lKeyword, lKeywordEnd, "parm")) lSurface.ReadParm(lRest, lRestEnd);
    }
    KVynNodeAttribute* lNurb = CreateVynGeometryFromObjSurf(lSurface);
    if (!lNurb) return true;
    KName lName(mGroupName.c_str());
    mRenaming.Rename(lName);
    KVynNode* lNode = mManager.CreateKVynNode(lName.GetCurrentName());
    KVynNode* lRoot = pScene.GetRootNode();
    // At this point the node and the NURBS are not yet joined, so both have to be destroyed
    // separately. The loss is counted in mDroppedSurfaces.
    if (!lNode || !lRoot) {
        if (lNode) mManager.DestroyKVynNode(lNode, false);
        mManager.DestroyKVynNodeAttribute(lNurb);
        ++mDroppedSurfaces;
        return true;
    }
    lNode->SetNodeAttribute(lNurb);
    lRoot->AddChild(lNode);
    return true;
}

// Without an "end" this reads through to the last line.
void KVynReaderObj::SkipToEnd() {
    char const *lKeyword, *lKeywordEnd, *lRest, *lRestEnd;
    while (ReadLine(lKeyword, lKeywordEnd, lRest, lRestEnd)) {
        if (KObjText_Equals(lKeyword, lKeywordEnd, "end")) return;
    }
}

// The first four words are the parameter range and the words after them the control vertices, so
// fewer than four words fail at once. An unreadable range value counts as 0, whereas an unreadable
// vertex word stops the parse with the vertices before it already added.
bool KVynReaderObj::ParseObjSurf(KObjSurf& pSurface, char const* pRest, char const* pRestEnd) {
    if (KObjText_CountWords(pRest, pRestEnd) <= 3) return false;
    double lRange[4] = {0.0, 0.0, 0.0, 0.0};
    char const* lCursor = pRest;
    char const *lWord, *lWordEnd;
    for (int i = 0; i < 4 && KObjText_NextWord(lCursor, pRestEnd, lWord, lWordEnd); ++i) {
        char const* lAt = lWord;
        if (!KObjText_ReadDouble(lAt, lWordEnd, lRange[i])) lRange[i] = 0.0;
    }
    pSurface.SetRange(lRange[0], lRange[1], lRange[2], lRange[3]);
    int64_t const lVertexCount = static_cast<int64_t>(static_cast<size_t>(mVertices.GetCount()));
    while (KObjText_NextWord(lCursor, pRestEnd, lWord, lWordEnd)) {
        int64_t lVertex, lTextureVertex, lNormal;
        if (!ParseVertexGroup(lWord, lWordEnd, lVertex, lTextureVertex, lNormal)) return false;
        int64_t const lCount = lVertexCount < std::numeric_limits<int32_t>::max() ? lVertexCount
                                                                                  : std::numeric_limits<int32_t>::max();
        // Just the vertex index is kept; texture vertex and normal are parsed to step over them
        // and stored as -1. The count handed to ConvertIndex is capped at the largest 32-bit value
        // because the surface holds its vertices as 32-bit indexes.
        pSurface.AddVertexGroup(KIndexGroup(ConvertIndex(lVertex, lCount), -1, -1));
    }
    return true;
}

// Other curve types and non-rational surfaces return null without being counted as dropped. A
// rational B-spline that fails the checks or an allocation is counted in mDroppedSurfaces.
KVynNodeAttribute* KVynReaderObj::CreateVynGeometryFromObjSurf(KObjSurf& pSurface) {
    if (pSurface.GetCurveType() != KObjSurf::eBSpline || !pSurface.IsRational()) return nullptr;
    int64_t const lDegreeU = pSurface.GetDegreeU();
    int64_t const lDegreeV = pSurface.GetDegreeV();
    // A B-spline has as many knots as control points plus degree plus one. Eight u knots at degree
    // 3 therefore give 8 - 3 - 1 = 4 points, and too few knots give a count below 1, which is
    // refused below.
    int64_t const lCountU = static_cast<int64_t>(pSurface.GetUParameters().size()) - lDegreeU - 1;
    int64_t const lCountV = static_cast<int64_t>(pSurface.GetVParameters().size()) - lDegreeV - 1;
    int64_t const lMaxOrder = KVynNurb::kMaxOrder;
    // The knot lists then hold exactly order + count values each, and every
    // control vertex has its place in the grid.
    bool const lValid = lDegreeU >= 1 && lDegreeV >= 1 && lDegreeU + 1 <= lMaxOrder && lDegreeV + 1 <= lMaxOrder &&
                        lCountU >= 1 && lCountV >= 1 && lCountU <= kVynMaxGridPointCount &&
                        lCountV <= kVynMaxGridPointCount && lCountU * lCountV <= kVynMaxGridPointCount &&
                        lCountU * lCountV == pSurface.GetControlVertexCount();
    // Within the test the two counts are bounded one by one before their product is formed, so the
    // multiplication works on limited numbers. The product must equal the number of control
    // vertices read, since the copy loop below takes one vertex for each grid place.
    if (!lValid) {
        ++mDroppedSurfaces;
        return nullptr;
    }
    KVynNurb* lNurb = mManager.CreateKVynNurb();
    if (!lNurb) {
        ++mDroppedSurfaces;
        return nullptr;
    }
    int const lNU = static_cast<int>(lCountU);
    int const lNV = static_cast<int>(lCountV);
    // The OBJ v direction is the NURBS's U direction.
    if (!lNurb->SetOrder(static_cast<unsigned int>(lDegreeV + 1), static_cast<unsigned int>(lDegreeU + 1)) ||
        !lNurb->InitControlPoints(lNV, KVynNurb::eOpen, lNU, KVynNurb::eOpen) ||
        lNurb->GetControlPointsCount() != lNU * lNV) {
        // Reached when the order, the grid or its size is refused; the half-built NURBS is
        // destroyed here because nothing else refers to it yet.
        mManager.DestroyKVynNodeAttribute(lNurb);
        ++mDroppedSurfaces;
        return nullptr;
    }
    lNurb->SetStep(3, 3);
    std::vector<double> const& lV = pSurface.GetVParameters();
    std::vector<double> const& lU = pSurface.GetUParameters();
    double* const lUKnots = lNurb->GetUKnotVector();
    double* const lVKnots = lNurb->GetVKnotVector();
    int const lUKnotCount = lNurb->GetUKnotCount();
    int const lVKnotCount = lNurb->GetVKnotCount();
    // The OBJ v knots go to the U vector and the u knots to the V vector, in line with the
    // exchanged orders and counts above. The copy stops at the shorter of the two lengths and is
    // skipped for a null vector.
    for (int i = 0; lUKnots && i < lUKnotCount && i < static_cast<int>(lV.size()); ++i) lUKnots[i] = lV[static_cast<size_t>(i)];
    for (int i = 0; lVKnots && i < lVKnotCount && i < static_cast<int>(lU.size()); ++i) lVKnots[i] = lU[static_cast<size_t>(i)];

    KVynVector4* const lPoints = lNurb->GetControlPoints();
    std::vector<int32_t> const& lVertices = pSurface.GetVertices();
    int const lCount = lNU * lNV;
    for (int i = 0; i < lCount; ++i) {
        // The grid was set up with lNV points along U and lNU along V, so a vertex's place in the
        // OBJ list is transposed to find its place there.
        int const lTarget = SwapArrayIndex(i, lNV, lNU);
        // The vertex is copied with its fourth component, unlike mesh points, where that is set to
        // 0: a rational surface needs its weights.
        if (lTarget >= 0 && lTarget < lCount) lPoints[lTarget] = mVertices[static_cast<size_t>(lVertices[static_cast<size_t>(i)])];
    }
    if (pSurface.GetMaterial()) lNurb->AddMaterial(pSurface.GetMaterial(), 0);
    // Because U and V of the surface were exchanged, the texture has to be read with its axes
    // exchanged too.
    if (KVynTexture* lTexture = pSurface.GetTexture()) {
        // The texture object is shared: its swap holds for every user.
        lTexture->SetSwapUV(true);
        lNurb->AddTexture(lTexture, 0);
    }
    return lNurb;
}

}  // namespace vynsdk_400
