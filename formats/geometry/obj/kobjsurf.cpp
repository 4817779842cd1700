/*
 * Collects one free-form surface: type, degrees, material and texture come with the constructor,
 * control vertices and parameter values are appended as they are read. ReadParm takes its words
 * and numbers from the KObjText_ scanner.
 */
#include "formats/geometry/obj/kobjsurf.h"

#include "formats/geometry/obj/kobjtext.h"

namespace vynsdk_400 {

KObjSurf::KObjSurf(ECurveType pType, bool pRational, int pDegreeU, int pDegreeV, KVynMaterial* pMaterial,
                   KVynTexture* pTexture)
    : mCurveType(pType),
      mMaterial(pMaterial),
      mTexture(pTexture),
      mRational(pRational),
      mDegreeU(pDegreeU),
      mDegreeV(pDegreeV),
      mRange{0.0, 0.0, 0.0, 0.0} {}

bool KObjSurf::AddVertexGroup(KIndexGroup const& pGroup) {
    if (pGroup.mVertex < 0) return false;
    mVertices.push_back(pGroup.mVertex);
    return true;
}

void KObjSurf::SetRange(double pS0, double pS1, double pT0, double pT1) {
    mRange[0] = pS0;
    mRange[1] = pS1;
    mRange[2] = pT0;
    mRange[3] = pT1;
}

bool KObjSurf::ReadParm(char const* pRest, char const* pRestEnd) {
    char const* lCursor = pRest;
    char const* lWord;
    char const* lWordEnd;
    if (!KObjText_NextWord(lCursor, pRestEnd, lWord, lWordEnd)) return false;
    // Only the first letter of the word decides. For another letter the values are skipped, yet
    // the result still tells whether a second word was there.
    std::vector<double>* lList = *lWord == 'u' ? &mUParameters : (*lWord == 'v' ? &mVParameters : nullptr);
    bool lTwoWords = false;
    double lValue = 0.0;
    while (KObjText_NextWord(lCursor, pRestEnd, lWord, lWordEnd)) {
        lTwoWords = true;
        if (!lList) continue;
        // A word that is no number repeats the value before it.
        char const* lAt = lWord;
        double lRead;
        // The value starts at 0, so "u x 1 y 2" appends 0, 1, 1, 2.
        if (KObjText_ReadDouble(lAt, lWordEnd, lRead)) lValue = lRead;
        lList->push_back(lValue);
    }
    return lTwoWords;
}

}  // namespace vynsdk_400
