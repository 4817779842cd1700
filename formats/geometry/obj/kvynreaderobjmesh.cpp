// KVynReaderObj's mesh construction: missing normals, then one control point
// per distinct (vertex, normal, texture vertex) triple of a group, numbered
// in the order the triples first occur (smoothing groups ascending, faces in
// file order), and the polygons with their material and texture indexes.
#include <algorithm>
#include <unordered_map>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/obj/kvynreaderobj.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

// The normal is the cross product of the edges from point 0 to points 1 and 2, so it follows the
// winding: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). The fourth component is set to 0 after
// Normalize, so the result is a plain direction whatever that call leaves there. Three points on
// one line give a zero cross product, which has no direction to normalize.
KVynVector4 KVynReaderObj::ComputeDefaultNormal(KVynVector4 const* pPoints) const {
    KVynVector4 const lA(pPoints[1][0] - pPoints[0][0], pPoints[1][1] - pPoints[0][1], pPoints[1][2] - pPoints[0][2],
                         0.0);
    KVynVector4 const lB(pPoints[2][0] - pPoints[0][0], pPoints[2][1] - pPoints[0][1], pPoints[2][2] - pPoints[0][2],
                         0.0);
    KVynVector4 lNormal = lA.CrossProduct(lB);
    lNormal.Normalize();
    lNormal[3] = 0.0;
    return lNormal;
}

// Reads three corners whatever the size of the face, so pCorners must hold at least three and
// their mVertex values must be valid indexes into mVertices. A polygon with more corners gets the
// normal of the plane through its first three.
KVynVector4 KVynReaderObj::FaceDefaultNormal(KIndexGroup const* pCorners) const {
    KVynVector4 const lPoints[3] = {mVertices[static_cast<size_t>(pCorners[0].mVertex)],
                                    mVertices[static_cast<size_t>(pCorners[1].mVertex)],
                                    mVertices[static_cast<size_t>(pCorners[2].mVertex)]};
    return ComputeDefaultNormal(lPoints);
}

// Gives a normal index to the corners that lack one, smoothing group by smoothing group: group 0
// gets one normal per face, any other group one averaged normal per vertex. New normals are
// appended to mNormals, so indexes already held by corners stay valid. The result is false for a
// mesh without faces, which its caller turns into a null mesh.
bool KVynReaderObj::FillNormals(KObjMesh& pObjMesh) {
    if (pObjMesh.GetFaceCount() == 0) return false;
    // Working record for one vertex of one smoothing group. mNormal stays -1 until the averaged
    // normal has been appended, and that happens just for records with mNeeded set.
    struct Entry {
        double mSum[3];
        int32_t mVertex;
        int32_t mNormal;
        bool mNeeded;
    };
    // Both vectors live outside the group loop so that their memory is reused from one smoothing
    // group to the next.
    std::vector<Entry> lEntries;
    std::vector<int32_t> lOrder;
    for (auto& lPair : pObjMesh.GetSmoothingGroups()) {
        KObjMesh::KSmoothingGroup& lGroup = lPair.second;
        KIndexGroup* const lCorners = lGroup.mCorners.GetArray();
        bool lMissing = false;
        KObjMesh::KFaceRecord* const lFaces = lGroup.mFaces.GetArray();
        int const lFaceCount = lGroup.mFaces.GetCount();
        // The scan stops at the first face with a missing normal. A group whose faces are complete
        // is left untouched and adds nothing to mNormals.
        for (int f = 0; f < lFaceCount && !lMissing; ++f) lMissing = !lFaces[f].mAllNormals;
        if (!lMissing) continue;

        if (lPair.first == 0) {
            // Flat: the face's own normal at every corner, even corners
            // that had one.
            for (int f = 0; f < lFaceCount; ++f) {
                KObjMesh::KFaceRecord& lFace = lFaces[f];
                if (lFace.mAllNormals) continue;
                KIndexGroup* const lFirst = lCorners + lFace.mFirst;
                // Taken before the Add below, so it is the place the new normal will get: with 10
                // normals present (0 to 9) the face's corners receive index 10.
                int32_t const lIndex = static_cast<int32_t>(static_cast<size_t>(mNormals.GetCount()));
                KObjMesh::MakeRoom(mNormals, 1);
                mNormals.Add(FaceDefaultNormal(lFirst));
                for (int32_t c = 0; c < lFace.mCount; ++c) lFirst[c].mNormal = lIndex;
                lFace.mAllNormals = true;
            }
            continue;
        }

        // Smooth: per vertex the sum of the normals of its corners (a
        // corner's own, else its face's), given to the corners without one.
        // One entry per vertex used, found through the stamped vertex index.
        if (mVertexStamp.size() != static_cast<size_t>(mVertices.GetCount())) {
            mVertexStamp.assign(static_cast<size_t>(mVertices.GetCount()), 0);
            mVertexEntry.assign(static_cast<size_t>(mVertices.GetCount()), 0);
            mStamp = 0;
        }
        // Raising the stamp makes the entries of earlier groups stale without clearing an array
        // the size of mVertices for each group. When the counter wraps to 0, old stamps could
        // match again by chance, so the array is cleared once and counting restarts at 1.
        if (++mStamp == 0) {
            std::fill(mVertexStamp.begin(), mVertexStamp.end(), 0u);
            mStamp = 1;
        }
        lEntries.clear();
        // At most one entry per corner and per vertex.
        lEntries.reserve(std::min(static_cast<size_t>(lGroup.mCorners.GetCount()), mVertexStamp.size()));
        for (int f = 0; f < lFaceCount; ++f) {
            KObjMesh::KFaceRecord const& lFace = lFaces[f];
            KIndexGroup const* const lFirst = lCorners + lFace.mFirst;
            // The face normal is computed at the first corner that needs it and kept for the rest
            // of the face; a face whose corners have their own normals costs no cross product.
            bool lHaveDefault = false;
            KVynVector4 lDefault;
            for (int32_t c = 0; c < lFace.mCount; ++c) {
                KIndexGroup const& lCorner = lFirst[c];
                size_t const lVertex = static_cast<size_t>(lCorner.mVertex);
                if (mVertexStamp[lVertex] != mStamp) {
                    mVertexStamp[lVertex] = mStamp;
                    mVertexEntry[lVertex] = static_cast<int32_t>(lEntries.size());
                    lEntries.push_back(Entry{{0.0, 0.0, 0.0}, lCorner.mVertex, -1, false});
                }
                // Taken after the possible push_back above, which may move the entries; the
                // reference is used within this corner's turn and not beyond it.
                Entry& lEntry = lEntries[static_cast<size_t>(mVertexEntry[lVertex])];
                KVynVector4 const* lNormal;
                // A corner with its own normal still adds to the sum, so it influences its
                // neighbours, but it does not set mNeeded. A vertex whose corners in this group
                // all have normals therefore gets no new one. The pointer into mNormals holds
                // because nothing is appended to that array during this loop.
                if (lCorner.mNormal >= 0) {
                    lNormal = &mNormals[static_cast<size_t>(lCorner.mNormal)];
                } else {
                    if (!lHaveDefault) {
                        lDefault = FaceDefaultNormal(lFirst);
                        lHaveDefault = true;
                    }
                    lNormal = &lDefault;
                    lEntry.mNeeded = true;
                }
                // Corners count equally, without weighting by area or angle. Normals (0,0,1) and
                // (1,0,0) meeting at a vertex sum to (1,0,1), which normalizes to about (0.707, 0,
                // 0.707).
                lEntry.mSum[0] += (*lNormal)[0];
                lEntry.mSum[1] += (*lNormal)[1];
                lEntry.mSum[2] += (*lNormal)[2];
            }
        }
        // New normals in ascending vertex order.
        lOrder.clear();
        // Both branches yield the same order and differ in cost alone. With 8000 vertices the walk
        // is taken from 1000 entries upward; below that, sorting the few needed entries is cheaper
        // than visiting every stamp. With fewer than 8 vertices the quotient is 0 and the walk is
        // taken.
        if (lEntries.size() >= mVertexStamp.size() / 8) {
            // Most vertices are used: walking them in order beats sorting.
            for (size_t v = 0; v < mVertexStamp.size(); ++v) {
                if (mVertexStamp[v] != mStamp) continue;
                int32_t const e = mVertexEntry[v];
                if (lEntries[static_cast<size_t>(e)].mNeeded) lOrder.push_back(e);
            }
        } else {
            for (size_t e = 0; e < lEntries.size(); ++e) {
                if (lEntries[e].mNeeded) lOrder.push_back(static_cast<int32_t>(e));
            }
            std::sort(lOrder.begin(), lOrder.end(), [&lEntries](int32_t pA, int32_t pB) {
                return lEntries[static_cast<size_t>(pA)].mVertex < lEntries[static_cast<size_t>(pB)].mVertex;
            });
        }
        KObjMesh::MakeRoom(mNormals, static_cast<int>(lOrder.size()));
        for (int32_t e : lOrder) {
            Entry& lEntry = lEntries[static_cast<size_t>(e)];
            KVynVector4 lSum(lEntry.mSum[0], lEntry.mSum[1], lEntry.mSum[2], 0.0);
            lSum.Normalize();
            // The index is noted before the Add, as in the flat case, and is read back through
            // mVertexEntry in the pass below.
            lEntry.mNormal = static_cast<int32_t>(static_cast<size_t>(mNormals.GetCount()));
            mNormals.Add(lSum);
        }
        // A second pass is needed because a vertex's sum is complete only after the last face of
        // the group. Corners still at -1 had marked their entry as needed, so its mNormal is set
        // by now; corners that came with a normal keep it.
        for (int f = 0; f < lFaceCount; ++f) {
            KObjMesh::KFaceRecord& lFace = lFaces[f];
            KIndexGroup* const lFirst = lCorners + lFace.mFirst;
            for (int32_t c = 0; c < lFace.mCount; ++c) {
                KIndexGroup& lCorner = lFirst[c];
                if (lCorner.mNormal < 0)
                    lCorner.mNormal =
                        lEntries[static_cast<size_t>(mVertexEntry[static_cast<size_t>(lCorner.mVertex)])].mNormal;
            }
            lFace.mAllNormals = true;
        }
    }
    // With this mark on the mesh, CreateVynMeshFromObjMesh does not call FillNormals for it again.
    pObjMesh.SetAllNormals();
    return true;
}

// Created on first demand and kept in mDefaultMaterial, so the meshes of one reader share it. If
// creation fails the member stays null, the caller receives null and the next call tries again.
KVynMaterial* KVynReaderObj::GetDefaultMaterial() {
    if (!mDefaultMaterial) mDefaultMaterial = mManager.CreateKVynMaterial("default");
    return mDefaultMaterial;
}

// Stands for "no texture" in a mesh where some polygons are textured and others are not; its
// default alpha of 0 marks it as contributing nothing. It is created once and shared, like the
// default material.
KVynTexture* KVynReaderObj::GetEmptyTexture() {
    if (!mEmptyTexture) {
        mEmptyTexture = mManager.CreateKVynTexture("_empty_");
        if (mEmptyTexture) mEmptyTexture->SetDefaultAlpha(0.0);
    }
    return mEmptyTexture;
}

// Normals come first because the normal index is part of the key that makes a control point. The
// corners are then numbered, the arrays sized and filled, and the polygons added last. The result
// is null when normals cannot be filled or an allocation fails; a mesh already created is
// destroyed before such a return.
KVynMesh* KVynReaderObj::CreateVynMeshFromObjMesh(KObjMesh& pObjMesh) {
    if (!pObjMesh.HasAllNormals() && !FillNormals(pObjMesh)) return nullptr;
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    if (!lMesh) return nullptr;

    // Control point numbers, in the order the triples first occur.
    KObjMesh::KSmoothingGroups& lGroups = pObjMesh.GetSmoothingGroups();
    int64_t const lCornerCount = pObjMesh.GetCornerCount();
    KObjCornerTable& lTable = mCornerTable;
    // The number of corners is an upper limit for the number of distinct triples, since a corner
    // adds at most one.
    lTable.Begin(mVertices.GetCount(), static_cast<int>(lCornerCount));
    for (auto& lPair : lGroups) {
        KIndexGroup* const lCorners = lPair.second.mCorners.GetArray();
        int const lCount = lPair.second.mCorners.GetCount();
        for (int c = 0; c < lCount; ++c) {
            KIndexGroup& lCorner = lCorners[c];
            bool lAdded;
            // The number is stored in the corner itself, where the polygon loop at the end picks
            // it up. A cube with 8 vertices and one normal per face yields 24 control points,
            // because each vertex occurs with three different normals.
            lCorner.mControlPoint = lTable.FindOrAdd(lCorner.mVertex, lCorner.mNormal, lCorner.mTextureVertex, lAdded);
        }
    }
    int32_t const lPointCount = lTable.GetCount();

    // A group where some corners carry texture vertices gives every control
    // point a UV, (0, 0) for those without: the UV indexes are the control
    // point numbers and stay within the values.
    bool const lHasUVs = pObjMesh.HasTextureVertices();
    lMesh->InitControlPoints(lPointCount);
    lMesh->InitNormals(0);
    // Without "mtllib" no material is added: an index of 0 would name
    // nothing, so the mesh has no material element (it reads as one mapping
    // for the whole mesh all the same).
    if (mLibraryFlag) lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
    // The Init calls above may or may not have left a layer; the texture, UV and colour elements
    // below need layer 0.
    if (lMesh->GetLayerCount() == 0) lMesh->CreateLayer();
    KVynLayer* const lLayer = lMesh->GetLayer(0);
    if (lHasUVs) {
        lMesh->InitTextureUVIndices(KVynMesh::kMeshByPolygonVertex);
        lMesh->InitTextureUV(lPointCount);
    }
    bool const lTextured = pObjMesh.HasAnyTextured();
    if (lTextured) {
        lMesh->InitTextureIndices(KVynMesh::kMeshByPolygon);
        // The empty texture is added before any real one so that it takes index 0. That is the
        // index used further down for polygons without a texture.
        if (!pObjMesh.HasAllTextured()) lMesh->AddTexture(GetEmptyTexture(), 0);
    }

    KVynVector4* const lPoints = lMesh->GetControlPoints();
    KVynVector4* const lNormals = lMesh->GetNormals();
    KVynLayerElementUV* const lUVElement = lLayer ? lLayer->GetUVs() : nullptr;
    KVynVector2* const lUVs =
        lHasUVs && lUVElement && lUVElement->directArray.GetCount() == lPointCount ? lUVElement->directArray.GetArray()
                                                                                   : nullptr;
    // With no control points null arrays are acceptable, as the fill loop does not run. Otherwise
    // that loop writes through these pointers unchecked, so a failed allocation has to end here.
    if (lPointCount > 0 && (!lPoints || !lNormals || (lHasUVs && !lUVs))) {
        mManager.DestroyKVynNodeAttribute(lMesh);
        return nullptr;
    }
    // Vertex colours by control point, white for vertices without one.
    KVynColor* lColors = nullptr;
    if (!mVertexColors.empty() && lLayer) {
        KVynLayerElementVertexColor* const lColorElement = new KVynLayerElementVertexColor;
        lColorElement->mappingMode = KVynLayerElement::kByVertice;
        lColorElement->referenceMode = KVynLayerElement::kDirect;
        lColorElement->directArray.SetCount(lPointCount);
        lLayer->SetVertexColors(lColorElement);
        lColors = lPointCount > 0 && lColorElement->directArray.GetCount() == lPointCount
                      ? lColorElement->directArray.GetArray()
                      : nullptr;
        if (lPointCount > 0 && !lColors) {
            mManager.DestroyKVynNodeAttribute(lMesh);
            return nullptr;
        }
    }
    for (int32_t n = 0; n < lPointCount; ++n) {
        int32_t lVertex, lNormal, lTextureVertex;
        lTable.GetKey(n, lVertex, lNormal, lTextureVertex);
        KVynVector4 const& lPosition = mVertices[static_cast<size_t>(lVertex)];
        lPoints[n] = KVynVector4(lPosition[0], lPosition[1], lPosition[2], 0.0);
        lNormals[n] = mNormals[static_cast<size_t>(lNormal)];
        if (lUVs && lTextureVertex >= 0) lUVs[n] = mTextureVertices[static_cast<size_t>(lTextureVertex)];
        // The colour list may be shorter than the vertex list, so a vertex beyond its end takes
        // the white default instead of being looked up.
        if (lColors)
            lColors[n] = static_cast<size_t>(lVertex) < mVertexColors.size() ? mVertexColors[static_cast<size_t>(lVertex)]
                                                                            : KVynColor(1.0, 1.0, 1.0, 1.0);
    }

    // Materials and textures by polygon, each added at its first use.
    std::unordered_map<KVynMaterial*, int> lMaterialIndex;
    // Keyed by pointer, so two slots that share a material or texture also share its index, and
    // the mesh is asked to add it just once.
    std::unordered_map<KVynTexture*, int> lTextureIndex;
    // No real slot is -1, so the first face goes through the slot handling and sets the material
    // and texture indexes.
    int32_t lLastSlot = -1;
    int lMaterial = -1;
    int lTexture = lTextured ? 0 : -1;
    // Runs of polygons of one size and one slot go to the mesh together;
    // a run ends before anything else changes the mesh.
    std::vector<int>& lRunPoints = mRunPoints;
    std::vector<int>& lRunMaterials = mRunMaterials;
    std::vector<int>& lRunTextures = mRunTextures;
    lRunPoints.clear();
    lRunMaterials.clear();
    lRunTextures.clear();
    int lRunSize = -1;
    // Hands the collected run to the mesh as one block of polygons of lRunSize corners. The same
    // array serves as point and UV indexes, since UVs are stored by control point. An empty run is
    // skipped, which lets the callers flush without checking.
    auto const lFlush = [&] {
        int const lCount = static_cast<int>(lRunMaterials.size());
        if (lCount > 0)
            lMesh->AddPolygons(lCount, lRunSize, lRunPoints.data(), lHasUVs ? lRunPoints.data() : nullptr,
                               lRunMaterials.data(), lRunTextures.data(), -1);
        lRunPoints.clear();
        lRunMaterials.clear();
        lRunTextures.clear();
    };
    // Caps the size of the run buffers. A uniform mesh of 200000 triangles goes over in four
    // blocks: three of 65536 and one of 3392.
    size_t const kRunLimit = size_t(1) << 16;
    for (auto& lPair : lGroups) {
        KObjMesh::KSmoothingGroup const& lGroup = lPair.second;
        KIndexGroup const* const lCorners = lGroup.mCorners.GetArray();
        KObjMesh::KFaceRecord const* const lFaces = lGroup.mFaces.GetArray();
        int const lFaceCount = lGroup.mFaces.GetCount();
        for (int f = 0; f < lFaceCount; ++f) {
            KObjMesh::KFaceRecord const& lFace = lFaces[f];
            if (lFace.mMaterialSlot != lLastSlot) {
                lFlush();
                lLastSlot = lFace.mMaterialSlot;
                KMaterialSlot const& lSlot = mMaterialSlots[static_cast<size_t>(lLastSlot)];
                if (mLibraryFlag) {
                    KVynMaterial* lFaceMaterial = lSlot.first ? lSlot.first : GetDefaultMaterial();
                    auto const lFound = lMaterialIndex.find(lFaceMaterial);
                    if (lFound != lMaterialIndex.end()) {
                        lMaterial = lFound->second;
                    } else {
                        lMaterial = lFaceMaterial ? lMesh->AddMaterial(lFaceMaterial, 0) : -1;
                        // A negative result from AddMaterial leads to a lookup by name, in case
                        // the mesh already holds a material so named. If that fails too, index 0
                        // is used so that the polygon has a non-negative index.
                        if (lMaterial < 0 && lFaceMaterial)
                            lMaterial = lMesh->GetMaterialIndex(lFaceMaterial->GetName(), 0);
                        if (lMaterial < 0) lMaterial = 0;
                        lMaterialIndex[lFaceMaterial] = lMaterial;
                    }
                    // Starts at 0, the place of the empty texture when some polygons are
                    // untextured, and is replaced if the slot has a texture.
                    lTexture = 0;
                    if (lSlot.second) {
                        auto const lTextureFound = lTextureIndex.find(lSlot.second);
                        if (lTextureFound != lTextureIndex.end()) {
                            lTexture = lTextureFound->second;
                        } else {
                            lTexture = lMesh->AddTexture(lSlot.second, 0);
                            if (lTexture < 0) lTexture = 0;
                            lTextureIndex[lSlot.second] = lTexture;
                        }
                    }
                    if (!lTextured) lTexture = -1;
                }
            }
            if (lFace.mCount != lRunSize || lRunMaterials.size() >= kRunLimit) {
                // The flush comes before lRunSize changes, because lFlush reads lRunSize to
                // describe the polygons already collected.
                lFlush();
                lRunSize = lFace.mCount;
            }
            lRunMaterials.push_back(lMaterial);
            lRunTextures.push_back(lTexture);
            KIndexGroup const* const lFirst = lCorners + lFace.mFirst;
            for (int32_t c = 0; c < lFace.mCount; ++c) lRunPoints.push_back(lFirst[c].mControlPoint);
        }
    }
    // The last run has no later face to trigger its flush; without this call its polygons would be
    // lost.
    lFlush();
    return lMesh;
}

}  // namespace vynsdk_400
