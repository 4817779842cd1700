// The mesh objects of the 3DS writer: vertices moved by the node's own
// transform into 3DS axes, texture vertices, triangles with smoothing
// groups, the local matrix and the material groups.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/3ds/kvynwriter3ds.h"
#include "formats/geometry/3ds/kvynwriter3dsexport.h"
#include "formats/geometry/common/kvyngeometrywritersupport.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/klayout.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// One material group: a material and up to two textures of layer 0, -1
// for none.
struct GroupKey {
    int32_t mMaterial;
    int32_t mTexture1;
    int32_t mTexture2;
    bool operator==(GroupKey const& pOther) const {
        return mMaterial == pOther.mMaterial && mTexture1 == pOther.mTexture1 && mTexture2 == pOther.mTexture2;
    }
};

struct GroupKeyHash {
    // The casts turn -1 into 0xFFFFFFFF before widening, and the multiply between fields makes
    // their order count, so textures (1, 2) and (2, 1) are mixed differently. The final shift
    // folds high bits into the low ones.
    size_t operator()(GroupKey const& pKey) const {
        uint64_t h = static_cast<uint32_t>(pKey.mMaterial);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(pKey.mTexture1);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(pKey.mTexture2);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// Faces are indexes into the record's facearray, in the order the triangles were made.
struct Group {
    GroupKey mKey;
    std::vector<ushort3ds> mFaces;
};

// A polygon vertex as a point of its own: its control point and its UV.
struct CornerKey {
    int32_t mPoint;
    uint64_t mU;
    uint64_t mV;
    // Keeps the bit patterns of u and v, so corners match only on exactly equal UVs and near ones
    // are not welded. The hash reads the same bits, which is why -0 must be folded here.
    static CornerKey Of(int pPoint, KVynVector2 const& pUV) {
        CornerKey k{pPoint, 0, 0};
        // -0 and 0 are one UV.
        double const u = pUV[0] == 0.0 ? 0.0 : pUV[0], v = pUV[1] == 0.0 ? 0.0 : pUV[1];
        std::memcpy(&k.mU, &u, sizeof u);
        std::memcpy(&k.mV, &v, sizeof v);
        return k;
    }
    bool operator==(CornerKey const& pOther) const {
        return mPoint == pOther.mPoint && mU == pOther.mU && mV == pOther.mV;
    }
};

struct CornerKeyHash {
    size_t operator()(CornerKey const& pKey) const {
        uint64_t h = static_cast<uint32_t>(pKey.mPoint);
        h = (h ^ pKey.mU) * 0x9E3779B97F4A7C15ull;
        h = (h ^ pKey.mV) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

// A missing array or an index outside it gives -1, which the group code carries on as "no
// material" or "no texture".
int IndexAt(KArrayTemplate<int> const* pArray, int pIndex) {
    return pArray && pIndex >= 0 && pIndex < pArray->GetCount() ? (*pArray)[pIndex] : -1;
}

}  // namespace

// Splits points by UV if asked, counts the usable polygons, allocates the record at its final
// size, then fills the matrix, vertices, UVs, faces and groups. The count must agree with the
// later triangle loop, which fills facearray through a running index without another check. Null
// comes back for a null or empty mesh, no usable polygon, too many elements or a failed
// allocation; of these only the size limit calls Fail.
mesh3ds* KVynWriter3DSExport::ConvMeshPWto3DS(KVynMesh* pMesh, KVynVector4 pT, KVynVector4 pR, KVynVector4 pS,
                                              char const* pName) {
    if (!pMesh) return nullptr;
    bool const lTextured = mTextureMapping && pMesh->GetTextureCount(0) != 0;
    // UVs are written whenever the mesh has them, a texture or not.
    bool const lWithUVs = lTextured || (mTextureMapping && pMesh->GetTextureUV() && pMesh->GetTextureUVCount() > 0);
    // Texture vertices go by vertex index, so a point with several UVs has to become several
    // points. The result is assigned over pMesh itself, before the counts and the point pointer
    // below are read, since the split changes them.
    if (lWithUVs && mUVPerPolygon && pMesh->GetTextureUVMappingType() == KVynMesh::kMeshByPolygonVertex) {
        KVynMesh* lCopy = VertexToPoint(pMesh);
        if (lCopy) *pMesh = *lCopy;
    }

    int const N = pMesh->GetControlPointsCount();
    int const P = pMesh->GetPolygonCount();
    KVynVector4 const* const lPoints = pMesh->GetControlPoints();
    if (N <= 0 || P <= 0 || !lPoints) return nullptr;
    int const lVertexCount = pMesh->GetPolygonVertexCount();
    int const* const lVertices = pMesh->GetPolygonVertices();

    // Polygons that make faces: at least 3 corners, each naming a point.
    std::vector<uint8_t> lWritable(static_cast<size_t>(P), 0);
    int64_t F = 0;
    int lSkipped = 0;
    for (int p = 0; p < P; ++p) {
        int const lFirst = pMesh->GetPolygonVertexIndex(p);
        int const lSize = pMesh->GetPolygonSize(p);
        // Subtracting lSize from the total avoids an overflow in lFirst + lSize. With 10 stored
        // corners, a quad can start at 6 at the latest.
        bool lOk = lVertices && lSize >= 3 && lFirst >= 0 && lFirst <= lVertexCount - lSize;
        for (int v = 0; lOk && v < lSize; ++v) lOk = lVertices[lFirst + v] >= 0 && lVertices[lFirst + v] < N;
        if (lOk) {
            lWritable[static_cast<size_t>(p)] = 1;
            // A polygon of n corners gives n - 2 triangles: 2 for a quad, 4 for a hexagon.
            F += lSize - 2;
        } else {
            ++lSkipped;
        }
    }
    if (lSkipped > 0) {
        KString lText;
        KVynWarnSkippedPolygons(lText, KString(pName), lSkipped);
        Warn(lText.ToChars());
    }
    // Tested before allocating, because counts and corner indexes are later narrowed to ushort3ds.
    // N already includes points added by the UV split, so a mesh with fewer control points can
    // still be refused.
    if (N > kMaxMeshElements || F > kMaxMeshElements) {
        KString lText("Mesh \"");
        lText += pName;
        lText += "\" has ";
        lText += N;
        lText += " vertices and ";
        lText += static_cast<int>(F > 0x7FFFFFFF ? 0x7FFFFFFF : F);
        lText += " faces: a 3DS mesh holds at most 65535 of each.";
        Fail(lText);
        return nullptr;
    }
    if (F == 0) return nullptr;

    mesh3ds* lRecord = nullptr;
    InitMeshObj3ds(&lRecord, static_cast<ulong3ds>(N), static_cast<ulong3ds>(F), 0xFFFF);
    if (!lRecord) return nullptr;
    ++mMeshCount;
    CopyName(lRecord->name, sizeof(lRecord->name), pName);

    // Local matrix: the 3DS forms of the node's values.
    double T3[3], R3[3], S3[3];
    ConvTPWto3DS(T3, pT);
    ConvRPWto3DS(R3, pR);
    ConvSPWto3DS(S3, pS);
    KgeRMatrix lLocal;
    std::memcpy(lLocal.m, KmIdentity, sizeof(lLocal.m));
    KmXYZtoR(lLocal, R3[0], R3[1], R3[2]);
    KmRS(lLocal, lLocal, S3);
    // Elements 0 to 8 hold rotation and scale row by row, 9 to 11 the translation.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) lRecord->locmatrix[row * 3 + col] = static_cast<float>(lLocal[row][col]);
    for (int col = 0; col < 3; ++col) lRecord->locmatrix[9 + col] = static_cast<float>(T3[col]);

    // Vertices: the node's own transform in scene axes, then 3DS axes.
    KgeRMatrix M;
    // lLocal cannot be reused here: it was built from converted values, while the points are still
    // in scene axes and need the unconverted pR and pS.
    std::memcpy(M.m, KmIdentity, sizeof(M.m));
    KmXYZtoR(M, pR[0], pR[1], pR[2]);
    double const lS[3] = {pS[0], pS[1], pS[2]};
    KmRS(M, M, lS);
    for (int i = 0; i < N; ++i) {
        KVynVector4 const& p = lPoints[i];
        double q[3];
        // Points are row vectors: each coordinate scales one row of M, and the translation is
        // added last.
        for (int c = 0; c < 3; ++c) q[c] = pT[c] + p[0] * M[0][c] + p[1] * M[1][c] + p[2] * M[2][c];
        // (1, 2, 3) is written as (1, -3, 2). This is a quarter turn about X and not a mirror, so
        // it does not reverse the winding of the triangles.
        lRecord->vertexarray[i] = {static_cast<float>(q[0]), static_cast<float>(-q[2]), static_cast<float>(q[1])};
    }

    KVynMesh::EMappingType const lUVMapping = pMesh->GetTextureUVMappingType();
    KVynVector2 const* const lUVs = pMesh->GetTextureUV();
    int const lUVCount = lUVs ? pMesh->GetTextureUVCount() : 0;
    // Each branch fills all N entries. By-polygon-vertex mapping lands in the last one, starts
    // from zeros and gets its UVs in the polygon loop, so a point that no polygon uses keeps (0,
    // 0).
    if (lWithUVs && lRecord->textarray) {
        lRecord->ntextverts = static_cast<ushort3ds>(N);
        if (lUVMapping == KVynMesh::kMeshByControlPoint) {
            for (int i = 0; i < N; ++i) {
                KVynVector2 const lUV = i < lUVCount ? lUVs[i] : KVynVector2();
                lRecord->textarray[i] = {static_cast<float>(lUV[0]), static_cast<float>(lUV[1])};
            }
        } else if (lUVMapping == KVynMesh::kMeshAllSame) {
            // All-same mapping projects the points along Z, scaling X and Y to 0..1 over their
            // bounding rectangle. With X from -2 to 6, a point at X = 0 gets u = 2 / 8 = 0.25. The
            // points are the untransformed ones, so moving the node does not change the result.
            double lMinX = lPoints[0][0], lMaxX = lMinX, lMinY = lPoints[0][1], lMaxY = lMinY;
            for (int i = 1; i < N; ++i) {
                lMinX = std::min(lMinX, lPoints[i][0]);
                lMaxX = std::max(lMaxX, lPoints[i][0]);
                lMinY = std::min(lMinY, lPoints[i][1]);
                lMaxY = std::max(lMaxY, lPoints[i][1]);
            }
            // A flat extent maps to 0 rather than dividing by zero.
            double const lW = lMaxX - lMinX, lH = lMaxY - lMinY;
            for (int i = 0; i < N; ++i) {
                double const u = lW > 0.0 ? (lPoints[i][0] - lMinX) / lW : 0.0;
                double const v = lH > 0.0 ? (lPoints[i][1] - lMinY) / lH : 0.0;
                lRecord->textarray[i] = {static_cast<float>(u), static_cast<float>(v)};
            }
        } else {
            for (int i = 0; i < N; ++i) lRecord->textarray[i] = {0.0f, 0.0f};
        }
    }

    // A textured mesh without material takes the default material.
    if (pMesh->GetMaterialCount(0) == 0 && pMesh->GetTextureCount(0) > 0) {
        KVynMaterial* lDefault = DefaultMaterial();
        if (lDefault) pMesh->AddMaterial(lDefault, 0);
    }
    int const lMaterialCount = pMesh->GetMaterialCount(0);
    int const T = pMesh->GetTextureCount(0);
    bool const lGroups = mMaterials && lMaterialCount > 0;
    KVynLayer* const lLayer0 = pMesh->GetLayer(0);
    KVynLayerElementMaterial* const lMaterialElement = lLayer0 ? lLayer0->GetMaterials() : nullptr;
    KArrayTemplate<int> const* const lMaterialIndexes = lMaterialElement ? &lMaterialElement->indexArray : nullptr;
    KVynMesh::EMappingType const lMaterialMapping = pMesh->GetMaterialMappingType();
    KVynMesh::EMappingType const lTextureMapping = pMesh->GetTextureMappingType();
    bool const lTwoLayers = pMesh->GetLayerCount(KVynLayerElement::kTexturesElement) > 1 && T > 1;
    KVynLayerElementTexture* const lTextures0 = lLayer0 ? lLayer0->GetTextures() : nullptr;
    KVynLayer* const lLayer1 = lTwoLayers ? pMesh->GetLayer(1) : nullptr;
    KVynLayerElementTexture* const lTextures1 = lLayer1 ? lLayer1->GetTextures() : nullptr;
    KArrayTemplate<int> const* const lIndexes0 = lTextures0 ? &lTextures0->indexArray : nullptr;
    KArrayTemplate<int> const* const lIndexes1 = lTextures1 ? &lTextures1->indexArray : nullptr;

    KVynLayerElementNormal* const lNormalElement = lLayer0 ? lLayer0->GetNormals() : nullptr;
    KVynVector4 const* const lNormals = pMesh->GetNormals();
    int const lNormalCount = lNormals && lNormalElement ? lNormalElement->directArray.GetCount() : 0;

    std::unordered_map<GroupKey, size_t, GroupKeyHash> lGroupIndex;
    std::vector<Group> lGroupList;
    std::vector<int> lTriangles;
    uint32_t lCounter = 2;
    // f counts written triangles, while p counts all polygons, skipped ones included, because the
    // per-polygon index arrays go by p. After a triangle and a skipped polygon, a quad has p = 2
    // and makes faces 1 and 2.
    int f = 0;
    for (int p = 0; p < P; ++p) {
        if (!lWritable[static_cast<size_t>(p)]) continue;
        int const lFirst = pMesh->GetPolygonVertexIndex(p);
        int const lSize = pMesh->GetPolygonSize(p);
        int const* const lCorners = lVertices + lFirst;
        // Each corner writes to its control point's entry, so where corners of one point disagree
        // the last one wins. A UV index out of range leaves the entry as it was.
        if (lUVMapping == KVynMesh::kMeshByPolygonVertex && lWithUVs && lRecord->textarray) {
            for (int v = 0; v < lSize; ++v) {
                int const lIndex = pMesh->GetTextureUVIndex(p, v);
                if (lIndex < 0 || lIndex >= lUVCount) continue;
                lRecord->textarray[lCorners[v]] = {static_cast<float>(lUVs[lIndex][0]),
                                                   static_cast<float>(lUVs[lIndex][1])};
            }
        }

        GroupKey lKey = {0, -1, -1};
        if (lGroups) {
            int m = 0;
            // All-same mapping falls back to material 0 when there are no indexes; the other cases
            // give -1, and those faces end up in facearray but in no group. A mapping that is
            // neither all-same nor by-polygon uses the index at the first corner for the whole
            // polygon.
            if (lMaterialMapping == KVynMesh::kMeshAllSame)
                m = lMaterialIndexes && lMaterialIndexes->GetCount() > 0 ? (*lMaterialIndexes)[0] : 0;
            else if (lMaterialMapping == KVynMesh::kMeshByPolygon)
                m = IndexAt(lMaterialIndexes, p);
            else
                m = IndexAt(lMaterialIndexes, lCorners[0]);
            int k1 = -1, k2 = -1;
            if (lTextured) {
                if (lTextureMapping == KVynMesh::kMeshAllSame) {
                    k1 = IndexAt(lIndexes0, 0);
                    if (lTwoLayers) k2 = IndexAt(lIndexes1, 0);
                } else if (lTextureMapping == KVynMesh::kMeshByPolygon) {
                    if (lTwoLayers) {
                        k1 = IndexAt(lIndexes1, p);
                        k2 = IndexAt(lIndexes0, p);
                    } else {
                        k1 = IndexAt(lIndexes0, p);
                    }
                }
            }
            bool const lHas1 = k1 >= 0 && k1 < T && pMesh->GetTexture(k1, 0);
            bool const lHas2 = k2 >= 0 && k2 < T && pMesh->GetTexture(k2, 0);
            lKey.mMaterial = m;
            // A lone valid texture moves into the first place: k1 = -1 with k2 = 3 gives (3, -1),
            // the same key as k1 = 3 alone, so such faces share a group.
            lKey.mTexture1 = lHas1 ? k1 : lHas2 ? k2 : -1;
            lKey.mTexture2 = lHas1 && lHas2 ? k2 : -1;
        }

        int const lTriangleCount = lSize - 2;
        // Three entries per triangle, 6 for a quad, in a buffer reused from polygon to polygon.
        // The values are corner positions within the polygon, which lCorners turns into control
        // points.
        lTriangles.resize(static_cast<size_t>(3 * lTriangleCount));
        KTriangulation(lTriangles.data(), lSize);
        for (int k = 0; k < lTriangleCount; ++k, ++f) {
            int const a = lCorners[lTriangles[3 * k]];
            int const b = lCorners[lTriangles[3 * k + 1]];
            int const c = lCorners[lTriangles[3 * k + 2]];
            lRecord->facearray[f] = {static_cast<ushort3ds>(a), static_cast<ushort3ds>(b),
                                     static_cast<ushort3ds>(c), 7};
            // Flat faces (every corner's normal that of the face) each get
            // a smoothing group of their own.
            uint32_t lSmoothing = 1;
            // Normals are read by control point here, so all three corners must lie inside the
            // array; otherwise the face keeps the value 1.
            if (lNormals && a < lNormalCount && b < lNormalCount && c < lNormalCount) {
                // Crossing b to c with b to a points the normal at the side from which a, b, c run
                // counterclockwise: (0, 0, 0), (1, 0, 0), (1, 1, 0) gives +Z.
                KVynVector4 lNormal = (lPoints[c] - lPoints[b]).CrossProduct(lPoints[a] - lPoints[b]);
                lNormal.Normalize();
                if (lNormal == lNormals[a] && lNormal == lNormals[b] && lNormal == lNormals[c]) {
                    lCounter *= 2;
                    lSmoothing = lCounter;
                    lCounter *= 2;
                }
            }
            if (lRecord->smootharray) lRecord->smootharray[f] = lSmoothing;
            if (lGroups && lKey.mMaterial >= 0 && lKey.mMaterial < lMaterialCount) {
                // emplace leaves a known key alone, so the size is stored only for a new key and
                // is the position the push_back then fills. Positions stay right when the vector
                // grows and moves its elements, which pointers would not.
                auto lFound = lGroupIndex.emplace(lKey, lGroupList.size());
                if (lFound.second) lGroupList.push_back(Group{lKey, {}});
                lGroupList[lFound.first->second].mFaces.push_back(static_cast<ushort3ds>(f));
            }
        }
    }

    if (lGroups && !lGroupList.empty()) {
        // Groups by material, then first and second texture, "none" last.
        auto lRank = [T](int32_t pTexture) { return pTexture < 0 ? T : pTexture; };
        // T is above every valid texture index, so with T = 2 the order is 0, 1, -1. Keys are
        // unique, so the result is fully determined. Sorting makes the positions in lGroupIndex
        // stale; it must not be used after this.
        std::sort(lGroupList.begin(), lGroupList.end(), [&](Group const& a, Group const& b) {
            if (a.mKey.mMaterial != b.mKey.mMaterial) return a.mKey.mMaterial < b.mKey.mMaterial;
            if (lRank(a.mKey.mTexture1) != lRank(b.mKey.mTexture1))
                return lRank(a.mKey.mTexture1) < lRank(b.mKey.mTexture1);
            return lRank(a.mKey.mTexture2) < lRank(b.mKey.mTexture2);
        });
        // nmats is set first because the call that sets up the material array is given no count.
        lRecord->nmats = static_cast<ushort3ds>(lGroupList.size());
        InitMeshObjField3ds(lRecord, InitMatArray3ds);
        for (size_t k = 0; k < lGroupList.size() && lRecord->matarray; ++k) {
            Group const& lGroup = lGroupList[k];
            InitMatArrayIndex3ds(lRecord, static_cast<ulong3ds>(k), static_cast<ulong3ds>(lGroup.mFaces.size()));
            objmat3ds& lEntry = lRecord->matarray[k];
            KString lMaterialName;
            // "No texture" is passed as T, one past the last index, instead of -1. A null result
            // skips the database step, but the entry still takes its name from lMaterialName.
            material3ds* lMaterial = ConvMaterialPWto3DS(pMesh, lGroup.mKey.mMaterial,
                                                         lGroup.mKey.mTexture1 < 0 ? T : lGroup.mKey.mTexture1,
                                                         lGroup.mKey.mTexture2 < 0 ? T : lGroup.mKey.mTexture2,
                                                         lMaterialName);
            CopyName(lEntry.name, sizeof(lEntry.name), lMaterialName.ToChars());
            if (lMaterial) {
                PutMaterial3ds(mDatabase, lMaterial);
                ReleaseMaterial3ds(&lMaterial);
            }
            if (lEntry.faceindex) {
                lEntry.nfaces = static_cast<ushort3ds>(lGroup.mFaces.size());
                std::copy(lGroup.mFaces.begin(), lGroup.mFaces.end(), lEntry.faceindex);
            }
        }
    }
    lRecord->usefastdisplay = 1;
    return lRecord;
}

// Builds a mesh in which each distinct pair of control point and UV is one point. Two quads
// sharing an edge have 6 control points and 8 corners: they give 6 points if the UVs along the
// edge agree and 8 if both ends differ. pMesh itself is only read; the caller decides what to do
// with the result.
KVynMesh* KVynWriter3DSExport::VertexToPoint(KVynMesh* pMesh) {
    if (!pMesh) return nullptr;
    KVynMesh* lNew = GetSdkManager().CreateKVynMesh();
    if (!lNew) return nullptr;
    // The geometry (layers, points, links, shapes) without the polygons.
    lNew->KVynGeometry::operator=(*pMesh);
    lNew->InitTextureUV(0);
    lNew->InitTextureUVIndices(KVynMesh::kMeshByControlPoint);

    KVynMesh::EMappingType const lMaterialMapping = pMesh->GetMaterialMappingType();
    KVynMesh::EMappingType const lTextureMapping = pMesh->GetTextureMappingType();
    int const* const lMaterialIndexes = pMesh->GetMaterialIndices();
    int const* const lTextureIndexes = pMesh->GetTextureIndices();
    KVynLayer* const lLayer0 = pMesh->GetLayer(0);
    int const lMaterialIndexCount =
        lLayer0 && lLayer0->GetMaterials() ? lLayer0->GetMaterials()->indexArray.GetCount() : 0;
    int const lTextureIndexCount =
        lLayer0 && lLayer0->GetTextures() ? lLayer0->GetTextures()->indexArray.GetCount() : 0;
    KVynVector4 const* const lPoints = pMesh->GetControlPoints();
    int const lPointCount = pMesh->GetControlPointsCount();
    KVynVector4 const* const lNormals = pMesh->GetNormals();
    KVynLayerElementNormal* const lNormalElement = lLayer0 ? lLayer0->GetNormals() : nullptr;
    int const lNormalCount = lNormals && lNormalElement ? lNormalElement->directArray.GetCount() : 0;
    KVynVector2 const* const lUVs = pMesh->GetTextureUV();
    int const lUVCount = lUVs ? pMesh->GetTextureUVCount() : 0;

    std::vector<KVynVector4> lNewPoints;
    std::vector<KVynVector4> lNewNormals;
    std::vector<KVynVector2> lNewUVs;
    // Corners of one control point with the same UV share one point: a
    // point per corner would multiply the vertices a 3DS mesh can hold.
    size_t const lCorners = static_cast<size_t>(pMesh->GetPolygonVertexCount() > 0 ? pMesh->GetPolygonVertexCount() : 0);
    std::unordered_map<CornerKey, int, CornerKeyHash> lShared;
    lShared.reserve(lCorners);
    // The number of points so far, and so the index of the next one. It rises in step with
    // lNewPoints and lNewUVs, and with lNewNormals when there are normals.
    int k = 0;
    for (int p = 0; p < pMesh->GetPolygonCount(); ++p) {
        int const lMaterial = lMaterialMapping == KVynMesh::kMeshByPolygon && lMaterialIndexes &&
                                      p < lMaterialIndexCount
                                  ? lMaterialIndexes[p]
                                  : 0;
        int const lTexture =
            lTextureMapping == KVynMesh::kMeshByPolygon && lTextureIndexes && p < lTextureIndexCount
                ? lTextureIndexes[p]
                : 0;
        KVynTexture* const lTextureObject =
            lTextureMapping == KVynMesh::kMeshByPolygon ? pMesh->GetTexture(lTexture, 0) : nullptr;
        bool const lSwap = lTextureObject && lTextureObject->GetSwapUV();
        lNew->BeginPolygon(lMaterial, lTexture, -1);
        for (int j = 0; j < pMesh->GetPolygonSize(p); ++j) {
            int const lPoint = pMesh->GetPolygonVertex(p, j);
            int const lIndex = pMesh->GetTextureUVIndex(p, j);
            KVynVector2 lUV = lIndex >= 0 && lIndex < lUVCount ? lUVs[lIndex] : KVynVector2();
            // The swap is written into the UV, (0.2, 0.7) becoming (0.7, 0.2), before the key is
            // made, so corners are compared by the UV that will be stored.
            if (lSwap) lUV = KVynVector2(lUV[1], lUV[0]);
            auto const lFound = lShared.emplace(CornerKey::Of(lPoint, lUV), k);
            if (lFound.second) {
                // A corner with a bad point index is put at the origin, which keeps the polygon's
                // corner count.
                lNewPoints.push_back(lPoint >= 0 && lPoint < lPointCount ? lPoints[lPoint] : KVynVector4(0, 0, 0, 1));
                if (lNormals)
                    lNewNormals.push_back(lPoint >= 0 && lPoint < lNormalCount ? lNormals[lPoint] : KVynVector4());
                lNewUVs.push_back(lUV);
                ++k;
            }
            lNew->AddPolygon(lFound.first->second, -1);
        }
        lNew->EndPolygon();
    }
    // UVs are added in point order, so UV i belongs to point i. The points are allocated only here
    // because k is not final until all corners have been seen.
    for (KVynVector2 const& lUV : lNewUVs) lNew->AddTextureUV(lUV);
    lNew->InitControlPoints(k);
    KVynVector4* const lOut = lNew->GetControlPoints();
    for (int i = 0; lOut && i < k; ++i) lOut[i] = lNewPoints[static_cast<size_t>(i)];
    if (lNormals) {
        lNew->InitNormals(0);
        KVynVector4* const lOutNormals = lNew->GetNormals();
        for (int i = 0; lOutNormals && i < k; ++i) lOutNormals[i] = lNewNormals[static_cast<size_t>(i)];
    }
    return lNew;
}

}  // namespace vynsdk_400
