// The export of polygon meshes: points, polygons and normals from the host
// mesh, vertex colours, per-polygon materials with one default shader, UV
// sets into the texture layers; and the hard-edge split of finished meshes.
//
// Every host answer is checked before it indexes anything: a mesh whose
// topology the host cannot give, or gives out of bounds, is left out and
// the node flagged as mismatched, as for a mesh whose deformers change it.
#include <cmath>
#include <cstdint>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "host/export/klayermapping.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskconfirmdialog.h"
#include "host/vynveskhostrestore.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "kernel/io/vynlogfile.h"
#include "vesk/mdgmodifier.h"
#include "vesk/mfnlambertshader.h"
#include "vesk/mfnmesh.h"
#include "vesk/mitmeshpolygon.h"
#include "vesk/mitmeshvertex.h"

namespace vynsdk_400 {

namespace {

char const kWarningTitle[] = "VYN Export Warning";
char const kMismatchText[] = "Mismatched number of vertices between the original and the final mesh of the node:  ";
char const kHistoryText[] = "This problem is most likely caused by unsupported operators in the construction hystory.";
// Split reports listed in the dialog, at most.
int const kListedSplits = 39;

VynVeskUserParams& Params() { return VynVeskUserParams::Instance(); }

void Log(VynLogFile* pLog, char const* pLine) {
    if (pLog) *pLog += pLine;
}

void ShowWarning(KString const& pText) {
    if (!Params().GetBoolParam(VynVeskUserParams::kExportShowUI)) return;
    VynVeskConfirmDialog::ShowMessage(kWarningTitle, pText.ToChars());
}

// The temporary default shader goes on every way out, through the API: no
// host text carries its name. When the host refuses now, the export's
// restore tries again as the export ends.
class DefaultShaderGuard {
public:
    explicit DefaultShaderGuard(VynVeskHostRestore* pRestore) : mRestore(pRestore) {}
    ~DefaultShaderGuard() {
        if (mShader.isNull()) return;
        MDGModifier lModifier;
        MStatus s = lModifier.deleteNode(mShader);
        if (s) s = lModifier.doIt();
        if (s) return;
        s.perror("Cannot delete the default shader");
        if (mRestore) mRestore->DeleteLater(mShader);
    }
    MObject mShader;

private:
    VynVeskHostRestore* mRestore;
};

// Element of a layer, made when missing.
KVynLayerElementUV* UVsOf(KVynLayer& pLayer) {
    if (!pLayer.GetUVs()) pLayer.SetUVs(new KVynLayerElementUV);
    return pLayer.GetUVs();
}

// Layer pIndex of the mesh, created (with the ones before it) when the
// index is within reach; null otherwise.
KVynLayer* LayerOf(KVynMesh& pMesh, int pIndex) {
    if (pIndex < 0) return nullptr;
    if (pIndex >= pMesh.GetLayerCount()) {
        if (!pMesh.CanReachLayer(static_cast<unsigned>(pIndex))) return nullptr;
        while (pMesh.GetLayerCount() <= pIndex)
            if (pMesh.CreateLayer() < 0) return nullptr;
    }
    return pMesh.GetLayer(pIndex);
}

bool HasLayerZero(KLayerMapping const& pMapping) {
    for (int i = 0; i < pMapping.GetLayerCount(); ++i)
        if (pMapping.GetLayer(i) == 0) return true;
    return false;
}

}  // namespace

void VynVeskExport::WriteNodeMesh(MFnMesh& pFinalMesh, VynVeskNode* pNode, MObject& pUndeformed, MObject& pPointSource) {
    if (!pNode) return;
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    if (!lMesh) return;
    KString lNodeName(pNode->GetName());
    // A mesh the export cannot take whole: logged, no geometry, flagged.
    auto Reject = [&](char const* pWhat) {
        Log(mLog, (KString(kWarningTitle) + ": The mesh of the node " + lNodeName + " is left out: " + pWhat).ToChars());
        Log(mLog, "");
        pNode->mMeshMismatch = true;
    };

    // 2. The undeformed and the final mesh must agree.
    MStatus s;
    MFnMesh lUndeformed(pUndeformed, &s);
    if (!s) return Reject("the mesh before deformation cannot be read.");
    MStatus s1, s2, s3, s4, s5, s6;
    int lVertexCount = lUndeformed.numVertices(&s1);
    int lPolygonCount = lUndeformed.numPolygons(&s2);
    int lFaceVertexCount = lUndeformed.numFaceVertices(&s3);
    int lFinalVertices = pFinalMesh.numVertices(&s4);
    int lFinalPolygons = pFinalMesh.numPolygons(&s5);
    int lFinalFaceVertices = pFinalMesh.numFaceVertices(&s6);
    if (!s1 || !s2 || !s3 || !s4 || !s5 || !s6 || lVertexCount < 0 || lPolygonCount < 0 || lFaceVertexCount < 0)
        return Reject("the host does not give its counts.");
    bool lMatch = lVertexCount == lFinalVertices && lPolygonCount == lFinalPolygons && lFaceVertexCount == lFinalFaceVertices;
    // Two meshes: the polygon sizes must agree too, for the normals of one
    // are read with the polygons of the other.
    if (lMatch && !(pUndeformed == pFinalMesh.object())) {
        for (int p = 0; p < lPolygonCount && lMatch; ++p) {
            MStatus a, b;
            int n = lUndeformed.polygonVertexCount(p, &a);
            lMatch = a && n == pFinalMesh.polygonVertexCount(p, &b) && b;
        }
    }
    if (!lMatch) {
        Log(mLog, (KString(kWarningTitle) + ": " + kMismatchText + lNodeName).ToChars());
        Log(mLog, kHistoryText);
        Log(mLog, "");
        ShowWarning(KString(kMismatchText) + lNodeName + "\\n\\n" + kHistoryText);
        pNode->mMeshMismatch = true;
        return;
    }

    // 4-5.
    lMesh->InitControlPoints(lVertexCount);
    if (lMesh->GetControlPointsCount() != lVertexCount) return Reject("out of memory.");
    int lNormalCount = lUndeformed.numNormals(&s);
    MFloatVectorArray lNormalTable;
    if (!s || !lUndeformed.getNormals(lNormalTable, MSpace::kObject)) return Reject("the host does not give its normals.");
    MDagPath lShapePath;
    if (!pFinalMesh.getPath(lShapePath) || !lShapePath.extendToShape()) return Reject("the shape has no path.");
    unsigned lInstance = 0;
    if (lShapePath.isInstanced()) lInstance = lShapePath.instanceNumber();

    // 6. Normal mode.
    bool lPerPolygonVertex =
        Params().GetBoolParam(VynVeskUserParams::kExportHardEdges) && lNormalCount > lVertexCount;

    // 7-8. Points and, by control point, normals. The point source, when
    // given, supplies the points and averaged normals.
    MFnMesh lPointFn;
    bool lPointSource = !pPointSource.isNull() && lPointFn.setObject(pPointSource);
    MFnMesh& lPoints = lPointSource ? lPointFn : lUndeformed;
    MPointArray lHostPoints;
    if (!lPoints.getPoints(lHostPoints, MSpace::kObject) || lHostPoints.length() != static_cast<unsigned>(lVertexCount))
        return Reject("the host does not give its points.");
    KVynVector4* lControlPoints = lMesh->GetControlPoints();
    for (int i = 0; i < lVertexCount; ++i) {
        MPoint const& p = lHostPoints[static_cast<unsigned>(i)];
        lControlPoints[i] = KVynVector4(p.x, p.y, p.z, p.w);
    }
    if (!lPerPolygonVertex) {
        MItMeshVertex lVertices(lShapePath, &s);
        if (!s) return Reject("no vertex iterator.");
        lMesh->InitNormals(0);
        KVynVector4* lNormals = lMesh->GetNormals();
        if (lVertexCount > 0 && !lNormals) return Reject("out of memory.");
        MVectorArray lVertexNormals;
        for (int i = 0; i < lVertexCount; ++i, lVertices.next()) {
            if (lVertices.isDone()) return Reject("the vertex iterator ends early.");
            MVector n(0.0, 0.0, 0.0);
            if (!lVertices.getNormals(lVertexNormals, MSpace::kObject) || lVertexNormals.length() != 1) {
                // Several normals, or none given: the averaged one.
                if (!lPoints.getVertexNormal(i, n, MSpace::kObject)) n = MVector(0.0, 0.0, 0.0);
            } else {
                n = lVertexNormals[0];
            }
            lNormals[i] = KVynVector4(n.x, n.y, n.z, 1.0);
        }
    } else {
        // One normal per polygon vertex, in polygon order.
        lMesh->InitNormals(lFaceVertexCount);
    }

    // 10. Polygons, with sizes and indices from the final mesh's iterator.
    {
        MItMeshPolygon lPolygons(lShapePath, &s);
        if (!s) return Reject("no polygon iterator.");
        KVynVector4* lNormals = lPerPolygonVertex ? lMesh->GetNormals() : nullptr;
        if (lPerPolygonVertex && lFaceVertexCount > 0 && !lNormals) return Reject("out of memory.");
        int lPosition = 0;
        for (int p = 0; p < lPolygonCount; ++p, lPolygons.next()) {
            if (lPolygons.isDone()) return Reject("the polygon iterator ends early.");
            unsigned lSize = lPolygons.polygonVertexCount(&s);
            if (!s || lSize > static_cast<unsigned>(lFaceVertexCount - lPosition)) return Reject("a polygon size out of bounds.");
            lMesh->BeginPolygon(-1, -1, -1);
            for (unsigned j = 0; j < lSize; ++j, ++lPosition) {
                int v = lPolygons.vertexIndex(static_cast<int>(j), &s);
                if (!s || v < 0 || v >= lVertexCount) return Reject("a vertex index out of bounds.");
                lMesh->AddPolygon(v, -1);
                if (!lPerPolygonVertex) continue;
                int n = lPolygons.normalIndex(static_cast<int>(j), &s);
                if (!s || n < 0 || static_cast<unsigned>(n) >= lNormalTable.length()) return Reject("a normal index out of bounds.");
                MFloatVector const& f = lNormalTable[static_cast<unsigned>(n)];
                lNormals[lPosition] = KVynVector4(f.x, f.y, f.z, 1.0);
            }
            lMesh->EndPolygon();
        }
        if (lPosition != lFaceVertexCount || lMesh->GetPolygonCount() != lPolygonCount) return Reject("the polygons do not add up.");
    }
    // 3. The whole topology is in: the node takes the mesh.
    pNode->SetNodeAttribute(lMesh);
    pNode->SetShadingMode(KVynNode::eTextureShading);

    // 11.
    SetVertexColors(lMesh, pFinalMesh);

    // 12. Shaders of the instance.
    MObjectArray lGroups;
    MIntArray lShaderIndices;
    if (!pFinalMesh.getConnectedShaders(lInstance, lGroups, lShaderIndices)) {
        Log(mLog, (KString(kWarningTitle) + ": The shaders of the mesh " + lNodeName + " cannot be read; it is exported without materials.").ToChars());
        return;
    }
    if (lShaderIndices.length() != static_cast<unsigned>(lPolygonCount)) {
        Log(mLog, (KString(kWarningTitle) + ": The host gives no shader index per polygon for " + lNodeName + "; it is exported without materials.").ToChars());
        return;
    }

    // 13. The shader list: one entry per distinct host index; index -1 and
    // groups without a surface shader share the one default shader. An
    // index outside the host's groups counts as -1.
    int const lGroupCount = static_cast<int>(lGroups.length());
    std::vector<int> lEntryOfIndex(static_cast<size_t>(lGroupCount) + 1, -1);  // host index + 1 -> entry
    std::vector<MObject> lShaders;
    DefaultShaderGuard lDefault(mRestore);
    MObject lDefaultShader;  // what the lookup yields for the default node
    bool lDefaultMade = false;
    bool lOutOfRange = false;
    std::vector<int> lPolygonEntry(static_cast<size_t>(lPolygonCount), -1);
    for (int p = 0; p < lPolygonCount; ++p) {
        int lIndex = lShaderIndices[static_cast<unsigned>(p)];
        if (lIndex < -1 || lIndex >= lGroupCount) {
            lOutOfRange = true;
            lIndex = -1;
        }
        int& lEntry = lEntryOfIndex[static_cast<size_t>(lIndex + 1)];
        if (lEntry < 0) {
            MObject lShader;
            if (lIndex >= 0) lShader = FindShader(lGroups[static_cast<unsigned>(lIndex)]);
            if (lShader.isNull()) {
                if (!lDefaultMade) {
                    MFnPhongShader lPhong;
                    MObject lNew = lPhong.create(true, &s);
                    if (!s || lNew.isNull()) {
                        s.perror("Cannot create default shader");
                    } else {
                        lDefault.mShader = lNew;
                        lDefaultMade = true;
                        lPhong.setName("Default_Material");
                        lPhong.setCosPower(3.0f);
                        lPhong.setSpecularColor(MColor(0.3f, 0.3f, 0.3f, 1.0f));
                        lPhong.setColor(MColor(0.5f, 0.5f, 0.5f, 1.0f));
                        lPhong.setTransparency(MColor(0.0f, 0.0f, 0.0f, 1.0f));
                        lPhong.setAmbientColor(MColor(0.4f, 0.4f, 0.4f, 1.0f));
                        lDefaultShader = FindShader(lNew);
                    }
                }
                // Without a default shader the polygons still get an entry:
                // a null shader, whose material takes the grey defaults.
                lShader = lDefaultMade ? lDefaultShader : MObject();
            }
            lEntry = static_cast<int>(lShaders.size());
            lShaders.push_back(lShader);
        }
        lPolygonEntry[static_cast<size_t>(p)] = lEntry;
    }
    if (lOutOfRange) Log(mLog, (KString(kWarningTitle) + ": Shader indices out of range on " + lNodeName + " taken as no shader.").ToChars());

    // 14. One mapping per entry. Every mapping records layer 0, so that each
    // polygon gets its material index.
    std::vector<std::unique_ptr<KLayerMapping>> lMappings;
    lMappings.reserve(lShaders.size());
    bool lTextured = false;
    for (MObject& lShader : lShaders) {
        lMappings.emplace_back(new KLayerMapping(lPolygonCount, KVynLayerElement::kAllSame, KVynLayerElement::kByPolygon, KVynLayerElement::kAllSame));
        KLayerMapping& m = *lMappings.back();
        if (DefineTextures(lShader, pNode, m)) lTextured = true;
        if (!HasLayerZero(m)) m.AddData(0, -1, MObject());
    }

    // 15. Use counts per polygon.
    for (int p = 0; p < lPolygonCount; ++p) lMappings[static_cast<size_t>(lPolygonEntry[static_cast<size_t>(p)])]->AddPolygonUse();

    // 16. Texture mapping modes: layer 0 by polygon, other layers by polygon
    // only when some polygons do not use the texture.
    for (auto& m : lMappings) {
        if (!m->HasData()) continue;
        for (int j = 0; j < m->GetLayerCount(); ++j) {
            int lLayerIndex = m->GetLayer(j);
            int k = m->KeyOfLayer(j);
            if (k < 0 || m->GetTextureObject(k).isNull()) continue;
            KVynLayer* lLayer = lLayerIndex < lMesh->GetLayerCount() ? lMesh->GetLayer(lLayerIndex) : nullptr;
            KVynLayerElementTexture* lTextures = lLayer ? lLayer->GetTextures() : nullptr;
            if (!lTextures) continue;
            KVynLayerElement::EMappingMode lMode =
                lLayerIndex == 0 || m->GetUseCount(k) < lPolygonCount ? KVynLayerElement::kByPolygon : KVynLayerElement::kAllSame;
            if (lTextures->mappingMode != lMode) lTextures->mappingMode = lMode;
        }
    }

    // 17. UV sets.
    MStringArray lSetNames;
    if (!pFinalMesh.getUVSetNames(lSetNames)) lSetNames.clear();
    std::vector<MObjectArray> lSetTextures(lSetNames.length());
    bool lAnyAssociated = false;
    for (unsigned i = 0; i < lSetNames.length(); ++i) {
        if (!pFinalMesh.getAssociatedUVSetTextures(lSetNames[i], lSetTextures[i])) lSetTextures[i].clear();
        if (lSetTextures[i].length() > 0) lAnyAssociated = true;
    }
    std::vector<KVynVector2> lUVs;
    std::vector<int> lIds;
    for (unsigned lSet = 0; lSet < lSetNames.length(); ++lSet) {
        if (lAnyAssociated && lSetTextures[lSet].length() == 0) continue;
        int lUVCount = pFinalMesh.numUVs(&lSetNames[lSet], &s);
        if (!s || lUVCount <= 0) continue;
        MFloatArray u, v;
        if (!pFinalMesh.getUVs(u, v, &lSetNames[lSet]) || u.length() != v.length()) {
            Log(mLog, (KString(kWarningTitle) + ": The UV set " + lSetNames[lSet].asChar() + " of " + lNodeName + " cannot be read.").ToChars());
            continue;
        }
        int const lDirect = static_cast<int>(u.length());
        lUVs.assign(static_cast<size_t>(lDirect), KVynVector2());
        for (int i = 0; i < lDirect; ++i) lUVs[static_cast<size_t>(i)] = KVynVector2(u[static_cast<unsigned>(i)], v[static_cast<unsigned>(i)]);
        // A polygon vertex without a UV (or with one the set does not hold)
        // points at one (0, 0) added at the end.
        lIds.assign(static_cast<size_t>(lFaceVertexCount), 0);
        bool lAdded = false;
        int lPosition = 0;
        for (int p = 0; p < lPolygonCount; ++p) {
            int lSize = lMesh->GetPolygonSize(p);
            for (int j = 0; j < lSize; ++j, ++lPosition) {
                int lId = -1;
                if (!pFinalMesh.getPolygonUVid(p, j, lId, &lSetNames[lSet])) lId = -1;
                if (lId < 0 || lId >= lDirect) {
                    if (!lAdded) {
                        lUVs.push_back(KVynVector2(0.0, 0.0));
                        lAdded = true;
                    }
                    lId = lDirect;
                }
                lIds[static_cast<size_t>(lPosition)] = lId;
            }
        }
        auto Write = [&](int pLayerIndex) {
            KVynLayer* lLayer = LayerOf(*lMesh, pLayerIndex);
            KVynLayerElementUV* e = lLayer ? UVsOf(*lLayer) : nullptr;
            if (!e) return;
            e->mappingMode = KVynLayerElement::kByPolygonVertex;
            e->referenceMode = KVynLayerElement::kIndexToDirect;
            e->directArray.Clear();
            e->directArray.SetCount(static_cast<int>(lUVs.size()));
            for (size_t i = 0; i < lUVs.size() && static_cast<int>(i) < e->directArray.GetCount(); ++i) e->directArray[static_cast<int>(i)] = lUVs[i];
            e->indexArray.Clear();
            e->indexArray.SetCount(static_cast<int>(lIds.size()));
            for (size_t i = 0; i < lIds.size() && static_cast<int>(i) < e->indexArray.GetCount(); ++i) e->indexArray[static_cast<int>(i)] = lIds[i];
        };
        MObjectArray const& lTextures = lSetTextures[lSet];
        if (lTextures.length() == 0) {
            Write(0);
            continue;
        }
        for (auto& m : lMappings)
            for (unsigned t = 0; t < lTextures.length(); ++t) {
                int k = m->FindTextureObject(lTextures[t]);
                if (k >= 0) Write(m->GetKey(k).mLayer);
            }
    }

    // 18-19. Materials, once per mapping; by polygon when neighbours differ.
    KVynGeometry* lGeometry = lMesh;
    bool lDiffer = false;
    int lPrevious = 0;
    for (int p = 0; p < lPolygonCount; ++p) {
        KLayerMapping& m = *lMappings[static_cast<size_t>(lPolygonEntry[static_cast<size_t>(p)])];
        int lIndex = DefineMappingMaterial(m, lGeometry);
        if (p > 0 && lIndex != lPrevious) lDiffer = true;
        lPrevious = lIndex;
    }
    if (lDiffer)
        for (auto& m : lMappings) m->mMaterialMode = KVynLayerElement::kByPolygon;

    // 20. A polygon whose shader puts nothing on a layer that textures by
    // polygon gets "no texture" there, so that every such layer keeps one
    // index per polygon.
    for (int p = 0; p < lPolygonCount; ++p) {
        KLayerMapping* m = lMappings[static_cast<size_t>(lPolygonEntry[static_cast<size_t>(p)])].get();
        if (m->HasData()) FillLayerData(m, lGeometry, lTextured);
        for (int l = 0; l < lMesh->GetLayerCount(); ++l) {
            KVynLayerElementTexture* t = lMesh->GetLayer(l) ? lMesh->GetLayer(l)->GetTextures() : nullptr;
            if (!t || t->mappingMode != KVynLayerElement::kByPolygon) continue;
            while (t->indexArray.GetCount() < p + 1)
                if (t->indexArray.Add(-1) < 0) break;
        }
    }
    // 21-22: the guard deletes the default shader, the mappings go with
    // their owner.
}

bool VynVeskExport::SetVertexColors(KVynMesh* pMesh, MFnMesh& pFinalMesh) {
    if (!pMesh) return true;
    MColorArray lColors;
    MStatus s = pFinalMesh.getFaceVertexColors(lColors);
    if (!s) {
        s.perror("MFnMesh::getFaceVertexColors");
        return true;
    }
    unsigned const n = lColors.length();
    bool lAnySet = false;
    for (unsigned i = 0; i < n && !lAnySet; ++i) {
        MColor const& c = lColors[i];
        lAnySet = c.r >= 0.0f && c.g >= 0.0f && c.b >= 0.0f && c.a >= 0.0f;
    }
    if (!lAnySet) return true;

    KVynLayer* lLayer = pMesh->GetLayer(0, KVynLayerElement::kVertexColorsElement);
    if (!lLayer) {
        lLayer = LayerOf(*pMesh, 0);
        if (!lLayer) return true;
        if (!lLayer->GetVertexColors()) lLayer->SetVertexColors(new KVynLayerElementVertexColor);
    }
    KVynLayerElementVertexColor* e = lLayer->GetVertexColors();
    if (!e) return true;
    e->mappingMode = KVynLayerElement::kByPolygonVertex;
    e->referenceMode = KVynLayerElement::kIndexToDirect;
    e->directArray.Clear();
    e->directArray.SetCount(static_cast<int>(n));
    if (e->directArray.GetCount() != static_cast<int>(n)) return true;
    for (unsigned i = 0; i < n; ++i) {
        MColor const& c = lColors[i];
        e->directArray[static_cast<int>(i)] = KVynColor(c.r, c.g, c.b, c.a);
    }
    e->indexArray.Clear();

    MDagPath lShapePath;
    if (!pFinalMesh.getPath(lShapePath) || !lShapePath.extendToShape()) return false;
    MItMeshPolygon lPolygons(lShapePath, &s);
    if (!s) return false;
    // An unset colour (index -1) or one the array does not hold points at
    // one white colour added at the end.
    int lExtra = -1;
    e->indexArray.Reserve(pMesh->GetPolygonVertexCount());
    for (int p = 0; !lPolygons.isDone(); ++p, lPolygons.next()) {
        unsigned lSize = lPolygons.polygonVertexCount(&s);
        if (!s) break;
        for (unsigned j = 0; j < lSize; ++j) {
            int lIndex = -1;
            if (!pFinalMesh.getFaceVertexColorIndex(p, static_cast<int>(j), lIndex)) lIndex = -1;
            if (lIndex < 0 || static_cast<unsigned>(lIndex) >= n) {
                if (lExtra < 0) lExtra = e->directArray.Add(KVynColor(1.0, 1.0, 1.0, 1.0));
                lIndex = lExtra;
            }
            e->indexArray.Add(lIndex);
        }
    }
    // One index per polygon vertex of the exported mesh, whatever the
    // iterator gave.
    int const lCorners = pMesh->GetPolygonVertexCount();
    if (e->indexArray.GetCount() > lCorners) e->indexArray.SetCount(lCorners);
    while (e->indexArray.GetCount() < lCorners) {
        if (lExtra < 0) lExtra = e->directArray.Add(KVynColor(1.0, 1.0, 1.0, 1.0));
        if (e->indexArray.Add(lExtra) < 0) break;
    }
    return true;
}

void VynVeskExport::SplitMeshOnNormalPerPolyVertex(VynVeskNode* pRoot) {
    // Iterative: deep chains must not exhaust the stack.
    std::vector<KVynNode*> lWork;
    if (pRoot) lWork.push_back(pRoot);
    while (!lWork.empty()) {
        KVynNode* lNode = lWork.back();
        lWork.pop_back();
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) lWork.push_back(lNode->GetChild(i));
        KVynMesh* lMesh = lNode->GetMesh();
        if (!lMesh || lMesh->GetNormalsMappingType() != KVynMesh::kMeshByPolygonVertex) continue;
        KArrayTemplate<int> lMerge;
        if (lMesh->BuildMergeList(lMerge, KVynMesh::kSplitNormals, true)) {
            KString lDialog;
            int lMessages = 0;
            for (int i = 0; i < lMerge.GetCount(); ++i) {
                if (lMerge[i] == i) continue;
                KString lLine("Vertices ");
                lLine += KString(lMerge[i]);
                lLine += " and ";
                lLine += KString(i);
                lLine += " of mesh ";
                lLine += lNode->GetName();
                lLine += " have the same 3D coordinate.";
                Log(mLog, lLine.ToChars());
                if (lMessages < kListedSplits) {
                    lDialog += lLine;
                    lDialog += "\\n";
                }
                ++lMessages;
            }
            if (lMessages > 0) {
                lDialog += "\\n\\n";
                lDialog += "The import [Add to new scene] process will most likely produce erroneous results.";
                lDialog += "\\n";
                ShowWarning(lDialog);
            }
        }
        KVynMesh::KSplitList lSplit;
        if (lMesh->BuildSplitList(lSplit, KVynMesh::kSplitNormals)) lMesh->SplitPointsForHardEdge(lSplit);
        KVynMesh::ClearSplitList(lSplit);
    }
}

}  // namespace vynsdk_400
