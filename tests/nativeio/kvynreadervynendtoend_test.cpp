// A hand-made version-6 file read through the importer as the host reads
// one, and every part of the scene checked. The fixture writes one scene file
// from parts, so that later cases can add objects, connections and takes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "tests/support/curvekeys.h"
#include "tests/support/nativefile.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDefinitions;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteObject;
using vyntest::WriteString;

namespace {

// Writes a small scene to a text file, imports it and compares the resulting scene with what was
// written. The EndToEnd constructor fills lists of objects, connections and takes; Import has
// WriteScene turn them into file sections and then lets the importer read the file into mScene,
// which the test walks from the root node down. Changes to the lists count only before Import.
// Number makes a body that writes a single integer, used here as the index that follows a layer
// field's name.
NativeBody Number(int pValue) {
    return [pValue](KVyn& f) { f.FieldWriteI(pValue); };
}

// The scene file in parts: object types, objects, connections and takes.
// Each part is a list a case can grow before Import writes and reads it.
struct EndToEnd : ::testing::Test {
    // One entry of the "Objects" section. The three strings go to WriteObject as they are, and
    // mBlock writes the fields inside the entry; it may be an empty NativeBody, as for the
    // material.
    struct Object {
        std::string mType;
        std::string mName;
        std::string mSubType;
        NativeBody mBlock;
    };

    EndToEnd() {
        mScene = mManager.CreateKVynScene();
        // A null parent under the scene root, a quad mesh child with a
        // material, and one take moving the child along X.
        // A model block without "Type" is a mesh.
        mObjects.push_back({"Model", "Model::Parent", "Null", [](KVyn& f) { WriteString(f, "Type", "Null"); }});
        mObjects.push_back({"Model", "Model::Quad", "Mesh", [](KVyn& f) {
                                // Three numbers a point, so twelve make four: (0,0,0), (1,0,0),
                                // (1,1,0) and (0,1,0).
                                WriteDoubles(f, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
                                // A negative index closes the polygon and stands for its own
                                // negation minus one: -4 means 4 - 1 = point 3. The quad is
                                // therefore 0, 1, 2, 3, which is what the test reads back.
                                WriteInts(f, "PolygonVertexIndex", {0, 1, 2, -4});
                                // "AllSame" needs a single index for the whole mesh. Its 0 picks
                                // the first material connected to the model, since the block
                                // itself holds no material.
                                WriteField(f, "LayerElementMaterial", Number(0), [](KVyn& g) {
                                    WriteInts(g, "Version", {101});
                                    WriteString(g, "MappingInformationType", "AllSame");
                                    WriteString(g, "ReferenceInformationType", "IndexToDirect");
                                    WriteInts(g, "Materials", {0});
                                });
                                WriteField(f, "Layer", Number(0), [](KVyn& g) {
                                    WriteInts(g, "Version", {100});
                                    // The layer refers to the element by type name and index. The
                                    // 0 in "TypedIndex" has to match the 0 written after
                                    // "LayerElementMaterial" above.
                                    WriteField(g, "LayerElement", NativeBody(), [](KVyn& h) {
                                        WriteString(h, "Type", "LayerElementMaterial");
                                        WriteInts(h, "TypedIndex", {0});
                                    });
                                });
                            }});
        mObjects.push_back({"Material", "Material::Red", "", NativeBody()});
        // Each entry gives the kind of link, then the child, then the parent. Links go by name, so
        // the spelling must match that in mObjects; "Model::Scene" is the scene root and has no
        // entry there.
        mConnections = {{"OO", "Model::Parent", "Model::Scene"},
                        {"OO", "Model::Quad", "Model::Parent"},
                        {"OO", "Material::Red", "Model::Quad"}};
        // Has to match the name of one of the takes below.
        mCurrentTake = "Take 001";
        mTakes.push_back({"Take 001", [](KVyn& t) {
                              t.FieldWriteBegin("LocalTime");
                              // A span from 0 to one second; the test finds its end again in
                              // mLocalTimeSpanStop.
                              t.FieldWriteTS(KTimeSpan(KTime(0), vyntest::Seconds(1.0)));
                              t.FieldWriteEnd();
                              // The value after "Model" names the object that the channels belong
                              // to. Only the quad is named, with X going from 0 at 0 s to 5 at 1
                              // s.
                              WriteField(
                                  t, "Model", [](KVyn& v) { v.FieldWriteC("Model::Quad"); },
                                  [](KVyn& b) { WriteTranslationX(b, {0.0, 1.0}, {0.0f, 5.0f}); });
                          }});
    }
    ~EndToEnd() override {
        // Import creates the importer, so the pointer is still null if a case never called it.
        // Destroying it here comes before mManager goes, because members are destroyed after the
        // destructor's body.
        if (mImporter) mManager.DestroyKVynImporter(mImporter);
    }

    // A "T" channel whose "X" curve holds the keys.
    static void WriteTranslationX(KVyn& pFile, std::vector<double> const& pSeconds, std::vector<float> const& pValues) {
        KFCurveNode* lT = KFCurveNodeCreate("T");
        KFCurveNode* lX = KFCurveNodeCreate("X");
        // The curve must be in place before the loop, which adds its keys through FCurveGet.
        lX->FCurveSet(KFCurveCreate(), false);
        // The loop runs over the times, so pValues needs at least as many entries.
        for (size_t i = 0; i < pSeconds.size(); ++i)
            vyntest::AddKey(lX->FCurveGet(), vyntest::Seconds(pSeconds[i]), pValues[i]);
        lT->Add(lX);
        lT->VynStore(&pFile);
        // Releases the whole tree; lX was handed over by Add and is not destroyed separately.
        lT->Destroy();
    }

    void WriteScene(KVyn& pFile) {
        std::vector<std::string> lTypes;
        for (Object const& lObject : mObjects) {
            bool lKnown = false;
            // Keeps each type once, in the order of first use: Model, Model, Material becomes
            // Model, Material.
            for (std::string const& lType : lTypes) lKnown = lKnown || lType == lObject.mType;
            if (!lKnown) lTypes.push_back(lObject.mType);
        }
        WriteDefinitions(pFile, lTypes);
        WriteField(pFile, "Objects", NativeBody(), [&](KVyn& o) {
            for (Object const& lObject : mObjects)
                WriteObject(o, lObject.mType.c_str(), lObject.mName.c_str(), lObject.mSubType.c_str(), lObject.mBlock);
        });
        WriteField(pFile, "Connections", NativeBody(), [&](KVyn& c) {
            for (std::vector<std::string> const& lConnect : mConnections)
                WriteField(c, "Connect", [&](KVyn& v) {
                    // Writes the strings of one connection as successive values of a single
                    // "Connect" field, in list order.
                    for (std::string const& lValue : lConnect) v.FieldWriteC(lValue.c_str());
                });
        });
        WriteField(pFile, "Takes", NativeBody(), [&](KVyn& t) {
            WriteInts(t, "Version", {101});
            WriteString(t, "Current", mCurrentTake.c_str());
            // Each take becomes a field of its own, with the name as its value and the stored body
            // as its block.
            for (auto const& lTake : mTakes)
                WriteField(
                    t, "Take", [&](KVyn& v) { v.FieldWriteC(lTake.first.c_str()); }, lTake.second);
        });
    }

    // Writes the text file and imports it the way the host does: the
    // importer opens it from its name and reads it with the options it
    // gathers from the file.
    bool Import() {
        std::string const lPath =
            vyntest::WriteNativeFile(mDir, "scene.vyn", 6000, false, [&](KVyn& f) { WriteScene(f); });
        // Meant to run once per fixture: mImporter holds one importer, and that is the one the
        // destructor destroys.
        mImporter = mManager.CreateKVynImporter();
        if (!mImporter || !mImporter->Initialize(lPath.c_str())) return false;
        return mImporter->Import(*mScene, nullptr);
    }

    // Looks at direct children only and returns the first match. A null parent gives null, so a
    // failed look-up can be passed on to the next.
    KVynNode* Child(KVynNode* pParent, char const* pName) {
        // Wrapping the name in a KString makes this compare text; two plain char pointers would
        // compare addresses.
        for (int i = 0; pParent && i < pParent->GetChildCount(); ++i)
            if (KString(pParent->GetChild(i)->GetName()) == pName) return pParent->GetChild(i);
        return nullptr;
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    KVynImporter* mImporter = nullptr;
    std::vector<Object> mObjects;
    std::vector<std::vector<std::string>> mConnections;
    std::string mCurrentTake;
    std::vector<std::pair<std::string, NativeBody>> mTakes;
};

TEST_F(EndToEnd, NullParentQuadChildMaterialAndTake) {
    ASSERT_TRUE(Import()) << mImporter->GetLastErrorString();

    // Hierarchy and attributes.
    KVynNode* lRoot = mScene->GetRootNode();
    ASSERT_EQ(1, lRoot->GetChildCount());
    KVynNode* lParent = Child(lRoot, "Model::Parent");
    ASSERT_NE(nullptr, lParent);
    ASSERT_NE(nullptr, lParent->GetNodeAttribute());
    EXPECT_EQ(KVynNodeAttribute::eNull, lParent->GetNodeAttribute()->GetAttributeType());
    ASSERT_EQ(1, lParent->GetChildCount());
    KVynNode* lQuad = Child(lParent, "Model::Quad");
    ASSERT_NE(nullptr, lQuad);
    EXPECT_EQ(lParent, lQuad->GetParent());

    // The mesh: four points, one quad.
    KVynMesh* lMesh = lQuad->GetMesh();
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(4, lMesh->GetControlPointsCount());
    // X and Y only; the Z values are not compared.
    double const lExpected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(lExpected[i][0], lMesh->GetControlPoints()[i][0]) << i;
        EXPECT_DOUBLE_EQ(lExpected[i][1], lMesh->GetControlPoints()[i][1]) << i;
    }
    ASSERT_EQ(1, lMesh->GetPolygonCount());
    ASSERT_EQ(4, lMesh->GetPolygonSize(0));
    for (int v = 0; v < 4; ++v) EXPECT_EQ(v, lMesh->GetPolygonVertex(0, v));

    // The material on layer 0, through the connection.
    KVynLayer* lLayer = lMesh->GetLayer(0);
    ASSERT_NE(nullptr, lLayer);
    KVynLayerElementMaterial* lMaterials = lLayer->GetMaterials();
    ASSERT_NE(nullptr, lMaterials);
    EXPECT_EQ(KVynLayerElement::kAllSame, lMaterials->mappingMode);
    EXPECT_EQ(KVynLayerElement::kIndexToDirect, lMaterials->referenceMode);
    // The count has to be exactly one before element 0 is read. Index 0 below then leads to this
    // entry, the red material.
    ASSERT_EQ(1, lMaterials->directArray.GetCount());
    ASSERT_NE(nullptr, lMaterials->directArray[0]);
    EXPECT_STREQ("Material::Red", lMaterials->directArray[0]->GetName());
    ASSERT_EQ(1, lMaterials->indexArray.GetCount());
    EXPECT_EQ(0, lMaterials->indexArray[0]);

    // The take: in the scene's list, current, and keyed on the child only.
    KVynTakeInfo* lTake = mScene->GetTakeInfo(KString("Take 001"));
    ASSERT_NE(nullptr, lTake);
    // Times are compared as the raw counts that Get returns, so the match must be exact.
    EXPECT_EQ(vyntest::Seconds(1.0).Get(), lTake->mLocalTimeSpanStop.Get());
    EXPECT_STREQ("Take 001", mScene->GetCurrentTakeName());
    EXPECT_STREQ("Take 001", lQuad->GetCurrentTakeNodeName());
    KVynTakeNode* lTakeNode = lQuad->GetCurrentTakeNode();
    ASSERT_NE(nullptr, lTakeNode);
    KFCurveNode* lTree = lTakeNode->GetKFCurveNode();
    ASSERT_NE(nullptr, lTree);
    // Find gives a position among the children, or a negative number if the name is absent, so it
    // must be checked before it goes to Get.
    int const lT = lTree->Find("T");
    ASSERT_GE(lT, 0);
    int const lX = lTree->Get(lT)->Find("X");
    ASSERT_GE(lX, 0);
    KFCurve* lCurve = lTree->Get(lT)->Get(lX)->FCurveGet();
    ASSERT_NE(nullptr, lCurve);
    // The two keys written by WriteTranslationX: value 0 at 0 s and value 5 at 1 s.
    ASSERT_EQ(2, lCurve->KeyGetCount());
    EXPECT_EQ(0, lCurve->KeyGetPtr(0)->GetTime().Get());
    EXPECT_EQ(vyntest::Seconds(1.0).Get(), lCurve->KeyGetPtr(1)->GetTime().Get());
    EXPECT_FLOAT_EQ(0.0f, lCurve->KeyGetPtr(0)->GetValue());
    EXPECT_FLOAT_EQ(5.0f, lCurve->KeyGetPtr(1)->GetValue());
    // The take names only the quad, so the parent must end up with a single take node.
    EXPECT_EQ(1, lParent->GetTakeNodeCount());
}

}  // namespace
