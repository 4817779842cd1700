// Entity geometry and colours of the DXF reader: LINE, 3DFACE, POLYLINE and
// VERTEX records into pending lists or meshes, and colour numbers into
// materials.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "formats/geometry/dxf/kvyndxfcolor.h"
#include "formats/geometry/dxf/kvynreaderdxf.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// A file point (x, y, z) is the scene point (x, z, -y).
inline KVynVector4 ScenePoint(double const* p, double pW) { return KVynVector4(p[0], p[2], -p[1], pW); }

// Infinities and NaN both fail. ReadEntityPairs runs this over all the coordinates of a record as
// one flat array, while ReadVertex checks just three.
inline bool AllFinite(double const* p, int pCount) {
    for (int i = 0; i < pCount; ++i) {
        if (!std::isfinite(p[i])) return false;
    }
    return true;
}

// This range also guards array indexing: GetMaterial and CreateMeshFromArrays use a colour as an
// index once it has passed here, the latter into a table of 256 entries.
inline bool IsTableColor(int pColor) { return pColor >= 1 && pColor <= 255; }

}  // namespace

char const* const KVynReaderDxf::kNonFiniteText = "Entities with coordinates out of range were skipped";

KVynReaderDxf::KEntity::KEntity() : mColor(0), mFlags(0), mFinite(true) { memset(mPoint, 0, sizeof mPoint); }

void KVynReaderDxf::TranslateColor(int pColorNumber, KVynColor& pColor) {
    KVynDxfColor::TranslateColor(pColorNumber, pColor);
}

// ---------------------------------------------------------------- colours

int KVynReaderDxf::GetLayerColor(KVynDxfWord const& pLayer) {
    // A run of entities on one layer is answered from the last lookup. The lengths are compared
    // first, so memcmp never reads past the shorter name. mLastLayerValid has to go back to false
    // whenever mLayerTable changes, or an outdated colour would be returned.
    if (mLastLayerValid && mLastLayer.GetLen() == pLayer.mLength &&
        memcmp(mLastLayer.Buffer(), pLayer.mText, pLayer.mLength) == 0) {
        return mLastLayerColor;
    }
    mLastLayer = pLayer.ToString();
    int lIndex = -1;
    uintptr_t lValue = mLayerTable.Get(mLastLayer, &lIndex);
    // lIndex stays negative when the layer is not in the table, and such a layer counts as colour
    // 0. The cast through intptr_t brings back the sign of a stored negative number, which marks a
    // layer that is off.
    mLastLayerColor = lIndex < 0 ? 0 : static_cast<int>(static_cast<intptr_t>(lValue));
    mLastLayerValid = true;
    return mLastLayerColor;
}

// The result is 0 for no colour or a number from 1 to 255, so callers need no further range check.
// For example, colour 256 on a layer with -7 gives 7, while an entity's own -7 gives 0 and a
// warning. The layer value is widened before negation because the smallest int has no positive
// counterpart.
int KVynReaderDxf::ResolveColor(int pColor, int pLayerColor) {
    if (pColor == 0 || pColor == 256) {
        // By layer: the layer's number without its "off" sign.
        int64_t lLayer = pLayerColor < 0 ? -static_cast<int64_t>(pLayerColor) : pLayerColor;
        if (lLayer >= 1 && lLayer <= 255) return static_cast<int>(lLayer);
        // A layer colour of 0 is simply "none" and passes without a warning.
        if (lLayer != 0) Warn(kWarnColor, "Colour numbers outside 1 to 255 were read as no colour");
        return 0;
    }
    if (IsTableColor(pColor)) return pColor;
    Warn(kWarnColor, "Colour numbers outside 1 to 255 were read as no colour");
    return 0;
}

// Passing 0 as the entity's colour forces the by-layer branch.
int KVynReaderDxf::ResolveLayerColor(KVynDxfWord const& pLayer) { return ResolveColor(0, GetLayerColor(pLayer)); }

// Hands out one shared material per colour number, created on first use. Null means either no
// colour or a failed creation; a failure is not cached, so the next call tries again.
KVynMaterial* KVynReaderDxf::GetMaterial(int pColor) {
    if (!IsTableColor(pColor)) return nullptr;
    // This is a reference into the cache, so the assignment near the end of the method fills the
    // slot itself.
    KVynMaterial*& lCached = mMaterialCache[pColor];
    if (lCached) return lCached;
    KString lName("Material");
    lName += static_cast<int>(mMaterialCounter);
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial(lName);
    if (!lMaterial) return nullptr;
    // The counter moves on after a successful creation and stops at INT32_MAX instead of
    // overflowing.
    if (mMaterialCounter < INT32_MAX) ++mMaterialCounter;
    KVynColor lDiffuse;
    KVynDxfColor::TranslateColor(pColor, lDiffuse);
    lMaterial->SetDiffuse(lDiffuse);
    lCached = lMaterial;
    return lMaterial;
}

// Clears cached pointers that the manager no longer lists. Without this GetMaterial could return a
// material that has since been destroyed. With an empty cache it returns before building the set.
void KVynReaderDxf::DropVanishedMaterials() {
    bool lAny = false;
    for (KVynMaterial* lEntry : mMaterialCache) lAny = lAny || lEntry;
    if (!lAny) return;
    std::unordered_set<void const*> lRegistered;
    for (int i = 0; i < mManager.GetKVynMaterialCount(); ++i) lRegistered.insert(mManager.GetKVynMaterial(i));
    // Compared as addresses only: a vanished material is never touched.
    for (KVynMaterial*& lEntry : mMaterialCache) {
        if (lEntry && !lRegistered.count(lEntry)) lEntry = nullptr;
    }
}

// ---------------------------------------------------------------- pairs of one entity

bool KVynReaderDxf::ReadEntityPairs(KEntity& pEntity, int pKind) {
    // A LINE uses two corners and a face four. Corners the record does not give keep the zeros set
    // by the KEntity constructor.
    int const lCorners = pKind == kEntityLine ? 2 : 4;
    int lCode = 0;
    KVynDxfWord lValue;
    for (;;) {
        // The position is kept before each pair so that the code 0 pair, which already belongs to
        // the next entity, can be put back for the caller to read again.
        size_t const lBefore = mPairs.Tell();
        if (!GetLine(lCode, lValue)) return false;
        if (lCode == 0) {
            mPairs.Seek(lBefore);
            break;
        }
        if (lCode == 8) {
            pEntity.mLayer = lValue;
        } else if (lCode == 62) {
            // An unreadable number becomes 0, which ResolveColor then treats as by layer.
            if (!KVynDxfPairReader::ParseInt(lValue, pEntity.mColor)) pEntity.mColor = 0;
        } else if (lCode >= 10 && lCode <= 33) {
            // The last digit picks the corner and the tens digit the axis: code 21 gives corner 1
            // and axis 1, the y of the second point. Codes such as 15, or 12 in a LINE, name a
            // corner beyond lCorners and must be ignored to stay inside mPoint.
            int const lCorner = lCode % 10;
            int const lAxis = lCode / 10 - 1;
            if (lCorner < lCorners) ReadNumber(lValue, pEntity.mPoint[lCorner][lAxis]);
        }
    }
    // Just the corners this kind of entity uses are checked: 6 numbers for a LINE, 12 for a face.
    pEntity.mFinite = AllFinite(&pEntity.mPoint[0][0], 3 * lCorners);
    return true;
}

// Unlike ReadEntityPairs, this consumes the code 0 pair that ends the header. ReadVertex relies on
// that, as it starts with the first pair after the VERTEX line. False means the input ended inside
// the header.
bool KVynReaderDxf::ReadPolylineHeader(KEntity& pPolyline, bool& pVertexFollows) {
    pVertexFollows = false;
    int lCode = 0;
    KVynDxfWord lValue;
    for (;;) {
        if (!GetLine(lCode, lValue)) return false;
        switch (lCode) {
            case 0: pVertexFollows = lValue.Is("VERTEX"); return true;
            case 8: pPolyline.mLayer = lValue; break;
            case 62:
                if (!KVynDxfPairReader::ParseInt(lValue, pPolyline.mColor)) pPolyline.mColor = 0;
                break;
            case 70:
                if (!KVynDxfPairReader::ParseInt(lValue, pPolyline.mFlags)) pPolyline.mFlags = 0;
                break;
            default: break;
        }
    }
}

// ---------------------------------------------------------------- pending lists

int KVynReaderDxf::AddWelded(KPendingLists& pLists, KVynVector4 const& pPoint) {
    // With welding on, a point already found by the grid keeps its index; otherwise the point gets
    // a new one.
    if (mWeld) {
        int lFound = pLists.mGrid.Find(pLists.mVertices, pPoint);
        if (lFound >= 0) return lFound;
    }
    return pLists.mVertices.Add(pPoint);
}

// Appends one record to the flat face list: corner count, colour, then the corners. A triangle 0,
// 1, 2 in colour 5 adds 3, 5, 0, 1, 2. Word 0 of the list is a flag saying that some face has a
// colour, so the list must already hold its leading words. A negative corner drops the whole face
// before anything is appended.
void KVynReaderDxf::AddFace(KPendingLists& pLists, int pColor, int const* pCorners, int pCount) {
    for (int i = 0; i < pCount; ++i) {
        if (pCorners[i] < 0) return;  // a vertex that could not be stored
    }
    pLists.mFaces.Add(pCount);
    pLists.mFaces.Add(pColor);
    for (int i = 0; i < pCount; ++i) pLists.mFaces.Add(pCorners[i]);
    if (pColor > 0) pLists.mFaces[0] = 1;
}

void KVynReaderDxf::AddLineToLists(KEntity const& pLine, KPendingLists& pLists) {
    int const lColor = ResolveColor(pLine.mColor, GetLayerColor(pLine.mLayer));
    KVynVector4 const lStart = ScenePoint(pLine.mPoint[0], 1.0);
    KVynVector4 const lEnd = ScenePoint(pLine.mPoint[1], 1.0);
    // Both ends are looked up before either is added.
    int lA = -1, lB = -1;
    if (mWeld) {
        lA = pLists.mGrid.Find(pLists.mVertices, lStart);
        lB = pLists.mGrid.Find(pLists.mVertices, lEnd);
    }
    // If both ends coincide and the point is not stored yet, both lookups have failed and two
    // vertices are added.
    if (lA < 0) lA = pLists.mVertices.Add(lStart);
    if (lB < 0) lB = pLists.mVertices.Add(lEnd);
    // An edge is stored as a polygon of three corners that returns to its start.
    int const lCorners[3] = {lA, lB, lA};
    AddFace(pLists, lColor, lCorners, 3);
}

void KVynReaderDxf::Add3DFaceToLists(KEntity const& pFace, KPendingLists& pLists) {
    double const(*c)[3] = pFace.mPoint;
    KVynVector4 const lFirst(c[0][0], c[0][1], c[0][2], 0.0);
    // A face whose first three corners coincide is dropped without a warning, whatever its fourth
    // corner is.
    if (lFirst == KVynVector4(c[1][0], c[1][1], c[1][2], 0.0) && lFirst == KVynVector4(c[2][0], c[2][1], c[2][2], 0.0)) {
        return;
    }
    int const lColor = ResolveColor(pFace.mColor, GetLayerColor(pFace.mLayer));
    // A fourth corner exactly equal to the third marks a triangle, and the repeated corner is left
    // out.
    bool const lTriangle = c[3][0] == c[2][0] && c[3][1] == c[2][1] && c[3][2] == c[2][2];
    int const lCount = lTriangle ? 3 : 4;
    int lCorners[4];
    // Corners are taken last to first, so a quad is stored as file corners 3, 2, 1, 0. ScenePoint
    // is a pure rotation and keeps the winding, so this loop is what reverses it.
    for (int i = 0; i < lCount; ++i) lCorners[i] = AddWelded(pLists, ScenePoint(c[lCount - 1 - i], 1.0));
    AddFace(pLists, lColor, lCorners, lCount);
}

// Reads one VERTEX record, which is either a position or a face over earlier positions, and
// returns whether another VERTEX follows. pBase is the index of the polyline's first vertex in the
// shared list. If the input ends within the record, the record is discarded and what came before
// it stays.
bool KVynReaderDxf::ReadVertex(KPendingLists& pLists, int pBase, int pColor, int pLayerColor, bool& pFinite) {
    double lPosition[3] = {0, 0, 0};
    int lColor = pColor;
    int lFlags = 0;
    int lNumbers[4] = {0, 0, 0, 0};
    int lCode = 0;
    KVynDxfWord lValue;
    bool lAnother = false;
    for (;;) {
        if (!GetLine(lCode, lValue)) return false;
        if (lCode == 0) {
            lAnother = lValue.Is("VERTEX");
            break;
        }
        switch (lCode) {
            case 10: ReadNumber(lValue, lPosition[0]); break;
            case 20: ReadNumber(lValue, lPosition[1]); break;
            case 30: ReadNumber(lValue, lPosition[2]); break;
            case 62: {
                int lOwn = 0;
                if (!KVynDxfPairReader::ParseInt(lValue, lOwn)) lOwn = 0;
                // No layer is looked up for a VERTEX: 0 stays 0, and 256 (by
                // layer) takes the polyline's layer colour.
                if (lOwn == 256) {
                    lColor = pLayerColor;
                } else if (IsTableColor(lOwn) || lOwn == 0) {
                    lColor = lOwn;
                } else {
                    Warn(kWarnColor, "Colour numbers outside 1 to 255 were read as no colour");
                    lColor = 0;
                }
                break;
            }
            case 70:
                if (!KVynDxfPairReader::ParseInt(lValue, lFlags)) lFlags = 0;
                break;
            case 71:
            case 72:
            case 73:
            case 74:
                // Codes 71 to 74 fill slots 0 to 3; a slot left at 0 means that corner is absent.
                if (!KVynDxfPairReader::ParseInt(lValue, lNumbers[lCode - 71])) lNumbers[lCode - 71] = 0;
                break;
            default: break;
        }
    }

    // The polyline is dropped whole once a position was out of range.
    if (!pFinite) return lAnother;
    // The flags are compared as whole values, not bit by bit. Records with other values add
    // neither a vertex nor a face.
    if (lFlags == 192 || lFlags == 32) {
        if (!AllFinite(lPosition, 3)) {
            pFinite = false;
            return lAnother;
        }
        // Positions are added without welding, since face records refer to them by their order
        // within the polyline.
        int const lIndex = pLists.mVertices.Add(ScenePoint(lPosition, 1.0));
        // The polyline's first vertex has no predecessor to join. Without this test it would be
        // linked to the last vertex of whatever was stored before.
        if (lFlags == 32 && lIndex > pBase) {
            int const lCorners[3] = {lIndex, lIndex - 1, lIndex};
            AddFace(pLists, lColor, lCorners, 3);
        }
    } else if (lFlags == 128) {
        if (lNumbers[0] == 0 || lNumbers[1] == 0) return lAnother;
        // Numbers count from 1 within the polyline, sign dropped.
        int64_t const lCount = pLists.mVertices.GetCount();
        bool lInside = true;
        auto Corner = [&](int pNumber) -> int {
            // With pBase 10, number 1 is index 10 and number -3 is index 12. The sum is made in 64
            // bits so that extreme numbers cannot wrap into the valid range. A face can only name
            // vertices that came before it.
            int64_t lIndex = static_cast<int64_t>(pBase) + std::llabs(static_cast<long long>(pNumber)) - 1;
            if (lIndex < pBase || lIndex >= lCount) {
                lInside = false;
                return -1;
            }
            return static_cast<int>(lIndex);
        };
        int lCorners[4];
        int lCornerCount;
        // Three and four corners are stored in reverse order, like those of a 3DFACE. Two numbers
        // alone make an edge that returns to its start.
        if (lNumbers[2] != 0 && lNumbers[3] != 0) {
            lCornerCount = 4;
            lCorners[0] = Corner(lNumbers[3]);
            lCorners[1] = Corner(lNumbers[2]);
            lCorners[2] = Corner(lNumbers[1]);
            lCorners[3] = Corner(lNumbers[0]);
        } else if (lNumbers[2] != 0) {
            lCornerCount = 3;
            lCorners[0] = Corner(lNumbers[2]);
            lCorners[1] = Corner(lNumbers[1]);
            lCorners[2] = Corner(lNumbers[0]);
        } else {
            lCornerCount = 3;
            lCorners[0] = Corner(lNumbers[0]);
            lCorners[1] = Corner(lNumbers[1]);
            lCorners[2] = lCorners[0];
        }
        if (!lInside) {
            Warn(kWarnFaceIndex, "Polyface faces naming vertices outside their polyline were skipped");
            return lAnother;
        }
        AddFace(pLists, lColor, lCorners, lCornerCount);
    }
    return lAnother;
}

bool KVynReaderDxf::ReadPolylineBody(KEntity const& pPolyline, KPendingLists& pLists, bool pVertexFollows) {
    // These three values are the state to go back to if a position turns out not to be finite.
    int const lBase = pLists.mVertices.GetCount();
    int const lFaceCount = pLists.mFaces.GetCount();
    int const lColorFlag = pLists.mFaces[0];
    int const lLayerColor = ResolveLayerColor(pPolyline.mLayer);
    int const lColor = ResolveColor(pPolyline.mColor, GetLayerColor(pPolyline.mLayer));
    bool lFinite = true;
    bool lMore = pVertexFollows;
    while (lMore) lMore = ReadVertex(pLists, lBase, lColor, lLayerColor, lFinite);
    if (!lFinite) {
        // A polyline with a position out of range goes whole: dropping one
        // vertex would shift the numbers its faces use.
        pLists.mVertices.SetCount(lBase);
        pLists.mFaces.SetCount(lFaceCount);
        // AddFace may have raised the flag for a face that was just removed, so the earlier value
        // is put back.
        pLists.mFaces[0] = lColorFlag;
        Warn(kWarnNonFinite, kNonFiniteText);
        return false;
    }
    int const lLast = pLists.mVertices.GetCount() - 1;
    // With flags of exactly 9 an extra edge joins the last vertex to the first, provided at least
    // one vertex was stored.
    if (pPolyline.mFlags == 9 && lLast >= lBase) {
        int const lCorners[3] = {lBase, lLast, lBase};
        AddFace(pLists, lColor, lCorners, 3);
    }
    return true;
}

// ---------------------------------------------------------------- by entity

KVynMesh* KVynReaderDxf::ReadLine() {
    KEntity lLine;
    if (!ReadEntityPairs(lLine, kEntityLine)) return nullptr;
    if (!lLine.mFinite) {
        Warn(kWarnNonFinite, kNonFiniteText);
        return nullptr;
    }
    // The lists are new and nothing is welded, so the two points are sure to be numbers 0 and 1,
    // even when they coincide.
    KPendingLists lLists;
    int const lColor = ResolveColor(lLine.mColor, GetLayerColor(lLine.mLayer));
    lLists.mVertices.Add(ScenePoint(lLine.mPoint[0], 1.0));
    lLists.mVertices.Add(ScenePoint(lLine.mPoint[1], 1.0));
    int const lCorners[3] = {0, 1, 0};
    AddFace(lLists, lColor, lCorners, 3);
    return CreateMeshFromArrays(lLists);
}

// Builds a mesh of its own for one face. Corner order and triangle test match Add3DFaceToLists,
// but nothing is welded and a face with coinciding corners is kept.
KVynMesh* KVynReaderDxf::Read3DFace() {
    KEntity lFace;
    if (!ReadEntityPairs(lFace, kEntityFace)) return nullptr;
    if (!lFace.mFinite) {
        Warn(kWarnNonFinite, kNonFiniteText);
        return nullptr;
    }
    double const(*c)[3] = lFace.mPoint;
    bool const lTriangle = c[3][0] == c[2][0] && c[3][1] == c[2][1] && c[3][2] == c[2][2];
    int const lCount = lTriangle ? 3 : 4;
    KPendingLists lLists;
    int lCorners[4];
    // Read by entity, a face's control points get x, y and z only.
    for (int i = 0; i < lCount; ++i) {
        lLists.mVertices.Add(ScenePoint(c[lCount - 1 - i], 0.0));
        lCorners[i] = i;
    }
    AddFace(lLists, ResolveColor(lFace.mColor, GetLayerColor(lFace.mLayer)), lCorners, lCount);
    return CreateMeshFromArrays(lLists);
}

KVynMesh* KVynReaderDxf::ReadPolyline() {
    KEntity lPolyline;
    bool lVertexFollows = false;
    // A polyline without a VERTEX directly after its header gives no mesh.
    if (!ReadPolylineHeader(lPolyline, lVertexFollows) || !lVertexFollows) return nullptr;
    KPendingLists lLists;
    if (!ReadPolylineBody(lPolyline, lLists, true)) return nullptr;
    return CreateMeshFromArrays(lLists);
}

// Turns the pending vertices and face records into a new mesh; null means the mesh could not be
// created. The lists are only read here.
KVynMesh* KVynReaderDxf::CreateMeshFromArrays(KPendingLists& pLists) {
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    if (!lMesh) return nullptr;
    int const lPointCount = pLists.mVertices.GetCount();
    lMesh->InitControlPoints(lPointCount);
    // Points are copied only if the mesh really holds as many as were asked for, so the loop
    // cannot write past its array.
    if (lPointCount > 0 && lMesh->GetControlPointsCount() == lPointCount) {
        KVynVector4* lPoints = lMesh->GetControlPoints();
        KVynVector4 const* lSource = pLists.mVertices.GetArray();
        for (int i = 0; i < lPointCount; ++i) lPoints[i] = lSource[i];
    }
    int const* lFaces = pLists.mFaces.GetArray();
    int const lWords = pLists.mFaces.GetCount();
    // Coloured faces map materials by polygon, the others to index 0; a mesh
    // without colours gets no material element at all.
    bool const lColored = lWords >= 1 && lFaces[0];
    if (lColored) lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
    int lMaterialOf[256];
    for (int& lEntry : lMaterialOf) lEntry = -2;  // not looked up yet
    // Records start at word 2, behind the flag word and one more. A record of n corners takes 2 +
    // n words, so a triangle at 2 is followed by one at 7. A count that would reach past the end
    // stops the walk.
    for (int i = 2; i + 2 <= lWords;) {
        int const lCount = lFaces[i];
        int const lColor = lFaces[i + 1];
        if (lCount < 0 || lCount > lWords - i - 2) break;
        int lMaterial = lColored ? 0 : -1;
        if (lColored && IsTableColor(lColor)) {
            // Each colour is added to the mesh once and its index reused. The mark -2 differs from
            // -1, which records a failed material, so a failure is not tried again for every face.
            if (lMaterialOf[lColor] == -2) {
                KVynMaterial* lShared = GetMaterial(lColor);
                lMaterialOf[lColor] = lShared ? lMesh->AddMaterial(lShared, 0) : -1;
            }
            lMaterial = lMaterialOf[lColor];
        }
        lMesh->BeginPolygon(lMaterial, -1, -1);
        for (int k = 0; k < lCount; ++k) lMesh->AddPolygon(lFaces[i + 2 + k], -1);
        lMesh->EndPolygon();
        i += 2 + lCount;
    }
    return lMesh;
}

}  // namespace vynsdk_400
