// Meshes of a 3DS read: a 3DS vertex becomes one control point per
// smoothing context around it, corners go into the object's own space,
// turned Y-up, with material, texture and UV indexes, and normals weighted
// by triangle area.
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/3ds/kvynreader3ds.h"
#include "formats/geometry/3ds/kvynreader3dsimport.h"
#include "kernel/math/kvynvector2.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// The split table: entry e is control point e, of one 3DS vertex and one
// smoothing mask. The entries of a vertex with a mask other than 0 are kept
// as a list in table order; a new one joins only when its mask shares no bit
// with the vertex's masks so far, so no list grows past 32 entries. Masks
// of 0 never share a bit with anything: only the first such entry of a
// vertex is ever looked up.
class SplitTable {
public:
    explicit SplitTable(int pVertices)
        : mClaimed(static_cast<size_t>(pVertices), false),
          mFirst(static_cast<size_t>(pVertices), -1),
          mLast(static_cast<size_t>(pVertices), -1),
          mFirstZero(static_cast<size_t>(pVertices), -1),
          mMask(static_cast<size_t>(pVertices), 0),
          mNext(static_cast<size_t>(pVertices), -1) {}

    int Size() const { return static_cast<int>(mMask.size()); }
    // Frees the table once no more look-ups come.
    void Release() {
        std::vector<bool>().swap(mClaimed);
        for (std::vector<int>* lList : {&mFirst, &mLast, &mFirstZero, &mNext}) std::vector<int>().swap(*lList);
        std::vector<uint32_t>().swap(mMask);
    }

    void Add(int v, uint32_t g) {
        size_t const lV = static_cast<size_t>(v);
        if (!mClaimed[lV]) {
            mClaimed[lV] = true;
            mMask[lV] = g;
            Link(v, v, g);
            return;
        }
        if (g != 0) {
            for (int e = mFirst[lV]; e >= 0; e = mNext[static_cast<size_t>(e)]) {
                if (mMask[static_cast<size_t>(e)] & g) {
                    mMask[static_cast<size_t>(e)] |= g;
                    return;
                }
            }
        }
        int const lEntry = Size();
        mMask.push_back(g);
        mNext.push_back(-1);
        Link(v, lEntry, g);
    }

    // The control point of a corner of vertex v in a face of mask g; v when
    // no entry matches.
    int Find(int v, uint32_t g) const {
        size_t const lV = static_cast<size_t>(v);
        if (g == 0) return mFirstZero[lV] >= 0 ? mFirstZero[lV] : v;
        for (int e = mFirst[lV]; e >= 0; e = mNext[static_cast<size_t>(e)])
            if (mMask[static_cast<size_t>(e)] & g) return e;
        return v;
    }

private:
    void Link(int v, int pEntry, uint32_t g) {
        size_t const lV = static_cast<size_t>(v);
        if (g == 0) {
            if (mFirstZero[lV] < 0) mFirstZero[lV] = pEntry;
            return;
        }
        if (mLast[lV] >= 0)
            mNext[static_cast<size_t>(mLast[lV])] = pEntry;
        else
            mFirst[lV] = pEntry;
        mLast[lV] = pEntry;
    }

    std::vector<bool> mClaimed;
    std::vector<int> mFirst, mLast, mFirstZero;
    std::vector<uint32_t> mMask;
    std::vector<int> mNext;
};

// The inverse of the local matrix's affine part, for any invertible 3x3
// part (exact also where its rows are not orthogonal); the identity for a
// matrix whose 3x3 part is (nearly) singular or not finite.
void ObjectSpaceTransform(float const* pLocal, double pOut[4][3]) {
    double m[4][3];
    bool lFinite = true;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            m[r][c] = pLocal[3 * r + c];
            lFinite = lFinite && std::isfinite(m[r][c]);
        }
    double const lDet = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!lFinite || !std::isfinite(lDet) || std::fabs(lDet) < 1e-6) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) pOut[r][c] = (r == c) ? 1.0 : 0.0;
        return;
    }
    double const lInv = 1.0 / lDet;
    double a[3][3];
    a[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * lInv;
    a[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * lInv;
    a[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * lInv;
    a[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * lInv;
    a[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * lInv;
    a[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * lInv;
    a[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * lInv;
    a[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * lInv;
    a[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * lInv;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) pOut[r][c] = a[r][c];
    // p = q * A + t, so q = (p - t) * A^-1.
    for (int c = 0; c < 3; ++c) pOut[3][c] = -(m[3][0] * a[0][c] + m[3][1] * a[1][c] + m[3][2] * a[2][c]);
}

// A normal of unit length, computed without overflow for huge vectors; a
// zero (or not finite) vector gives 0.
void NormalizeSafely(KVynVector4& pVector) {
    double const lMax = std::fmax(std::fabs(pVector[0]), std::fmax(std::fabs(pVector[1]), std::fabs(pVector[2])));
    if (!(lMax > 0.0) || !std::isfinite(lMax)) {
        pVector[0] = pVector[1] = pVector[2] = 0.0;
        return;
    }
    double const x = pVector[0] / lMax, y = pVector[1] / lMax, z = pVector[2] / lMax;
    double const lLength = std::sqrt(x * x + y * y + z * z);
    pVector[0] = x / lLength;
    pVector[1] = y / lLength;
    pVector[2] = z / lLength;
}

// A layer-1 element copied from layer 0's of the same kind.
template <class T>
void CopyElement(KVynLayerElementTemplate<T> const& pFrom, KVynLayerElementTemplate<T>& pTo) {
    pTo.mappingMode = pFrom.mappingMode;
    pTo.referenceMode = pFrom.referenceMode;
    pTo.directArray = pFrom.directArray;
}

// Indexes that would name an item of an empty list name none (-1).
template <class T>
void NoneWhenEmpty(KVynLayerElementTemplate<T>* pElement) {
    if (!pElement || pElement->directArray.GetCount() > 0) return;
    for (int i = 0; i < pElement->indexArray.GetCount(); ++i) pElement->indexArray[i] = -1;
}

}  // namespace

bool KVynReader3DS::ConvertMesh3DStoPW(int pMeshIndex, KVynMesh* pMesh) {
    KVynReader3DSImport& d = *mImport;
    if (pMeshIndex < 0 || static_cast<size_t>(pMeshIndex) >= d.mMeshRecords.size() || !pMesh) return true;
    mesh3ds const* lRecord = d.mMeshRecords[static_cast<size_t>(pMeshIndex)];
    if (!lRecord) return true;
    int const lVertices = lRecord->vertexarray ? lRecord->nvertices : 0;
    int const lFaces = lRecord->facearray ? lRecord->nfaces : 0;
    bool const lTextured = lRecord->ntextverts != 0 && lRecord->textarray;
    bool const lSmoothing = lRecord->smootharray && mSmoothGroups;

    // Faces naming a vertex past the vertices are left out.
    std::vector<bool> lGood(static_cast<size_t>(lFaces), false);
    std::vector<uint32_t> lCornerUses(static_cast<size_t>(lVertices), 0);
    int lMaxVertex = -1;
    for (int f = 0; f < lFaces; ++f) {
        face3ds const& lFace = lRecord->facearray[f];
        if (lFace.v1 >= lVertices || lFace.v2 >= lVertices || lFace.v3 >= lVertices) {
            ++d.mBadFaces;
            continue;
        }
        lGood[static_cast<size_t>(f)] = true;
        ++lCornerUses[lFace.v1];
        ++lCornerUses[lFace.v2];
        ++lCornerUses[lFace.v3];
        int const lMax = lFace.v1 > lFace.v2 ? (lFace.v1 > lFace.v3 ? lFace.v1 : lFace.v3)
                                             : (lFace.v2 > lFace.v3 ? lFace.v2 : lFace.v3);
        if (lMax > lMaxVertex) lMaxVertex = lMax;
    }

    SplitTable lTable(lVertices);
    if (lSmoothing) {
        for (int f = 0; f < lFaces; ++f) {
            if (!lGood[static_cast<size_t>(f)]) continue;
            face3ds const& lFace = lRecord->facearray[f];
            uint32_t const g = lRecord->smootharray[f];
            lTable.Add(lFace.v1, g);
            lTable.Add(lFace.v2, g);
            lTable.Add(lFace.v3, g);
        }
    }

    pMesh->InitControlPoints(lTable.Size());
    pMesh->InitNormals(0);
    pMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
    pMesh->InitTextureIndices(KVynMesh::kMeshByPolygon);
    // UVs only when the file holds texture vertices: none are made up.
    if (lTextured) pMesh->InitTextureUVIndices(KVynMesh::kMeshByPolygonVertex);

    double M[4][3];
    ObjectSpaceTransform(lRecord->locmatrix, M);

    // Material groups: per face a material, a texture and a second texture.
    std::vector<int32_t> lMaterialOf(static_cast<size_t>(lFaces), 0);
    std::vector<int32_t> lTextureOf(static_cast<size_t>(lFaces), 0);
    std::vector<int32_t> lSecondOf(static_cast<size_t>(lFaces), 0);
    bool lSecondTexture = false;
    std::unordered_map<KVynMaterial*, int> lMaterialIndex;
    for (int g = 0; lRecord->matarray && g < lRecord->nmats; ++g) {
        objmat3ds const& lGroup = lRecord->matarray[g];
        std::string const lName = KVyn3ds_Name(lGroup.name, MatNameLen3ds);
        int const r = KVynReader3DSImport::Find(d.mMaterialByName, lName);
        KVynMaterial* lMaterial = r >= 0 ? d.mMaterials[static_cast<size_t>(r)] : nullptr;
        if (!lMaterial) lMaterial = mManager.FindKVynMaterial(lName.c_str(), 0);
        int mi = 0, ti = 0, t2 = 0;
        if (lMaterial && mMaterials) {
            std::unordered_map<KVynMaterial*, int>::const_iterator lKnown = lMaterialIndex.find(lMaterial);
            if (lKnown != lMaterialIndex.end()) {
                mi = lKnown->second;
            } else {
                mi = pMesh->AddMaterial(lMaterial, 0);
                lMaterialIndex.emplace(lMaterial, mi);
            }
            int t = r;
            if (t < 0) t = KVynReader3DSImport::Find(d.mMaterialByFoldedName, KVyn3ds_Fold(lName));
            if (t >= 0 && static_cast<size_t>(t) < d.mTexturePairs.size() && lTextured && mTextureMapping &&
                d.mMaterialRecords[static_cast<size_t>(t)]->texture.name[0]) {
                KVynReader3DSImport::KTexturePair const& lPair = d.mTexturePairs[static_cast<size_t>(t)];
                if (lPair.first) ti = pMesh->AddTexture(lPair.first, 0);
                if (lPair.second) {
                    lSecondTexture = true;
                    t2 = pMesh->AddTexture(lPair.second, 0);
                }
            }
        }
        for (int k = 0; lGroup.faceindex && k < lGroup.nfaces; ++k) {
            int const f = lGroup.faceindex[k];
            if (f >= lFaces) {
                ++d.mBadGroupEntries;
                continue;
            }
            lMaterialOf[static_cast<size_t>(f)] = mi;
            lTextureOf[static_cast<size_t>(f)] = ti;
            lSecondOf[static_cast<size_t>(f)] = t2;
        }
    }

    if (lSecondTexture) {
        if (!pMesh->GetLayer(1)) {
            while (pMesh->GetLayerCount() < 2) pMesh->CreateLayer();
        }
        if (KVynLayer* lLayer = pMesh->GetLayer(1)) {
            if (!lLayer->GetMaterials()) {
                KVynLayerElementMaterial* e = new KVynLayerElementMaterial;
                e->mappingMode = KVynLayerElement::kByPolygon;
                e->referenceMode = KVynLayerElement::kIndexToDirect;
                lLayer->SetMaterials(e);
            }
            if (!lLayer->GetUVs()) {
                KVynLayerElementUV* e = new KVynLayerElementUV;
                e->mappingMode = KVynLayerElement::kByPolygonVertex;
                e->referenceMode = KVynLayerElement::kIndexToDirect;
                lLayer->SetUVs(e);
            }
            if (!lLayer->GetTextures()) {
                KVynLayerElementTexture* e = new KVynLayerElementTexture;
                e->mappingMode = KVynLayerElement::kByPolygon;
                e->referenceMode = KVynLayerElement::kIndexToDirect;
                e->blendMode = KVynLayerElementTexture::kAdd;
                e->alpha = 1.0;
                lLayer->SetTextures(e);
            }
        }
    }
    KVynLayer* lLayer1 = lSecondTexture ? pMesh->GetLayer(1) : nullptr;
    KVynLayerElementMaterial* lMaterials1 = lLayer1 ? lLayer1->GetMaterials() : nullptr;
    KVynLayerElementTexture* lTextures1 = lLayer1 ? lLayer1->GetTextures() : nullptr;
    if (lMaterials1) lMaterials1->indexArray.Clear();
    if (lTextures1) lTextures1->indexArray.Clear();

    // UVs per 3DS vertex, indexed by corner.
    if (lMaxVertex >= 0 && lTextured) pMesh->InitTextureUV(lMaxVertex + 1);
    KVynVector2* lUVs = pMesh->GetTextureUV();
    KVynVector4* lPoints = pMesh->GetControlPoints();
    int const lPointCount = pMesh->GetControlPointsCount();
    double const s = mReferenceNodeFlag ? 1.0 : mScale;

    // Each 3DS vertex that a corner names is turned once, into its own
    // control point (the point of its first entry); a value that is not
    // finite counts once per corner naming it, as read corner by corner.
    uint64_t lNonFinite = 0;
    bool const lCornerUVs = lUVs && lTextured;
    for (int v = 0; v <= lMaxVertex && v < lPointCount && lPoints; ++v) {
        uint64_t const lUses = lCornerUses[static_cast<size_t>(v)];
        if (lUses == 0) continue;
        point3ds const& p = lRecord->vertexarray[v];
        uint64_t const lBefore = d.mNonFinite;
        double const x = d.F(p.x), y = d.F(p.y), z = d.F(p.z);
        if (lCornerUVs && v < lRecord->ntextverts)
            lUVs[v] = KVynVector2(d.F(lRecord->textarray[v].u), d.F(lRecord->textarray[v].v));
        lNonFinite += (d.mNonFinite - lBefore) * lUses;
        d.mNonFinite = lBefore;
        double px = x * M[0][0] + y * M[1][0] + z * M[2][0] + M[3][0];
        double py = x * M[0][1] + y * M[1][1] + z * M[2][1] + M[3][1];
        double pz = x * M[0][2] + y * M[1][2] + z * M[2][2] + M[3][2];
        px *= s;
        py *= s;
        pz *= s;
        lPoints[v] = KVynVector4(px, pz, -py, 0.0);
    }
    d.mNonFinite += lNonFinite;

    // The polygons, gathered and then added to the mesh in one step.
    std::vector<int> lCornerPoints, lCornerUVIndex, lPolygonMaterial, lPolygonTexture, lLayer1Textures;
    lCornerPoints.reserve(3 * static_cast<size_t>(lFaces));
    if (lSmoothing) lCornerUVIndex.reserve(3 * static_cast<size_t>(lFaces));
    lPolygonMaterial.reserve(static_cast<size_t>(lFaces));
    lPolygonTexture.reserve(static_cast<size_t>(lFaces));
    if (lTextures1) lLayer1Textures.reserve(static_cast<size_t>(lFaces));
    for (int f = 0; f < lFaces; ++f) {
        if (!lGood[static_cast<size_t>(f)]) continue;
        size_t const lF = static_cast<size_t>(f);
        int const m = mMaterials && lMaterialOf[lF] >= 0 ? lMaterialOf[lF] : 0;
        int const t1 = mTextureMapping && lTextureOf[lF] >= 0 ? lTextureOf[lF] : 0;
        int const t2 = mTextureMapping && lSecondOf[lF] > 0 ? lSecondOf[lF] : 0;
        lPolygonMaterial.push_back(m);
        lPolygonTexture.push_back(t2 > 0 ? t2 : t1);
        if (lTextures1) lLayer1Textures.push_back(t2 > 0 ? t1 : 0);
        face3ds const& lFace = lRecord->facearray[f];
        uint32_t const g = lRecord->smootharray ? lRecord->smootharray[f] : 0;
        int const lCorners[3] = {lFace.v1, lFace.v2, lFace.v3};
        for (int k = 0; k < 3; ++k) {
            int const v = lCorners[k];
            int const c = lSmoothing ? lTable.Find(v, g) : v;
            if (c != v && lPoints && c < lPointCount) lPoints[c] = lPoints[v];
            lCornerPoints.push_back(c);
            if (lSmoothing) lCornerUVIndex.push_back(v);
        }
    }
    // What only the gathering needed goes before the mesh's own arrays are
    // made, so that they may take its memory.
    std::vector<bool>().swap(lGood);
    std::vector<uint32_t>().swap(lCornerUses);
    std::vector<int32_t>().swap(lMaterialOf);
    std::vector<int32_t>().swap(lTextureOf);
    std::vector<int32_t>().swap(lSecondOf);
    lTable.Release();
    int const lPolygons0 = pMesh->GetPolygonCount();
    int const lAdded = static_cast<int>(lPolygonMaterial.size());
    // Without smoothing each corner's point is its 3DS vertex, its UV index.
    int const* const lUVIndexes = !lTextured ? nullptr : lSmoothing ? lCornerUVIndex.data() : lCornerPoints.data();
    pMesh->AddPolygons(lAdded, 3, lCornerPoints.data(), lUVIndexes, lPolygonMaterial.data(), lPolygonTexture.data());
    if (lMaterials1) {
        KArrayTemplate<int>& lOut = lMaterials1->indexArray;
        lOut.Resize(lAdded);
        if (lOut.GetCount() == lAdded)
            for (int p = 0; p < lAdded; ++p) lOut[p] = lPolygonMaterial[static_cast<size_t>(p)];
    }
    if (lTextures1) {
        KArrayTemplate<int>& lOut = lTextures1->indexArray;
        lOut.Resize(lAdded);
        if (lOut.GetCount() == lAdded)
            for (int p = 0; p < lAdded; ++p) lOut[p] = lLayer1Textures[static_cast<size_t>(p)];
    }

    // Layer 1 maps the same materials, textures and UVs as layer 0; one copy
    // per mesh.
    if (lLayer1) {
        KVynLayer* lLayer0 = pMesh->GetLayer(0);
        if (lMaterials1 && lLayer0 && lLayer0->GetMaterials()) lMaterials1->directArray = lLayer0->GetMaterials()->directArray;
        if (lTextures1 && lLayer0 && lLayer0->GetTextures()) lTextures1->directArray = lLayer0->GetTextures()->directArray;
        KVynLayerElementUV* lUV1 = lLayer1->GetUVs();
        KVynLayerElementUV* lUV0 = lLayer0 ? lLayer0->GetUVs() : nullptr;
        if (lUV1 && lUV0 && lUV1->mappingMode == KVynLayerElement::kByPolygonVertex &&
            lUV1->referenceMode == KVynLayerElement::kIndexToDirect) {
            CopyElement(*lUV0, *lUV1);
            lUV1->indexArray = lUV0->indexArray;
        }
    }
    for (int l = 0; l < pMesh->GetLayerCount(); ++l) {
        KVynLayer* lLayer = pMesh->GetLayer(l);
        if (!lLayer) continue;
        NoneWhenEmpty(lLayer->GetMaterials());
        NoneWhenEmpty(lLayer->GetTextures());
    }

    // Normals: the cross product of each triangle, added to its corners.
    KVynVector4* lNormals = pMesh->GetNormals();
    if (lNormals && lPoints) {
        auto const lAddNormal = [&](int a, int b, int c) {
            if (a < 0 || b < 0 || c < 0 || a >= lPointCount || b >= lPointCount || c >= lPointCount) return;
            KVynVector4 const lN = (lPoints[c] - lPoints[b]).CrossProduct(lPoints[a] - lPoints[b]);
            for (int lCorner : {a, b, c}) {
                lNormals[lCorner][0] += lN[0];
                lNormals[lCorner][1] += lN[1];
                lNormals[lCorner][2] += lN[2];
            }
        };
        // The polygons added here are the gathered triangles; any the mesh
        // held before are read back from it.
        for (int p = 0; p < lPolygons0; ++p) {
            if (pMesh->GetPolygonSize(p) < 3) continue;
            lAddNormal(pMesh->GetPolygonVertex(p, 0), pMesh->GetPolygonVertex(p, 1), pMesh->GetPolygonVertex(p, 2));
        }
        bool const lAll = pMesh->GetPolygonCount() == lPolygons0 + lAdded;
        for (int p = 0; lAll && p < lAdded; ++p) {
            int const* lTriangle = lCornerPoints.data() + 3 * static_cast<size_t>(p);
            lAddNormal(lTriangle[0], lTriangle[1], lTriangle[2]);
        }
        for (int p = lPolygons0; !lAll && p < pMesh->GetPolygonCount(); ++p) {
            if (pMesh->GetPolygonSize(p) < 3) continue;
            lAddNormal(pMesh->GetPolygonVertex(p, 0), pMesh->GetPolygonVertex(p, 1), pMesh->GetPolygonVertex(p, 2));
        }
        for (int i = 0; i < lPointCount; ++i) NormalizeSafely(lNormals[i]);
    }
    return true;
}

}  // namespace vynsdk_400
