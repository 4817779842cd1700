// A hand-made version-6 file read through the importer as the host reads
// one, and every part of the scene checked. The fixture writes one scene file
// from parts, so that later cases can add objects, connections and takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "character/kvyncharacter.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/io/kpath.h"
#include "kernel/vyn/kvyn.h"
#include "fronts/kvynimporter.h"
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

// Returns a body that writes one integer value. The number is captured by copy because the body is
// run later, when the file is written, long after this call has returned.
NativeBody Number(int pValue) {
    return [pValue](KVyn& f) { f.FieldWriteI(pValue); };
}

// The scene file in parts: object types, objects, main-section blocks,
// connections and takes.
// Each part is a list a case can grow before Import writes and reads it.
struct EndToEnd : ::testing::Test {
    // One row of the "Objects" section, handed field by field to WriteObject. mBlock is stored
    // here and runs only when Import writes the file, so anything it captures must still be alive
    // then.
    struct Object {
        std::string mType;
        std::string mName;
        std::string mSubType;
        NativeBody mBlock;
    };

    // Fills the lists with the smallest scene that the first case checks. Cases that need more
    // append to these lists or replace an entry, and must do so before Import, which is where the
    // lists are turned into a file.
    EndToEnd() {
        mScene = mManager.CreateKVynScene();
        // A null parent under the scene root, a quad mesh child with a
        // material, and one take moving the child along X.
        // A model block without "Type" is a mesh.
        mObjects.push_back({"Model", "Model::Parent", "Null", [](KVyn& f) { WriteString(f, "Type", "Null"); }});
        // Captures the fixture rather than a flag value, so mTexturedQuad is read when the block
        // is written. A case can therefore turn the texture on after this constructor has already
        // stored the block.
        mObjects.push_back({"Model", "Model::Quad", "Mesh", [this](KVyn& f) {
                                // Twelve numbers in groups of three make four points: (0,0,0),
                                // (1,0,0), (1,1,0) and (0,1,0).
                                WriteDoubles(f, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
                                // A negative entry closes the polygon and stands for its own value
                                // negated, less one: -4 gives 4 - 1 = 3. The four entries are thus
                                // one quad over points 0, 1, 2, 3, which the first case checks
                                // corner by corner.
                                WriteInts(f, "PolygonVertexIndex", {0, 1, 2, -4});
                                WriteField(f, "LayerElementMaterial", Number(0), [](KVyn& g) {
                                    WriteInts(g, "Version", {101});
                                    WriteString(g, "MappingInformationType", "AllSame");
                                    WriteString(g, "ReferenceInformationType", "IndexToDirect");
                                    // With "AllSame" one entry serves the whole mesh. Index 0
                                    // picks the first material connected to the quad, so the name
                                    // Material::Red does not appear in this block and comes only
                                    // from the connection list.
                                    WriteInts(g, "Materials", {0});
                                });
                                // Each corner names one of the two textures
                                // the connections give.
                                if (mTexturedQuad)
                                    WriteField(f, "LayerElementTexture", Number(0), [](KVyn& g) {
                                        WriteInts(g, "Version", {101});
                                        WriteString(g, "MappingInformationType", "ByPolygonVertex");
                                        WriteString(g, "ReferenceInformationType", "IndexToDirect");
                                        // One index per corner, so the count must match the four
                                        // entries of PolygonVertexIndex. 0 and 1 count the
                                        // textures in the order they are connected to the quad.
                                        WriteInts(g, "TextureId", {0, 1, 0, 1});
                                    });
                                // The layer ties the elements together: each "LayerElement" names
                                // an element type and, through "TypedIndex", the number that
                                // element was written with, here 0 for both. The texture entry is
                                // guarded by the same flag as its element, so the layer never
                                // refers to one that was not written.
                                WriteField(f, "Layer", Number(0), [this](KVyn& g) {
                                    WriteInts(g, "Version", {100});
                                    WriteField(g, "LayerElement", NativeBody(), [](KVyn& h) {
                                        WriteString(h, "Type", "LayerElementMaterial");
                                        WriteInts(h, "TypedIndex", {0});
                                    });
                                    if (mTexturedQuad)
                                        WriteField(g, "LayerElement", NativeBody(), [](KVyn& h) {
                                            WriteString(h, "Type", "LayerElementTexture");
                                            WriteInts(h, "TypedIndex", {0});
                                        });
                                });
                            }});
        // An empty body means the material has no fields of its own; the case relies only on its
        // name and its connection.
        mObjects.push_back({"Material", "Material::Red", "", NativeBody()});
        // Each entry lists the kind, then the child, then what it is attached to. "Model::Scene"
        // stands for the scene root. Order counts: children of one parent are expected in the
        // order of their connections.
        mConnections = {{"OO", "Model::Parent", "Model::Scene"},
                        {"OO", "Model::Quad", "Model::Parent"},
                        {"OO", "Material::Red", "Model::Quad"}};
        mCurrentTake = "Take 001";
        // The name is kept beside the body so that WriteScene can write it as the value of the
        // "Take" field and the case can set mCurrentTake to the same text.
        mTakes.push_back({"Take 001", [](KVyn& t) {
                              t.FieldWriteBegin("LocalTime");
                              // A time span is written straight through the file object, so the
                              // begin and end calls around it have to stay paired; otherwise the
                              // fields that follow would land inside "LocalTime".
                              t.FieldWriteTS(KTimeSpan(KTime(0), vyntest::Seconds(1.0)));
                              t.FieldWriteEnd();
                              WriteField(
                                  t, "Model", [](KVyn& v) { v.FieldWriteC("Model::Quad"); },
                                  [](KVyn& b) { WriteTranslationX(b, {0.0, 1.0}, {0.0f, 5.0f}); });
                          }});
    }
    // The destructor body runs before any member is destroyed, so mManager is still there to take
    // the importer back. The pointer stays null when a case never gets as far as creating one.
    ~EndToEnd() override {
        if (mImporter) mManager.DestroyKVynImporter(mImporter);
    }

    // A "T" channel whose "X" curve holds the keys.
    static void WriteTranslationX(KVyn& pFile, std::vector<double> const& pSeconds, std::vector<float> const& pValues) {
        // Builds a temporary two-level tree, "T" holding "X", in the same shape that
        // TranslationXKeys later looks up in the imported scene.
        KFCurveNode* lT = KFCurveNodeCreate("T");
        KFCurveNode* lX = KFCurveNodeCreate("X");
        lX->FCurveSet(KFCurveCreate(), false);
        // The two vectors are read in step, and only the length of pSeconds is tested, so pValues
        // needs at least as many entries.
        for (size_t i = 0; i < pSeconds.size(); ++i)
            vyntest::AddKey(lX->FCurveGet(), vyntest::Seconds(pSeconds[i]), pValues[i]);
        lT->Add(lX);
        // Storing has to come before Destroy, since the tree exists only to be written. Only the
        // top node is destroyed here, after "X" has been added to it.
        lT->VynStore(&pFile);
        lT->Destroy();
    }

    // Writes the parts in a fixed order: definitions, objects, extra sections, connections, takes.
    // The connections and takes refer to objects by name, so they follow the objects they mention.
    void WriteScene(KVyn& pFile) {
        // Collects each object type once, in order of first use. The base scene has Model, Model,
        // Material and gives the list Model, Material, so adding an object of a new type needs no
        // separate change to the definitions.
        std::vector<std::string> lTypes;
        for (Object const& lObject : mObjects) {
            bool lKnown = false;
            for (std::string const& lType : lTypes) lKnown = lKnown || lType == lObject.mType;
            if (!lKnown) lTypes.push_back(lObject.mType);
        }
        WriteDefinitions(pFile, lTypes);
        WriteField(pFile, "Objects", NativeBody(), [&](KVyn& o) {
            for (Object const& lObject : mObjects)
                WriteObject(o, lObject.mType.c_str(), lObject.mName.c_str(), lObject.mSubType.c_str(), lObject.mBlock);
        });
        for (auto const& lSection : mSections) WriteField(pFile, lSection.first.c_str(), NativeBody(), lSection.second);
        WriteField(pFile, "Connections", NativeBody(), [&](KVyn& c) {
            for (std::vector<std::string> const& lConnect : mConnections)
                WriteField(c, "Connect", [&](KVyn& v) {
                    // Writes however many strings the entry has, which lets the same list hold
                    // three-value "OO" entries and four-value "OP" entries that also name a slot.
                    for (std::string const& lValue : lConnect) v.FieldWriteC(lValue.c_str());
                });
        });
        WriteField(pFile, "Takes", NativeBody(), [&](KVyn& t) {
            WriteInts(t, "Version", {101});
            WriteString(t, "Current", mCurrentTake.c_str());
            for (auto const& lTake : mTakes)
                WriteField(
                    t, "Take", [&](KVyn& v) { v.FieldWriteC(lTake.first.c_str()); }, lTake.second);
        });
    }

    // Writes the text file and imports it the way the host does: the
    // importer opens it from its name and reads it with the options it
    // gathers from the file, which pBeforeImport may change first (the take
    // list, as the host's take dialog does).
    bool Import(std::function<void(KVynImporter&)> const& pBeforeImport = nullptr) {
        std::string const lPath =
            vyntest::WriteNativeFile(mDir, "scene.vyn", 6000, false, [&](KVyn& f) { WriteScene(f); });
        // Meant to be called once per case: the fixture keeps a single importer pointer, and the
        // destructor releases just the one it holds. The importer stays alive after Import returns
        // so that a failing case can still ask it for its error text.
        mImporter = mManager.CreateKVynImporter();
        if (!mImporter || !mImporter->Initialize(lPath.c_str())) return false;
        // Must sit between Initialize and Import: the take list is available only once the file
        // has been opened, and changes to it have to be in place before the scene is read.
        if (pBeforeImport) pBeforeImport(*mImporter);
        return mImporter->Import(*mScene, nullptr);
    }

    // The keys of a node's "T" "X" curve in the named take, as (time, value).
    static std::vector<std::pair<int64_t, float>> TranslationXKeys(KVynNode* pNode, char const* pTake) {
        // Stays empty if any step is missing: the node, the take, its curve tree, "T", "X" or the
        // curve. A comparison with expected keys then fails with a readable difference instead of
        // a crash.
        std::vector<std::pair<int64_t, float>> lKeys;
        for (int i = 0; pNode && i < pNode->GetTakeNodeCount(); ++i) {
            // Wrapping the name in a KString makes this compare the text; comparing two plain
            // character pointers would compare addresses.
            if (KString(pNode->GetTakeNodeName(i)) != pTake) continue;
            KFCurveNode* lTree = pNode->GetTakeNode(i)->GetKFCurveNode();
            // Find gives an index, and a negative one means the name is absent. Each lookup passes
            // -1 on to the next, so Get is never called with a missing index.
            int const lT = lTree ? lTree->Find("T") : -1;
            int const lX = lT < 0 ? -1 : lTree->Get(lT)->Find("X");
            KFCurve* lCurve = lX < 0 ? nullptr : lTree->Get(lT)->Get(lX)->FCurveGet();
            for (int k = 0; lCurve && k < lCurve->KeyGetCount(); ++k)
                lKeys.emplace_back(lCurve->KeyGetPtr(k)->GetTime().Get(), lCurve->KeyGetPtr(k)->GetValue());
        }
        return lKeys;
    }

    // Looks at direct children only and returns the first whose name matches. A null parent gives
    // null, so lookups can be chained and the result checked once at the end.
    KVynNode* Child(KVynNode* pParent, char const* pName) {
        for (int i = 0; pParent && i < pParent->GetChildCount(); ++i)
            if (KString(pParent->GetChild(i)->GetName()) == pName) return pParent->GetChild(i);
        return nullptr;
    }

    // Declared first and so destroyed last, after the manager and everything else in the fixture
    // that may still use files in the directory.
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    // Created by the manager in the constructor. Import fills it, and the cases read their results
    // from it.
    KVynScene* mScene = nullptr;
    KVynImporter* mImporter = nullptr;
    std::vector<Object> mObjects;
    // Strings of one "Connect" field each: kind, child, parent and, for "OP", the slot on the
    // parent.
    std::vector<std::vector<std::string>> mConnections;
    std::string mCurrentTake;
    // Take name and the body that writes its content. Entry 0 is the constructor's "Take 001",
    // which a case may overwrite.
    std::vector<std::pair<std::string, NativeBody>> mTakes;
    // Main-section blocks by name ("GoboManager", "Media" ...).
    std::vector<std::pair<std::string, NativeBody>> mSections;
    bool mTexturedQuad = false;  // the quad gets a texture layer element
};

TEST_F(EndToEnd, NullParentQuadChildMaterialAndTake) {
    // The message is evaluated only on failure, after Import has run, so mImporter is no longer
    // the initial null by then.
    ASSERT_TRUE(Import()) << mImporter->GetLastErrorString();

    // Hierarchy and attributes.
    KVynNode* lRoot = mScene->GetRootNode();
    // The count is checked along with the name, so a quad left under the root instead of under its
    // parent would fail here.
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
    double const lExpected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(lExpected[i][0], lMesh->GetControlPoints()[i][0]) << i;
        EXPECT_DOUBLE_EQ(lExpected[i][1], lMesh->GetControlPoints()[i][1]) << i;
    }
    ASSERT_EQ(1, lMesh->GetPolygonCount());
    ASSERT_EQ(4, lMesh->GetPolygonSize(0));
    // The last corner also shows that the closing entry was decoded: -4 in the file must come back
    // as 3.
    for (int v = 0; v < 4; ++v) EXPECT_EQ(v, lMesh->GetPolygonVertex(0, v));

    // The material on layer 0, through the connection.
    KVynLayer* lLayer = lMesh->GetLayer(0);
    ASSERT_NE(nullptr, lLayer);
    KVynLayerElementMaterial* lMaterials = lLayer->GetMaterials();
    ASSERT_NE(nullptr, lMaterials);
    EXPECT_EQ(KVynLayerElement::kAllSame, lMaterials->mappingMode);
    EXPECT_EQ(KVynLayerElement::kIndexToDirect, lMaterials->referenceMode);
    // The element itself wrote only index 0; the material pointer in the direct array can come
    // only from the connection.
    ASSERT_EQ(1, lMaterials->directArray.GetCount());
    ASSERT_NE(nullptr, lMaterials->directArray[0]);
    EXPECT_STREQ("Material::Red", lMaterials->directArray[0]->GetName());
    ASSERT_EQ(1, lMaterials->indexArray.GetCount());
    EXPECT_EQ(0, lMaterials->indexArray[0]);

    // The take: in the scene's list, current, and keyed on the child only.
    KVynTakeInfo* lTake = mScene->GetTakeInfo(KString("Take 001"));
    ASSERT_NE(nullptr, lTake);
    // The stop time is compared in raw time units, as an exact integer, so no rounding can hide a
    // shift.
    EXPECT_EQ(vyntest::Seconds(1.0).Get(), lTake->mLocalTimeSpanStop.Get());
    EXPECT_STREQ("Take 001", mScene->GetCurrentTakeName());
    // The current take is held by the scene and by each node, so both are asked: the scene could
    // name the take while the node still pointed at its default one.
    EXPECT_STREQ("Take 001", lQuad->GetCurrentTakeNodeName());
    KVynTakeNode* lTakeNode = lQuad->GetCurrentTakeNode();
    ASSERT_NE(nullptr, lTakeNode);
    KFCurveNode* lTree = lTakeNode->GetKFCurveNode();
    ASSERT_NE(nullptr, lTree);
    int const lT = lTree->Find("T");
    ASSERT_GE(lT, 0);
    int const lX = lTree->Get(lT)->Find("X");
    ASSERT_GE(lX, 0);
    KFCurve* lCurve = lTree->Get(lT)->Get(lX)->FCurveGet();
    ASSERT_NE(nullptr, lCurve);
    ASSERT_EQ(2, lCurve->KeyGetCount());
    EXPECT_EQ(0, lCurve->KeyGetPtr(0)->GetTime().Get());
    EXPECT_EQ(vyntest::Seconds(1.0).Get(), lCurve->KeyGetPtr(1)->GetTime().Get());
    EXPECT_FLOAT_EQ(0.0f, lCurve->KeyGetPtr(0)->GetValue());
    EXPECT_FLOAT_EQ(5.0f, lCurve->KeyGetPtr(1)->GetValue());
    // The single take node is the default take. The file has no "Model" entry for the parent
    // inside the take, so none may be added for it.
    EXPECT_EQ(1, lParent->GetTakeNodeCount());
}

// The same scene grown with a skinned quad, a camera, a light with a gobo, a
// character, two equal textures with a media clip, and a second take shifted
// by the import options.
TEST_F(EndToEnd, SkinCameraGoboCharacterTexturesAndShiftedTake) {
    // A bone, a camera and a light beside the parent.
    mObjects.push_back({"Model", "Model::Bone", "Null", [](KVyn& f) { WriteString(f, "Type", "Null"); }});
    mObjects.push_back({"Model", "Model::Cam", "Camera", [](KVyn& f) {
                            WriteString(f, "Type", "Camera");
                            WriteDoubles(f, "Position", {1, 2, 3});
                        }});
    mObjects.push_back({"Model", "Model::Lamp", "Light", [](KVyn& f) {
                            WriteString(f, "Type", "Light");
                            WriteInts(f, "CastLight", {0});
                        }});
    // Two textures equal but for the digits ending the name, both on the quad.
    mTexturedQuad = true;
    for (char const* lName : {"Texture::Wood", "Texture::Wood1"}) {
        // The block runs inside Import, after this loop has ended, so it owns a copy of the name.
        std::string const lTextureName(lName);
        mObjects.push_back({"Texture", lName, "", [lTextureName](KVyn& f) {
                                WriteString(f, "TextureName", lTextureName.c_str());
                                // The two blocks differ only in the name, which is what makes them
                                // equal for merging. This file name is not the one expected at the
                                // end: the clip named by "Media" supplies its own.
                                WriteString(f, "FileName", "wood.tif");
                                WriteString(f, "Media", "Video::Wood");
                            }});
    }
    // The skin on the quad, its one cluster moving corners 0 and 2 with the bone.
    mObjects.push_back({"Deformer", "Deformer::Skin Quad", "Skin", [](KVyn& f) {
                            WriteInts(f, "Version", {100});
                            WriteDoubles(f, "Link_DeformAcuracy", {50});
                        }});
    mObjects.push_back({"Deformer", "SubDeformer::Cluster Bone", "Cluster", [](KVyn& f) {
                            WriteInts(f, "Version", {100});
                            WriteString(f, "Mode", "Total1");
                            // Indexes and weights are matched by position: point 0 has weight 0.25
                            // and point 2 has 0.75.
                            WriteInts(f, "Indexes", {0, 2});
                            WriteDoubles(f, "Weights", {0.25, 0.75});
                            // Sixteen numbers, four rows of four, with the translation in the last
                            // row: (0, 2, 0). The check below therefore expects 2 as the second
                            // component of the link's translation.
                            WriteDoubles(f, "TransformLink", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1});
                        }});
    // A character: the hips slot carries offsets in its block and gets the
    // bone from the connections, the reference slot the parent.
    mObjects.push_back({"Constraint", "Constraint::Hero", "Character", [](KVyn& f) {
                            // The hips slot is filled from two places. This block gives the offset
                            // 1.5 and names no node; the "HipsLink" connection gives the bone. The
                            // case passes only if the reader keeps both.
                            WriteField(f, "BASE", NativeBody(), [](KVyn& g) {
                                WriteField(
                                    g, "LINK", [](KVyn& v) { v.FieldWriteC("Hips"); },
                                    [](KVyn& l) { WriteDoubles(l, "TOFFSETX", {1.5}); });
                            });
                            WriteField(f, "REFERENCE", NativeBody(),
                                       [](KVyn& l) { WriteString(l, "NAME", "RefTemplate"); });
                        }});
    // Appended after the base connections, so the root's children come out as parent, bone,
    // camera, light. The bone appears three times, under the scene, under the cluster and in the
    // character slot; only the first may decide its place in the hierarchy.
    for (std::vector<std::string> const& lConnect : std::vector<std::vector<std::string>>{
             {"OO", "Model::Bone", "Model::Scene"},
             {"OO", "Model::Cam", "Model::Scene"},
             {"OO", "Model::Lamp", "Model::Scene"},
             {"OO", "Texture::Wood", "Model::Quad"},
             {"OO", "Texture::Wood1", "Model::Quad"},
             {"OO", "Deformer::Skin Quad", "Model::Quad"},
             {"OO", "SubDeformer::Cluster Bone", "Deformer::Skin Quad"},
             {"OO", "Model::Bone", "SubDeformer::Cluster Bone"},
             {"OP", "Model::Bone", "Constraint::Hero", "HipsLink"},
             {"OP", "Model::Parent", "Constraint::Hero", "ReferenceLink"}})
        mConnections.push_back(lConnect);

    // Gobo and light are tied by name inside this section and not through the connection list:
    // "LightGobo" gives the light first, then the gobo.
    mSections.push_back({"GoboManager", [](KVyn& g) {
                             WriteField(g, "Gobo", NativeBody(), [](KVyn& b) {
                                 WriteString(b, "GoboName", "Pattern");
                                 WriteString(b, "GoboPath", "pattern.tif");
                                 // Three switches in the order ground, volumetric, front
                                 // volumetric. The middle one is off so that swapped neighbours
                                 // would be noticed.
                                 WriteInts(b, "DrawComponent", {1, 0, 1});
                             });
                             WriteField(g, "LightGobo", [](KVyn& v) {
                                 v.FieldWriteC("Model::Lamp");
                                 v.FieldWriteC("Pattern");
                             });
                         }});
    // The clip names a file beside the scene file.
    std::string const lImage = mDir.File("wood.png");
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the import looks for it.
    std::ofstream(lImage) << "png";
    // The clip's name, Video::Wood, matches the "Media" text in both textures, which is how they
    // find it. Its file name has no directory, yet the texture is expected to end up with the full
    // path in mDir.
    mSections.push_back({"Media", [](KVyn& m) {
                             WriteField(m, "Video", NativeBody(), [](KVyn& v) {
                                 WriteField(
                                     v, "Video", [](KVyn& n) { n.FieldWriteC("Video::Wood"); },
                                     [](KVyn& c) {
                                         WriteString(c, "Type", "Clip");
                                         WriteString(c, "Filename", "wood.png");
                                     });
                             });
                         }});

    // A second take, current in the file, imported one second later.
    mCurrentTake = "Take 002";
    // Uses the same times as the first take but other values, 2 and 4, so keys that ended up in
    // the wrong take would be recognised.
    mTakes.push_back({"Take 002", [](KVyn& t) {
                          t.FieldWriteBegin("LocalTime");
                          t.FieldWriteTS(KTimeSpan(KTime(0), vyntest::Seconds(1.0)));
                          t.FieldWriteEnd();
                          WriteField(
                              t, "Model", [](KVyn& v) { v.FieldWriteC("Model::Quad"); },
                              [](KVyn& b) { WriteTranslationX(b, {0.0, 1.0}, {2.0f, 4.0f}); });
                      }});

    // A failed assertion in this callback leaves only the callback. The import still goes on, and
    // the test is marked as failed.
    ASSERT_TRUE(Import([](KVynImporter& pImporter) {
        ASSERT_EQ(2, pImporter.GetTakeCount());
        for (int i = 0; i < pImporter.GetTakeCount(); ++i) {
            KVynTakeInfo* lTake = pImporter.GetTakeInfo(i);
            ASSERT_NE(nullptr, lTake);
            lTake->mSelect = true;
            // Only the second take gets an offset, so the first serves as the control: its keys
            // must stay at 0 and 1 seconds while these move from 0 and 1 to 1 and 2.
            if (lTake->mName == "Take 002") {
                lTake->mImportOffsetType = 1;
                lTake->mImportOffset = vyntest::Seconds(1.0);
            }
        }
    })) << mImporter->GetLastErrorString();

    // Hierarchy: the parent, bone, camera and light under the root, in
    // connection order; the quad under the parent.
    KVynNode* lRoot = mScene->GetRootNode();
    ASSERT_EQ(4, lRoot->GetChildCount());
    char const* const kRootChildren[] = {"Model::Parent", "Model::Bone", "Model::Cam", "Model::Lamp"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(kRootChildren[i], lRoot->GetChild(i)->GetName()) << i;
    KVynNode* lParent = Child(lRoot, "Model::Parent");
    KVynNode* lBone = Child(lRoot, "Model::Bone");
    KVynNode* lCamNode = Child(lRoot, "Model::Cam");
    KVynNode* lLampNode = Child(lRoot, "Model::Lamp");
    KVynNode* lQuad = Child(lParent, "Model::Quad");
    ASSERT_NE(nullptr, lQuad);
    ASSERT_NE(nullptr, lBone);
    // The bone is also connected to the cluster, and that link must not give it children or move
    // it away from the root.
    EXPECT_EQ(0, lBone->GetChildCount());
    KVynMesh* lMesh = lQuad->GetMesh();
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(4, lMesh->GetControlPointsCount());

    // The skin became one link on the quad's geometry; the deformers are gone.
    ASSERT_EQ(1, lMesh->GetLinkCount());
    KVynLink* lLink = lMesh->GetLink(0);
    ASSERT_NE(nullptr, lLink);
    EXPECT_EQ(lBone, lLink->GetLink());
    EXPECT_EQ(KVynLink::eTotal1, lLink->GetLinkMode());
    ASSERT_EQ(2, lLink->GetControlPointIndicesCount());
    EXPECT_EQ(0, lLink->GetControlPointIndices()[0]);
    EXPECT_EQ(2, lLink->GetControlPointIndices()[1]);
    EXPECT_DOUBLE_EQ(0.25, lLink->GetControlPointWeights()[0]);
    EXPECT_DOUBLE_EQ(0.75, lLink->GetControlPointWeights()[1]);
    // Receives the translation; the accessor also returns something that can be indexed directly.
    KVynVector4 lVector;
    EXPECT_DOUBLE_EQ(2.0, lLink->GetTransformLinkT(lVector)[1]);
    EXPECT_EQ(0, mScene->GetDeformerCount(0));

    // Camera and light with its gobo.
    ASSERT_NE(nullptr, lCamNode);
    KVynCamera* lCamera = lCamNode->GetCamera();
    ASSERT_NE(nullptr, lCamera);
    // The file gives three numbers; the fourth component is expected to be 1.
    EXPECT_EQ(KVynVector4(1, 2, 3, 1), lCamera->GetPosition());
    ASSERT_NE(nullptr, lLampNode);
    KVynLight* lLight = lLampNode->GetLight();
    ASSERT_NE(nullptr, lLight);
    EXPECT_FALSE(lLight->GetCastLight());
    KVynGobo* lGobo = lLight->GetGobo();
    ASSERT_NE(nullptr, lGobo) << "the light's gobo";
    // The file calls the gobo plain "Pattern", and the reader is expected to add the prefix.
    EXPECT_STREQ("Video::Pattern", lGobo->GetName());
    EXPECT_STREQ("pattern.tif", lGobo->GetFileName());
    EXPECT_TRUE(lGobo->GetGroundProjection());
    EXPECT_FALSE(lGobo->GetVolumetricProjection());
    EXPECT_TRUE(lGobo->GetFrontVolumetricProjection());
    EXPECT_EQ(1, mScene->GetEntity()->GetGoboCount());

    // The character and the nodes of its slots.
    ASSERT_EQ(1, mScene->GetCharacterCount());
    KVynCharacter* lCharacter = mScene->GetCharacter(0);
    EXPECT_STREQ("Constraint::Hero", lCharacter->GetName());
    // Reused for both slots, so everything about the hips has to be checked before the second call
    // overwrites it.
    KVynCharacterLink lSlot;
    ASSERT_TRUE(lCharacter->GetCharacterLink(0, &lSlot)) << "hips";
    EXPECT_EQ(lBone, lSlot.mNode);
    EXPECT_DOUBLE_EQ(1.5, lSlot.mOffsetT[0]);
    ASSERT_TRUE(lCharacter->GetCharacterLink(67, &lSlot)) << "reference";
    EXPECT_EQ(lParent, lSlot.mNode);
    EXPECT_STREQ("RefTemplate", lSlot.mTemplateName.ToChars());
    // Asks only whether the slot is linked, so no place for the result is passed.
    EXPECT_FALSE(lCharacter->GetCharacterLink(1, nullptr)) << "an unlinked slot";
    EXPECT_EQ(1, lBone->GetCharacterLinkCount());
    EXPECT_EQ(1, lParent->GetCharacterLinkCount());

    // One texture is left; both corners' entries name it, and its file is
    // the clip's.
    KVynEntity* lEntity = mScene->GetEntity();
    ASSERT_EQ(1, lEntity->GetTextureCount());
    KVynTexture* lTexture = lEntity->GetTexture(0);
    ASSERT_NE(nullptr, lTexture);
    EXPECT_STREQ("Texture::Wood", lTexture->GetName());
    // The duplicate must be gone from the manager too, and not merely detached from the scene.
    EXPECT_EQ(1, mManager.GetKVynTextureCount());
    KVynLayerElementTexture* lTextures = lMesh->GetLayer(0)->GetTextures();
    ASSERT_NE(nullptr, lTextures);
    EXPECT_EQ(KVynLayerElement::kByPolygonVertex, lTextures->mappingMode);
    // Merging keeps both entries of the direct array and points them at the surviving texture. The
    // corner indexes 0, 1, 0, 1 therefore stay valid without renumbering.
    ASSERT_EQ(2, lTextures->directArray.GetCount());
    EXPECT_EQ(lTexture, lTextures->directArray[0]);
    EXPECT_EQ(lTexture, lTextures->directArray[1]);
    ASSERT_EQ(4, lTextures->indexArray.GetCount());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(i % 2, lTextures->indexArray[i]) << i;
    // The expected path goes through KCleanPath so that separators or relative parts in the
    // temporary directory's name cannot cause a false mismatch.
    EXPECT_STREQ(KCleanPath(lImage.c_str()).ToChars(), lTexture->GetFileName());
    EXPECT_STREQ("Video::Wood", lTexture->GetMediaName());
    // The material is still there beside it.
    ASSERT_EQ(1, lMesh->GetLayer(0)->GetMaterials()->directArray.GetCount());
    EXPECT_STREQ("Material::Red", lMesh->GetLayer(0)->GetMaterials()->directArray[0]->GetName());

    // Both takes: the first as written, the second one second later and
    // current afterwards.
    KVynTakeInfo* lFirst = mScene->GetTakeInfo(KString("Take 001"));
    KVynTakeInfo* lSecond = mScene->GetTakeInfo(KString("Take 002"));
    ASSERT_NE(nullptr, lFirst);
    ASSERT_NE(nullptr, lSecond);
    int64_t const lSecondTime = vyntest::Seconds(1.0).Get();
    EXPECT_EQ(0, lFirst->mLocalTimeSpanStart.Get());
    EXPECT_EQ(lSecondTime, lFirst->mLocalTimeSpanStop.Get());
    EXPECT_EQ(lSecondTime, lSecond->mLocalTimeSpanStart.Get());
    EXPECT_EQ(2 * lSecondTime, lSecond->mLocalTimeSpanStop.Get());
    using Keys = std::vector<std::pair<int64_t, float>>;
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ((Keys{{0, 0.0f}, {lSecondTime, 5.0f}}), TranslationXKeys(lQuad, "Take 001"));
    EXPECT_EQ((Keys{{lSecondTime, 2.0f}, {2 * lSecondTime, 4.0f}}), TranslationXKeys(lQuad, "Take 002"));
    EXPECT_STREQ("Take 002", mScene->GetCurrentTakeName());
    EXPECT_STREQ("Take 002", lQuad->GetCurrentTakeNodeName());
    EXPECT_EQ(3, lQuad->GetTakeNodeCount()) << "the default take and the two read";
}

// The file numbers its cameras B, A; the reading scene holds A before B. The
// switcher's animated index, which only the take brings in, is renumbered.
TEST_F(EndToEnd, CameraSwitcherIndexesCountTheReadingScenesCameras) {
    // Connecting A before B fixes the scene's order, so A counts as camera 1 and B as camera 2.
    for (char const* lName : {"Model::CamA", "Model::CamB"}) {
        mObjects.push_back({"Model", lName, "Camera", [](KVyn& f) { WriteString(f, "Type", "Camera"); }});
        mConnections.push_back({"OO", lName, "Model::Scene"});
    }
    mSections.push_back({"Switcher", [](KVyn& f) {
                              WriteInts(f, "CameraId", {1});
                              // Position in this list is the number used in the file: CamB is 1
                              // and CamA is 2, the reverse of the scene. A key of 1 thus means
                              // CamB and must become 2.
                              f.FieldWriteBegin("CameraIndexName");
                              f.FieldWriteC("Model::CamB");
                              f.FieldWriteC("Model::CamA");
                              f.FieldWriteEnd();
                          }});
    // Replaces the body of "Take 001" but keeps its name, so the take animates the switcher and no
    // longer the quad.
    mTakes[0].second = [](KVyn& t) {
        WriteField(
            t, "Model", [](KVyn& v) { v.FieldWriteC("Model::Camera Switcher"); },
            [](KVyn& b) {
                // The index is a curve node of its own with no "T" and "X" levels, so
                // WriteTranslationX cannot be used here.
                KFCurveNode* lIndex = KFCurveNodeCreate("Camera Index");
                lIndex->FCurveSet(KFCurveCreate(), false);
                vyntest::AddKey(lIndex->FCurveGet(), KTime(0), 1.0f);
                vyntest::AddKey(lIndex->FCurveGet(), vyntest::Seconds(1.0), 2.0f);
                // There are only two names in the list, so 3 has nothing to map to and is expected
                // to come through unchanged.
                vyntest::AddKey(lIndex->FCurveGet(), vyntest::Seconds(2.0), 3.0f);
                lIndex->VynStore(&b);
                lIndex->Destroy();
            });
    };
    ASSERT_TRUE(Import()) << mImporter->GetLastErrorString();

    // The switcher is asked for directly from the scene, since the file adds neither an object nor
    // a connection for it.
    KVynNode* lSwitcher = mScene->GetCameraSwitcher();
    ASSERT_NE(nullptr, lSwitcher);
    // Remains null if the switcher has no take node with that name, which the assertion after the
    // loop turns into a clear failure.
    KFCurve* lCurve = nullptr;
    for (int i = 0; i < lSwitcher->GetTakeNodeCount(); ++i)
        if (KString(lSwitcher->GetTakeNodeName(i)) == "Take 001") lCurve = lSwitcher->GetTakeNode(i)->GetCameraIndex();
    ASSERT_NE(nullptr, lCurve);
    ASSERT_EQ(3, lCurve->KeyGetCount());
    // B (1 in the file) is the second camera here, A the first; 3 names none.
    EXPECT_FLOAT_EQ(2.0f, lCurve->KeyGetPtr(0)->GetValue());
    // The second key goes the other way: 2 in the file is CamA, camera 1 in the scene. Checking
    // both directions rules out a reader that merely adds one.
    EXPECT_FLOAT_EQ(1.0f, lCurve->KeyGetPtr(1)->GetValue());
    EXPECT_FLOAT_EQ(3.0f, lCurve->KeyGetPtr(2)->GetValue());
}

}  // namespace
