// Meshes and layer elements for the geometry writer tests: small meshes
// built from polygon lists, elements set in chosen layers, whole scenes
// written through either writer and read back, and the written file's
// fields looked up by name.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmesh.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/vyn/kvynfileheaderinfo.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/support/fieldtree.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

namespace vyntest {

using Polygons = std::vector<std::vector<int>>;

// pPoints control points (x = index, y = index squared, z = 1) and the
// polygons, each with group pGroup.
inline vynsdk_400::KVynMesh* MakeMesh(vynsdk_400::KVynSdkManager& pManager, int pPoints, Polygons const& pPolygons,
                                      int pGroup = -1) {
    vynsdk_400::KVynMesh* lMesh = pManager.CreateKVynMesh();
    lMesh->InitControlPoints(pPoints);
    for (int i = 0; i < pPoints; ++i)
        lMesh->GetControlPoints()[i] = KVynVector4(i, i * i, 1.0, 1.0);
    for (std::vector<int> const& lPolygon : pPolygons) {
        lMesh->BeginPolygon(-1, -1, pGroup);
        for (int lPoint : lPolygon) lMesh->AddPolygon(lPoint);
        lMesh->EndPolygon();
    }
    return lMesh;
}

// A node holding the attribute under pParent (the scene root when null).
inline vynsdk_400::KVynNode* AttachNode(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene,
                                        char const* pName, vynsdk_400::KVynNodeAttribute* pAttribute,
                                        vynsdk_400::KVynNode* pParent = nullptr) {
    vynsdk_400::KVynNode* lNode = pManager.CreateKVynNode(pName);
    if (pAttribute) lNode->SetNodeAttribute(pAttribute);
    (pParent ? pParent : pScene.GetRootNode())->AddChild(lNode);
    return lNode;
}

// Layer pIndex of the geometry, made (with those before it) when missing.
inline vynsdk_400::KVynLayer* LayerAt(vynsdk_400::KVynLayerContainer& pGeometry, int pIndex) {
    while (pGeometry.GetLayerCount() <= pIndex) pGeometry.CreateLayer();
    return pGeometry.GetLayer(pIndex);
}

// A new element with its modes; the caller hands it to a layer slot.
template <class Element>
Element* NewElement(vynsdk_400::KVynLayerElement::EMappingMode pMapping,
                    vynsdk_400::KVynLayerElement::EReferenceMode pReference, std::initializer_list<int> pIndex = {}) {
    Element* lElement = new Element;
    lElement->mappingMode = pMapping;
    lElement->referenceMode = pReference;
    for (int lEntry : pIndex) lElement->indexArray.Add(lEntry);
    return lElement;
}

inline vynsdk_400::KVynLayerElementNormal* NewNormals(vynsdk_400::KVynLayerElement::EMappingMode pMapping,
                                                      vynsdk_400::KVynLayerElement::EReferenceMode pReference,
                                                      std::vector<KVynVector4> const& pNormals,
                                                      std::initializer_list<int> pIndex = {}) {
    auto* lElement = NewElement<vynsdk_400::KVynLayerElementNormal>(pMapping, pReference, pIndex);
    for (KVynVector4 const& lNormal : pNormals) lElement->directArray.Add(lNormal);
    return lElement;
}

inline vynsdk_400::KVynLayerElementUV* NewUVs(vynsdk_400::KVynLayerElement::EMappingMode pMapping,
                                              vynsdk_400::KVynLayerElement::EReferenceMode pReference,
                                              std::vector<KVynVector2> const& pUVs,
                                              std::initializer_list<int> pIndex = {}) {
    auto* lElement = NewElement<vynsdk_400::KVynLayerElementUV>(pMapping, pReference, pIndex);
    for (KVynVector2 const& lUV : pUVs) lElement->directArray.Add(lUV);
    return lElement;
}

// pCount UVs, all different.
inline std::vector<KVynVector2> PointUVs(int pCount) {
    std::vector<KVynVector2> lUVs;
    for (int i = 0; i < pCount; ++i) lUVs.emplace_back(0.125 * i, 1.0 - 0.25 * i);
    return lUVs;
}

// What pBody writes through the block writer, alone in a text file of the
// writer's layout (no frame, no sections around it).
template <class Writer>
void WriteBlocks(BlockWriter<Writer>& pWriter, std::string const& pPath, bool pVersion5,
                 std::function<void()> const& pBody) {
    vynsdk_400::IVynObject* lLayer = vynsdk_400::KVynObjectCreate();
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = pVersion5 ? 5800 : 6000;
    EXPECT_TRUE(lLayer->ProjectCreate(pPath.c_str(), false, false, &lInfo));
    lLayer->SetIsBeforeVersion6(pVersion5);
    vynsdk_400::KStreamOptionsVyn* lOptions = vynsdk_400::KStreamOptionsVynCreate();
    pWriter.Use(lLayer, lOptions);
    pBody();
    EXPECT_EQ(-1, lLayer->GetLastErrorID()) << lLayer->GetLastErrorString();
    pWriter.Use(nullptr, nullptr);
    EXPECT_TRUE(lLayer->ProjectClose());
    lLayer->Destroy(0);
    lOptions->Destroy(0);
}

// A version-6 writer whose geometry base writes into a file of its own.
class GeometryWriter6 {
public:
    explicit GeometryWriter6(vynsdk_400::KVynSdkManager& pManager)
        : mExporter(pManager), mWriter(pManager, mExporter) {}
    std::string WriteGeometry(std::string const& pPath, vynsdk_400::KVynGeometry& pGeometry) {
        WriteBlocks(mWriter, pPath, false, [&] { mWriter.WriteKVynGeometry(pGeometry); });
        return pPath;
    }
    vynsdk_400::KVynWriterVynCommon& Writer() { return mWriter; }

private:
    vynsdk_400::KVynExporter mExporter;
    BlockWriter6 mWriter;
};

// The scene through the writer of the layout in the mode; the text of the
// write's error, or "" when it succeeded.
inline std::string WriteScene(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene, int pLayout,
                              int pMode, std::string const& pPath) {
    WriteResult const lResult = WriteWithWriter(pManager, pScene, pLayout, pMode, pPath);
    if (lResult.Ok()) return "";
    return "error " + std::to_string(lResult.mError) + ": " + lResult.mText;
}

// The values of every instance of a field of the file, one text each
// ("0 1 -3"), through the field-tree dump.
inline std::vector<std::string> FieldValues(std::string const& pPath, std::string const& pName) {
    std::vector<std::string> lValues;
    for (std::string const& lLine : FieldLines(DumpFieldTree(pPath), pName)) {
        std::string lRest = lLine.substr(pName.size() + 1);
        if (!lRest.empty() && lRest[0] == ' ') lRest.erase(0, 1);
        if (lRest.size() >= 2 && lRest.compare(lRest.size() - 2, 2, " {") == 0) lRest.erase(lRest.size() - 2);
        if (lRest == "{") lRest.clear();
        lValues.push_back(lRest);
    }
    return lValues;
}

// The first instance's values, "" when there is none.
inline std::string FieldValue(std::string const& pPath, std::string const& pName) {
    std::vector<std::string> const lValues = FieldValues(pPath, pName);
    return lValues.empty() ? std::string() : lValues.front();
}

inline bool HasField(std::string const& pPath, std::string const& pName) {
    return !FieldLines(DumpFieldTree(pPath), pName).empty();
}

// The node of the name in the read scene, wherever it hangs.
inline vynsdk_400::KVynNode* FindRead(vynsdk_400::KVynScene& pScene, char const* pName) {
    return pScene.GetRootNode()->FindChild(pName, true, false);
}

// A pivot of translation, rotation (degrees) and scaling.
inline KVynXMatrix Pivot(KVynVector4 const& pT, KVynVector4 const& pR, KVynVector4 const& pS) {
    return KVynXMatrix(pT, pR, pS);
}

}  // namespace vyntest
