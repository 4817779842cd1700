// KObjSurf: one free-form surface of an OBJ file as read from its "surf"
// statement and the "parm" statements of its body.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/geometry/obj/kobjmesh.h"

namespace vynsdk_400 {

class KVynMaterial;
class KVynTexture;

class KObjSurf {
public:
    enum ECurveType : int32_t { eNone = 0, eBMatrix = 1, eBezier = 2, eBSpline = 3, eCardinal = 4, eTaylor = 5 };

    KObjSurf(ECurveType pType, bool pRational, int pDegreeU, int pDegreeV, KVynMaterial* pMaterial,
             KVynTexture* pTexture);

    // Appends the vertex index; false, nothing appended, for a negative one.
    bool AddVertexGroup(KIndexGroup const& pGroup);
    // A "parm" statement's rest: "u" or "v" and its values. False when the
    // rest has fewer than two words.
    bool ReadParm(char const* pRest, char const* pRestEnd);
    void SetRange(double pS0, double pS1, double pT0, double pT1);

    ECurveType GetCurveType() const { return mCurveType; }
    bool IsRational() const { return mRational; }
    int GetDegreeU() const { return mDegreeU; }
    int GetDegreeV() const { return mDegreeV; }
    KVynMaterial* GetMaterial() const { return mMaterial; }
    KVynTexture* GetTexture() const { return mTexture; }
    int GetControlVertexCount() const { return static_cast<int>(mVertices.size()); }
    std::vector<int32_t> const& GetVertices() const { return mVertices; }
    std::vector<double> const& GetUParameters() const { return mUParameters; }
    std::vector<double> const& GetVParameters() const { return mVParameters; }

private:
    ECurveType mCurveType;
    KVynMaterial* mMaterial;
    KVynTexture* mTexture;
    bool mRational;
    int32_t mDegreeU;
    int32_t mDegreeV;
    double mRange[4];
    std::vector<int32_t> mVertices;
    std::vector<double> mUParameters;
    std::vector<double> mVParameters;
};

}  // namespace vynsdk_400
