// The passes after all objects are read: the version-5 tree from child
// names, skin links, targets and up nodes by name, camera backgrounds, and
// the merging of textures and materials the file holds twice (nothing left
// pointing at a merged copy: layers, registry, connections, cameras).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "kernel/math/kvynvector4.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/nativefile.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/smallstack.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteModel;
using vyntest::WriteString;

namespace {

// ---------------------------------------------------------------------------
// Whole version-5 reads

struct HierarchyWholeRead : vyntest::NativeWholeRead {
    KVynNode* Root() { return mScene->GetRootNode(); }
    KVynNode* Node(char const* pName) { return mReader.FindNode(pName); }
    // Direct children only, in child order, so one vector comparison checks which nodes hang
    // there, how many, and how they are sorted.
    static std::vector<std::string> ChildNames(KVynNode* pNode) {
        std::vector<std::string> lNames;
        for (int i = 0; i < pNode->GetChildCount(); ++i) lNames.push_back(pNode->GetChild(i)->GetName());
        return lNames;
    }
};

// The names go out exactly as given, with or without "Model::", repeated or unknown, as the values
// of a single "Children" field. That leaves the reader to sort out prefixes, duplicates and names
// that lead nowhere.
void WriteChildren(KVyn& pFile, std::vector<char const*> const& pNames) {
    WriteField(pFile, "Children", [&](KVyn& v) {
        for (char const* lName : pNames) v.FieldWriteC(lName);
    });
}

// The models are written out of order and P1 and P2 both name X. The children of the root must
// come out in byte order, X and Y must be missing there because a parent took them, and the count
// of 8 is the seven models plus the root.
TEST_F(HierarchyWholeRead, Version5TreeFromChildNames) {
    ASSERT_TRUE(Read(
        [](KVyn& f) {
            WriteModel(f, "b", NativeBody());
            WriteModel(f, "a", NativeBody());
            WriteModel(f, "C", NativeBody());
            // X is claimed by P1 and P2: it ends under P2, visited last.
            WriteModel(f, "P2", [](KVyn& b) { WriteChildren(b, {"X"}); });
            // P1 stands after P2 in the file, so a walk in file order would leave X under P1.
            // "Nobody" names no model and must not end the list: Y, named after it, still has to
            // be taken.
            WriteModel(f, "P1", [](KVyn& b) { WriteChildren(b, {"Model::X", "Nobody", "Y"}); });
            WriteModel(f, "X", NativeBody());
            WriteModel(f, "Y", NativeBody());
        },
        false));
    // Byte order: capitals first.
    EXPECT_EQ((std::vector<std::string>{"Model::C", "Model::P1", "Model::P2", "Model::a", "Model::b"}),
              ChildNames(Root()));
    // X is gone from P1 although P1 claimed it first: a later claim moves the node instead of
    // adding it a second time.
    EXPECT_EQ((std::vector<std::string>{"Model::Y"}), ChildNames(Node("Model::P1")));
    EXPECT_EQ((std::vector<std::string>{"Model::X"}), ChildNames(Node("Model::P2")));
    // Every model joined the scene.
    EXPECT_EQ(8, mScene->GetEntity()->GetNodeCount());
}

// Names that would close a cycle: each node stays where it was, nobody is
// its own ancestor, and every model still hangs below the root.
TEST_F(HierarchyWholeRead, CyclicChildNamesAreRefused) {
    ASSERT_TRUE(Read(
        [](KVyn& f) {
            // Visited first, a takes b. The claim is legal at this point and is undone later, when
            // h names b too.
            WriteModel(f, "a", [](KVyn& b) { WriteChildren(b, {"b"}); });
            // By the time this list is walked b hangs under a, so taking a would make a its own
            // ancestor. Naming itself is the shortest cycle and is refused the same way.
            WriteModel(f, "b", [](KVyn& b) { WriteChildren(b, {"a", "b"}); });
            // Both spellings of the own name, so that the check has to compare nodes and not the
            // text of the names.
            WriteModel(f, "self", [](KVyn& b) { WriteChildren(b, {"self", "Model::self"}); });
            WriteModel(f, "r1", [](KVyn& b) { WriteChildren(b, {"r2"}); });
            WriteModel(f, "r2", [](KVyn& b) { WriteChildren(b, {"r3"}); });
            // When r3 is visited, r1 holds r2 and r2 holds r3. Both names are then ancestors of
            // r3, one two levels up and one directly above it, and both must be refused.
            WriteModel(f, "r3", [](KVyn& b) { WriteChildren(b, {"r1", "r2"}); });
            // A long hostile list: itself, unknown names and two nodes
            // other parents claimed first, over and over.
            WriteModel(f, "h", [](KVyn& b) {
                // A thousand rounds of five names make 5000 entries. The first round takes r1 and
                // b; the later ones name nodes that are already children of h, which must neither
                // be added twice nor change places.
                std::vector<char const*> lNames;
                for (int i = 0; i < 1000; ++i)
                    for (char const* lName : {"h", "r1", "Model::Nobody", "Model::h", "b"}) lNames.push_back(lName);
                WriteChildren(b, lNames);
            });
        },
        false));
    EXPECT_EQ((std::vector<std::string>{"Model::a", "Model::h", "Model::self"}), ChildNames(Root()));
    // The order is that of h's own list, r1 before b. The list takes b away from a, which is why a
    // ends with no children below.
    EXPECT_EQ((std::vector<std::string>{"Model::r1", "Model::b"}), ChildNames(Node("Model::h")));
    EXPECT_EQ(0, Node("Model::a")->GetChildCount());
    EXPECT_EQ(0, Node("Model::self")->GetChildCount());
    EXPECT_EQ(Node("Model::r2"), Node("Model::r3")->GetParent());
    EXPECT_EQ(Node("Model::r1"), Node("Model::r2")->GetParent());
    for (char const* lName : {"Model::a", "Model::b", "Model::h", "Model::self", "Model::r1", "Model::r2", "Model::r3"}) {
        KVynNode* lNode = Node(lName);
        // The limit of ten steps turns a cycle into a failed comparison with the root instead of
        // an endless loop. The longest chain expected here is r3, r2, r1, h, root, which reaches
        // the root after three steps.
        int lSteps = 0;
        KVynNode* lUp = lNode->GetParent();
        for (; lUp && lUp != Root() && lSteps < 10; lUp = lUp->GetParent(), ++lSteps) EXPECT_NE(lNode, lUp) << lName;
        EXPECT_EQ(Root(), lUp) << lName;
    }
}

TEST_F(HierarchyWholeRead, TargetsAndUpNodesByName) {
    ASSERT_TRUE(Read(
        [](KVyn& f) {
            WriteModel(f, "Aim", NativeBody());
            WriteModel(f, "Up", NativeBody());
            WriteModel(f, "Cam", [](KVyn& b) {
                // The target is named with its prefix and the up node without it; both spellings
                // have to reach their model.
                WriteString(b, "LookAtModel", "Model::Aim");
                WriteString(b, "UpVectorModel", "Up");
            });
            // Names without a model must leave both pointers null and must not make the whole read
            // fail, which the surrounding assertion on Read checks.
            WriteModel(f, "Lost", [](KVyn& b) {
                WriteString(b, "LookAtModel", "Nowhere");
                WriteString(b, "UpVectorModel", "Model::Nowhere");
            });
            WriteModel(f, "Parent", [](KVyn& b) { WriteChildren(b, {"Deep"}); });
            WriteModel(f, "Deep", NativeBody());
            WriteModel(f, "Chaser", [](KVyn& b) { WriteString(b, "LookAtModel", "Deep"); });
        },
        false));
    EXPECT_EQ(Node("Model::Aim"), Node("Model::Cam")->GetTarget());
    EXPECT_EQ(Node("Model::Up"), Node("Model::Cam")->GetTargetUp());
    EXPECT_EQ(nullptr, Node("Model::Lost")->GetTarget());
    EXPECT_EQ(nullptr, Node("Model::Lost")->GetTargetUp());
    // Found below the root whatever its depth.
    EXPECT_EQ(Node("Model::Deep"), Node("Model::Chaser")->GetTarget());
}

// ---------------------------------------------------------------------------
// The passes run on scenes built by hand, the reader over an open file.

class PassReader : public KVynReaderVyn {
public:
    using KVynReaderVyn::KVynReaderVyn;
    using KVynReaderVyn::mCameraBackgroundArray;
    using KVynReaderVyn::mNodeArray;
    using KVynReaderVyn::mOptions;
    using KVynReaderVyn::mTexturePendingArray;
};

// Drives single passes of the reader on a scene the test builds itself. Tests usually call Open
// first, fill the scene, lend mOptions to the reader where a pass depends on options, and then
// call the pass directly. ReadWhole is the other way in, through the complete Read.
struct HierarchyPasses : ::testing::Test {
    HierarchyPasses() : mImporter(mManager), mReader(mManager, mImporter) {
        mScene = mManager.CreateKVynScene();
        mOptions = KStreamOptionsVynCreate();
    }
    ~HierarchyPasses() override {
        // The options belong to this fixture and are only lent to the reader. This body runs
        // before the members are destroyed, so without the reset the reader would reach its own
        // destructor holding the address of destroyed options.
        mReader.mOptions = nullptr;
        if (mReader.IsFileOpen()) mReader.FileClose();
        mOptions->Destroy(0);
    }
    // The reader on a file whose main section pBody writes.
    IVynObject& Open(bool pVersion5, NativeBody const& pBody = NativeBody()) {
        // The counter gives each file a new name. The new file is written before the previous one
        // is closed, so reusing a name would overwrite a file the reader still has open.
        std::string const lPath =
            vyntest::WriteNativeFile(mDir, "p" + std::to_string(mFiles++) + ".vyn", 6000, true, pBody);
        if (mReader.IsFileOpen()) mReader.FileClose();
        EXPECT_TRUE(mReader.FileOpen(lPath.c_str()));
        IVynObject* lLayer = mReader.GetObjectLayer();
        EXPECT_TRUE(lLayer->ProjectOpenMainSection());
        // The file itself is always written as 6000. This flag alone makes the passes treat it as
        // version 5 or version 6, so a test can choose the behaviour without another file layout.
        lLayer->SetIsBeforeVersion6(pVersion5);
        return *lLayer;
    }
    KVynNode* AddNode(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        // A null parent leaves the node outside the tree, for a caller that wants to attach it
        // later.
        if (pParent) {
            EXPECT_TRUE(pParent->AddChild(lNode));
        }
        return lNode;
    }
    // The node is not attached to anything, only remembered in mMeshNodes, so a test can fill
    // layers and links first and decide when and where the mesh joins the scene. The first mesh
    // made is mMeshNodes[0]; a test that starts a new scene has to clear the array first.
    KVynMesh* AddMesh(char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        lNode->SetNodeAttribute(lMesh);
        mMeshNodes.push_back(lNode);
        return lMesh;
    }
    KVynNode* Root() { return mScene->GetRootNode(); }
    // A version-5 file read whole through the driver.
    bool ReadWhole(NativeBody const& pBody) {
        // Written as 5800, so the version comes from the file and not from a flag set by hand as
        // in Open. The main section is not opened here either; that is left to Read.
        std::string const lPath =
            vyntest::WriteNativeFile(mDir, "w" + std::to_string(mFiles++) + ".vyn", 5800, true, pBody);
        if (mReader.IsFileOpen()) mReader.FileClose();
        EXPECT_TRUE(mReader.FileOpen(lPath.c_str()));
        return mReader.Read(*mScene, mOptions);
    }

    // Members are destroyed in reverse order. The directory comes first so that it outlives the
    // reader and its files, and the manager and importer stand before the reader because its
    // constructor takes both.
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynImporter mImporter;
    PassReader mReader;
    KVynScene* mScene = nullptr;
    KStreamOptionsVyn* mOptions = nullptr;
    std::vector<KVynNode*> mMeshNodes;
    int mFiles = 0;
};

// An index naming no material or texture of its layer becomes -1 and is
// counted; the layer's other assignments stay.
TEST_F(HierarchyPasses, DanglingLayerIndicesResetOneByOne) {
    KVynMesh* lMesh = AddMesh("Painted");
    Root()->AddChild(mMeshNodes.back());
    KVynLayer* lLayer = lMesh->GetLayer(lMesh->CreateLayer());
    ASSERT_NE(nullptr, lLayer);
    auto* lMaterials = new KVynLayerElementMaterial;
    lMaterials->mappingMode = KVynLayerElement::kByPolygon;
    lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
    lMaterials->directArray.Add(mManager.CreateKVynMaterial("Red"));
    lMaterials->directArray.Add(mManager.CreateKVynMaterial("Blue"));
    // Two materials make 0 and 1 the valid indices. 5 and -3 become -1 and are counted, which
    // gives the 2 expected below; the -1 already means no material, so it stays and is not
    // counted.
    for (int i : {0, 5, 1, -3, -1, 1}) lMaterials->indexArray.Add(i);
    lLayer->SetMaterials(lMaterials);
    auto* lTextures = new KVynLayerElementTexture;
    lTextures->mappingMode = KVynLayerElement::kByPolygon;
    lTextures->referenceMode = KVynLayerElement::kIndexToDirect;
    lTextures->directArray.Add(mManager.CreateKVynTexture("Wood"));
    // With a single texture only 0 is valid, so the 2 is the one index reset and counted.
    for (int i : {0, 2, 0}) lTextures->indexArray.Add(i);
    lLayer->SetTextures(lTextures);

    mReader.DropDanglingLayerIndices(*mScene);
    std::vector<int> lMaterialIndices, lTextureIndices;
    for (int i = 0; i < lMaterials->indexArray.GetCount(); ++i) lMaterialIndices.push_back(lMaterials->indexArray[i]);
    for (int i = 0; i < lTextures->indexArray.GetCount(); ++i) lTextureIndices.push_back(lTextures->indexArray[i]);
    // Bad entries are overwritten in place and the array keeps its length. Removing them would
    // shift the later indices onto the wrong polygons, since the mapping is by polygon.
    EXPECT_EQ((std::vector<int>{0, -1, 1, -1, -1, 1}), lMaterialIndices);
    EXPECT_EQ((std::vector<int>{0, -1, 0}), lTextureIndices);
    EXPECT_EQ(2, mReader.GetReadRepairs().GetCount(KVynReadRepairs::kUnknownMaterialIds));
    EXPECT_EQ(1, mReader.GetReadRepairs().GetCount(KVynReadRepairs::kUnknownTextureIds));
    EXPECT_EQ(0, mReader.GetReadRepairs().GetCount(KVynReadRepairs::kDroppedLayerIndices));
}

TEST_F(HierarchyPasses, LinksFollowTheLinksOption) {
    Open(true);
    KVynNode* lBone = AddNode(Root(), "Bone");
    // "Assoc" is added to the group before the skin's node, which makes it child 0 in the check
    // further down.
    KVynNode* lGroup = AddNode(Root(), "Group");
    AddNode(lGroup, "Assoc");
    KVynMesh* lMesh = AddMesh("Skin");
    ASSERT_TRUE(lGroup->AddChild(mMeshNodes[0]));
    KVynLink* lLinks[3] = {mManager.CreateKVynLink(), mManager.CreateKVynLink(), mManager.CreateKVynLink()};
    lLinks[0]->SetLinkName("Model::Bone");
    lLinks[0]->SetAssociateModelName("Assoc");
    lLinks[1]->SetLinkName("Missing");
    lLinks[2]->SetLinkName("Bone");
    for (KVynLink* lLink : lLinks) lMesh->AddLink(lLink);

    // With the option off the pass still succeeds but leaves the links alone. The names must
    // survive, because the second call below resolves the same links from them.
    mOptions->SetOption(KStreamOptionsVyn::kLinks, false);
    mReader.mOptions = mOptions;
    EXPECT_TRUE(mReader.ReadHierarchy(*Root()));
    for (KVynLink* lLink : lLinks) {
        EXPECT_EQ(nullptr, lLink->GetLink());
        EXPECT_EQ(nullptr, lLink->GetAssociateModel());
    }
    EXPECT_STREQ("Model::Bone", lLinks[0]->GetLinkName().ToChars());
    EXPECT_STREQ("Assoc", lLinks[0]->GetAssociateModelName().ToChars());

    // The reader holds a pointer to these options, so the change reaches it without handing them
    // over again.
    mOptions->SetOption(KStreamOptionsVyn::kLinks, true);
    EXPECT_TRUE(mReader.ReadHierarchy(*Root()));
    EXPECT_EQ(lBone, lLinks[0]->GetLink());
    EXPECT_EQ(lGroup->GetChild(0), lLinks[0]->GetAssociateModel());
    // A link whose name leads nowhere stays null without failing the pass or stopping the links
    // after it.
    EXPECT_EQ(nullptr, lLinks[1]->GetLink());
    EXPECT_EQ(lBone, lLinks[2]->GetLink());

    // A version-6 file resolves nothing here: its connections do.
    KVynLink* lLate = mManager.CreateKVynLink();
    // The same name was resolved for lLinks[2] above and the node is still there. A null link
    // afterwards therefore comes from the version flag and not from a failed search.
    lLate->SetLinkName("Bone");
    lMesh->AddLink(lLate);
    Open(false);
    mReader.mOptions = mOptions;
    EXPECT_TRUE(mReader.ReadHierarchy(*Root()));
    EXPECT_EQ(nullptr, lLate->GetLink());
}

// Names answer as a recursive search from the root would: below the root
// at any depth, with or without the "Model::" prefix, never the root.
TEST_F(HierarchyPasses, LinksFindNodesAsTheRootsSearchWould) {
    Open(true);
    KVynNode* lA = AddNode(Root(), "A");
    // The chain is root, A, Mid, Deep, so the node lies three levels down and a look at direct
    // children alone would miss it.
    KVynNode* lDeep = AddNode(AddNode(lA, "Mid"), "Deep");
    KVynMesh* lMesh = AddMesh("M");
    ASSERT_TRUE(Root()->AddChild(mMeshNodes[0]));
    std::vector<char const*> const lNames = {"Deep", "Model::Deep", "Other::Deep", "Model::", "", Root()->GetName()};
    std::vector<KVynLink*> lLinks;
    for (char const* lName : lNames) {
        KVynLink* lLink = mManager.CreateKVynLink();
        lLink->SetLinkName(lName);
        lMesh->AddLink(lLink);
        lLinks.push_back(lLink);
    }
    EXPECT_TRUE(mReader.ResolveLinks(*Root(), *Root()));
    // FindChild is the reference for every name in the list. The fixed checks after the loop are
    // needed as well, since two searches that both found nothing would agree too.
    for (size_t i = 0; i < lNames.size(); ++i)
        EXPECT_EQ(Root()->FindChild(lNames[i], true, false), lLinks[i]->GetLink()) << lNames[i];
    EXPECT_EQ(lDeep, lLinks[0]->GetLink());
    // The third name is "Other::Deep": a prefix other than "Model::" does not keep the node from
    // being found.
    EXPECT_EQ(lDeep, lLinks[2]->GetLink());
    EXPECT_EQ(nullptr, lLinks[5]->GetLink());
}

// Two meshes each holding the same texture, and a camera showing it: one
// texture is left, both meshes and the camera use it.
TEST_F(HierarchyPasses, Version5DuplicateTexturesMergeIntoTheFirst) {
    // A model without "Type" is a mesh.
    auto lMesh = [](KVyn& b) {
        WriteDoubles(b, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
        WriteInts(b, "PolygonVertexIndex", {0, 1, -3});
        WriteField(
            b, "Texture", [](KVyn& v) { v.FieldWriteC("Wood"); },
            [](KVyn& t) { WriteString(t, "Media", "Video::Wood"); });
    };
    ASSERT_TRUE(ReadWhole(
        [&](KVyn& f) {
            // Both models carry their own "Texture" block with the same name and media, so the
            // file describes the texture twice.
            WriteModel(f, "M1", lMesh);
            WriteModel(f, "M2", lMesh);
            WriteModel(f, "Cam", [](KVyn& b) {
                WriteString(b, "Type", "Camera");
                WriteString(b, "BackgroundTexture", "Texture::Wood");
            });
        }));
    KVynEntity* lEntity = mScene->GetEntity();
    ASSERT_EQ(1, lEntity->GetTextureCount());
    KVynTexture* lKept = lEntity->GetTexture(0);
    // The manager's count shows that the copy was destroyed, not merely taken out of the scene.
    EXPECT_EQ(1, mManager.GetKVynTextureCount());
    for (char const* lName : {"Model::M1", "Model::M2"}) {
        KVynGeometry* lGeometry = mReader.FindNode(lName)->GetGeometry();
        ASSERT_NE(nullptr, lGeometry);
        EXPECT_EQ(lKept, lGeometry->GetTexture(0, 0)) << lName;
    }
    // One use for each mesh layer that holds the texture. The camera shows it through a
    // connection, which is not counted as a use.
    EXPECT_EQ(2, lEntity->GetTextureUseCount(lKept));
    KVynPropertyHandler* lCameraSet = mReader.FindNode("Model::Cam")->GetPropertyHandler();
    EXPECT_TRUE(lCameraSet->IsConnectedSrc(lKept->GetPropertyHandler()));
}

// A chain as deep as the file makes it, built from child names and walked
// for links on a small stack: nothing recurses along the depth.
TEST_F(HierarchyPasses, DeepChainFromChildNamesOnASmallStack) {
    // The nodes are entered in the reader's name table as if models had been read, and none is
    // attached by hand. ReadHierarchy has to build the whole chain from the child names and then
    // find the link at its far end.
    Open(true);
    int const kDepth = vyntest::kDeepChainDepth;
    std::vector<KVynNode*> lChain;
    for (int i = 0; i < kDepth; ++i) {
        KVynNode* lNode = mManager.CreateKVynNode(("N" + std::to_string(i)).c_str());
        // Each names the next; the names sort in no order of the chain.
        if (i + 1 < kDepth) lNode->AddChildName(("N" + std::to_string(i + 1)).c_str());
        // The table stores plain integers, so the node's address goes in as one. The passes turn
        // it back into a node pointer, which means only addresses of nodes may be entered here.
        mReader.mNodeArray.Add(lNode->GetName(), reinterpret_cast<uintptr_t>(lNode));
        lChain.push_back(lNode);
    }
    KVynMesh* lMesh = AddMesh("Tip");
    lChain.back()->AddChild(mMeshNodes[0]);
    KVynLink* lLink = mManager.CreateKVynLink();
    // The link sits below the last node and names the first one, while its associate is the last.
    // Both ends of the chain must be found by name.
    lLink->SetLinkName("N0");
    lLink->SetAssociateModelName(("N" + std::to_string(kDepth - 1)).c_str());
    lMesh->AddLink(lLink);

    vyntest::OnSmallStack([&] { mReader.ReadHierarchy(*Root()); }, 128 * 1024);
    ASSERT_EQ(1, Root()->GetChildCount());
    EXPECT_EQ(lChain[0], Root()->GetChild(0));
    EXPECT_EQ(lChain[kDepth - 2], lChain[kDepth - 1]->GetParent());
    EXPECT_EQ(lChain[0], lLink->GetLink());
    EXPECT_EQ(lChain[kDepth - 1], lLink->GetAssociateModel());
    // The chain's kDepth nodes, the node of the mesh and the root.
    EXPECT_EQ(kDepth + 2, mScene->GetEntity()->GetNodeCount());
}

TEST_F(HierarchyPasses, CameraBackgroundsByExactTextureName) {
    Open(true);
    KVynTexture* lBackground = mManager.CreateKVynTexture("Back");
    KVynTexture* lOther = mManager.CreateKVynTexture("Other");
    KVynEntity* lEntity = mScene->GetEntity();
    // No mesh uses these textures, so they are put into the scene's entity by hand; the pass is
    // given only the scene to look for names in.
    lEntity->AddTexture(lBackground);
    lEntity->AddTexture(lOther);
    KVynCamera* lCameras[3];
    for (int i = 0; i < 3; ++i) {
        KVynNode* lNode = AddNode(Root(), ("Cam" + std::to_string(i)).c_str());
        lCameras[i] = mManager.CreateKVynCamera();
        lNode->SetNodeAttribute(lCameras[i]);
    }
    mReader.mCameraBackgroundArray.Add("Texture::Back", reinterpret_cast<uintptr_t>(lCameras[0]));
    // The same key a second time: the array has to keep both entries, or the second camera would
    // show nothing.
    mReader.mCameraBackgroundArray.Add("Texture::Back", reinterpret_cast<uintptr_t>(lCameras[1]));
    // Names compare exactly: no prefix is added, letter case counts.
    mReader.mCameraBackgroundArray.Add("Back", reinterpret_cast<uintptr_t>(lCameras[2]));
    // The third camera gets two near misses. "Back" lacks the prefix and "Texture::other" differs
    // from "Texture::Other" only in the case of one letter, so neither may connect.
    mReader.mCameraBackgroundArray.Add("Texture::other", reinterpret_cast<uintptr_t>(lCameras[2]));
    EXPECT_TRUE(mReader.ResolveCameraBackgrounds(*mScene));
    auto lShows = [](KVynCamera* pCamera, KVynTexture* pTexture) {
        return pCamera->GetNode()->GetPropertyHandler()->IsConnectedSrc(pTexture->GetPropertyHandler());
    };
    EXPECT_TRUE(lShows(lCameras[0], lBackground));
    EXPECT_TRUE(lShows(lCameras[1], lBackground));
    EXPECT_FALSE(lShows(lCameras[0], lOther));
    EXPECT_FALSE(lShows(lCameras[2], lBackground));
    EXPECT_FALSE(lShows(lCameras[2], lOther));
}

// ---------------------------------------------------------------------------
// Duplicates

struct TextureSpec {
    char const* mName;
    char const* mFile;
    double mTranslationU;
};

// Positions are indices into mTextures. Each one belongs either in mKept or among the keys of
// mMergedInto; a position missing from the map is taken as kept, and a merge always leads to the
// first of the equal textures.
struct DuplicateRow {
    char const* mCase;
    std::vector<TextureSpec> mTextures;
    std::vector<int> mKept;        // positions left, in order
    std::map<int, int> mMergedInto;  // removed position -> kept position
};

// Each texture once in a first mesh's layer 0, the odd positions again in
// a second mesh's layer 1 (index-to-direct), in reverse order.
TEST_F(HierarchyPasses, DuplicateTextureTable) {
    // Textures merge when file and translation match and the names agree once trailing digits and
    // blanks are dropped: "Wood1" and "Wood 27" both come down to "Wood". 0.0 and -0.0 are equal
    // as numbers though their bits differ, so a comparison of raw bytes would wrongly keep both.
    std::vector<DuplicateRow> const lRows = {
        {"equal at 0, 2 and 5",
         {{"Wood", "w.tif", 0}, {"Stone", "s.tif", 0}, {"Wood", "w.tif", 0}, {"Sky", "k.tif", 0},
          {"Grass", "g.tif", 0}, {"Wood", "w.tif", 0}},
         {0, 1, 3, 4},
         {{2, 0}, {5, 0}}},
        {"two classes interleaved", {{"A", "a", 0}, {"B", "b", 0}, {"A", "a", 0}, {"B", "b", 0}}, {0, 1},
         {{2, 0}, {3, 1}}},
        {"nothing equal", {{"A", "a", 0}, {"B", "b", 0}, {"C", "c", 0}}, {0, 1, 2}, {}},
        {"names equal but for trailing digits and blanks", {{"Wood1", "w", 0}, {"Wood 27", "w", 0}}, {0}, {{1, 0}}},
        {"another file", {{"Wood", "w", 0}, {"Wood", "v", 0}}, {0, 1}, {}},
        {"zero and negative zero", {{"Wood", "w", 0.0}, {"Wood", "w", -0.0}}, {0}, {{1, 0}}},
        {"another translation", {{"Wood", "w", 0.0}, {"Wood", "w", 0.5}}, {0, 1}, {}},
    };
    for (DuplicateRow const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        // A camera shows the last texture; the registry and a connection
        // line of the file name every texture.
        std::string lConnects;
        // The connection lines are in the file from the start but are read only at the end of the
        // row, after the merge. The file must be open before textures are made, because they are
        // registered with its object layer.
        IVynObject& lLayer = Open(false, [&](KVyn& f) {
            WriteField(f, "Connections", NativeBody(), [&](KVyn& c) {
                for (size_t i = 0; i < lRow.mTextures.size(); ++i)
                    WriteField(c, "Connect", [&](KVyn& v) {
                        v.FieldWriteC("OO");
                        v.FieldWriteC(("Texture::T" + std::to_string(i)).c_str());
                        v.FieldWriteC("Model::Target");
                    });
            });
        });
        // A new scene for each row, so that the entity's counts and the children of the root start
        // afresh. The manager is shared by all rows, which is why its texture count is taken here
        // and compared as a difference later.
        mManager.DestroyKVynScene(mScene, true);
        mScene = mManager.CreateKVynScene();
        mMeshNodes.clear();
        int const lTexturesBefore = mManager.GetKVynTextureCount();

        std::vector<KVynTexture*> lTextures;
        for (size_t i = 0; i < lRow.mTextures.size(); ++i) {
            TextureSpec const& lSpec = lRow.mTextures[i];
            KVynTexture* lTexture = mManager.CreateKVynTexture(lSpec.mName);
            lTexture->SetFileName(lSpec.mFile);
            KVynVector4 lT;
            lT[0] = lSpec.mTranslationU;
            lTexture->SetDefaultT(lT);
            // Registered by position and not by texture name, so that copies with equal names
            // still have an entry each and can be followed one by one after the merge.
            lLayer.ObjectRegister(("Texture::T" + std::to_string(i)).c_str(), lTexture->GetPropertyHandler());
            lTextures.push_back(lTexture);
        }
        KVynMesh* lFirst = AddMesh("First");
        KVynMesh* lSecond = AddMesh("Second");
        for (KVynTexture* lTexture : lTextures) lFirst->AddTexture(lTexture, 0);
        // For six textures this fills layer 1 with positions 5, 3 and 1. A row needs at least two
        // textures, otherwise nothing is added here and there is no texture element to fetch
        // below.
        for (int i = static_cast<int>(lTextures.size()) - 1; i >= 0; --i)
            if (i % 2) lSecond->AddTexture(lTextures[i], 1);
        KVynLayerElementTexture* lSecondElement = lSecond->GetLayer(1)->GetTextures();
        // Puts an index-to-direct element before the pass next to the first mesh's. The entries of
        // its direct array must be repointed in this mode too.
        lSecondElement->referenceMode = KVynLayerElement::kIndexToDirect;
        for (KVynNode* lNode : mMeshNodes) ASSERT_TRUE(Root()->AddChild(lNode));
        KVynNode* lTarget = AddNode(Root(), "Target");
        lLayer.ObjectRegister("Model::Target", lTarget->GetPropertyHandler());
        KVynNode* lCameraNode = AddNode(Root(), "Cam");
        KVynCamera* lCamera = mManager.CreateKVynCamera();
        lCameraNode->SetNodeAttribute(lCamera);
        lCamera->SetBackgroundTexture(lTextures.back());
        mReader.mTexturePendingArray.Clear();
        // The reader's own pending list points at the last texture, which in several rows is a
        // copy that gets destroyed. The pass must repoint this list as well.
        mReader.mTexturePendingArray.Add(lTextures.back());

        KVynEntity* lEntity = mScene->GetEntity();
        ASSERT_EQ(static_cast<int>(lTextures.size()), lEntity->GetTextureCount());
        std::vector<KVynTexture*> lRemain;
        for (int lPosition : lRow.mKept) lRemain.push_back(lTextures[lPosition]);
        auto lKeptOf = [&](int pPosition) {
            auto lIt = lRow.mMergedInto.find(pPosition);
            return lTextures[lIt == lRow.mMergedInto.end() ? pPosition : lIt->second];
        };
        // Uses expected afterwards: one per layer entry of the kept texture.
        std::map<KVynTexture*, int> lUses;
        // Even positions are used by the first mesh only, odd ones by both. In the first row Wood
        // collects 1 for position 0, 1 for position 2 and 2 for position 5, so the kept texture
        // must end with 4 uses.
        for (size_t i = 0; i < lTextures.size(); ++i) lUses[lKeptOf(static_cast<int>(i))] += i % 2 ? 2 : 1;

        mReader.RemoveDuplicateTextures(*mScene);

        ASSERT_EQ(static_cast<int>(lRemain.size()), lEntity->GetTextureCount());
        for (size_t i = 0; i < lRemain.size(); ++i) EXPECT_EQ(lRemain[i], lEntity->GetTexture(static_cast<int>(i)));
        EXPECT_EQ(lTexturesBefore + static_cast<int>(lRemain.size()), mManager.GetKVynTextureCount());
        for (KVynTexture* lTexture : lRemain) EXPECT_EQ(lUses[lTexture], lEntity->GetTextureUseCount(lTexture));
        KVynLayerElementTexture* lFirstElement = lFirst->GetLayer(0)->GetTextures();
        // Merging changes what the entries point to and never how many there are, so that indices
        // into the array keep their meaning.
        ASSERT_EQ(static_cast<int>(lTextures.size()), lFirstElement->directArray.GetCount());
        for (int i = 0; i < lFirstElement->directArray.GetCount(); ++i)
            EXPECT_EQ(lKeptOf(i), lFirstElement->directArray[i]) << "first mesh, entry " << i;
        // p runs through the positions in the order the second mesh was filled, and i moves on
        // only for odd ones. With six textures, entries 0, 1 and 2 stand for positions 5, 3 and 1.
        for (int i = 0, p = static_cast<int>(lTextures.size()) - 1; p >= 0; --p) {
            if (p % 2 == 0) continue;
            EXPECT_EQ(lKeptOf(p), lSecondElement->directArray[i++]) << "second mesh, position " << p;
        }
        KVynTexture* lLastKept = lKeptOf(static_cast<int>(lTextures.size()) - 1);
        EXPECT_EQ(lLastKept, mReader.mTexturePendingArray[0]);
        KVynPropertyHandler* lCameraSet = lCameraNode->GetPropertyHandler();
        EXPECT_TRUE(lCameraSet->IsConnectedSrc(lLastKept->GetPropertyHandler()));
        for (size_t i = 0; i < lTextures.size(); ++i) {
            // The name of a merged copy stays registered but leads to the kept texture: in the
            // first row "Texture::T5" answers with the handler of position 0.
            EXPECT_EQ(static_cast<IKObject*>(lKeptOf(static_cast<int>(i))->GetPropertyHandler()),
                      lLayer.ObjectFetch(("Texture::T" + std::to_string(i)).c_str()))
                << "registry " << i;
        }
        // The connections read afterwards reach the kept textures only.
        EXPECT_TRUE(mReader.ReadConnectionSection());
        KVynPropertyHandler* lTargetSet = lTarget->GetPropertyHandler();
        for (KVynTexture* lTexture : lRemain)
            EXPECT_TRUE(lTargetSet->IsConnectedSrc(lTexture->GetPropertyHandler()));
        // Several lines can now name the same texture, and it must be connected once. The first
        // row has six lines but only four sources.
        EXPECT_EQ(static_cast<int>(lRemain.size()), lTargetSet->GetSrcCount());
    }
}

struct MaterialSpec {
    char const* mName;
    char const* mShading;
    double mRed;
};

TEST_F(HierarchyPasses, DuplicateMaterialTable) {
    struct Row {
        char const* mCase;
        std::vector<MaterialSpec> mMaterials;
        std::vector<int> mKept;
        std::map<int, int> mMergedInto;
    };
    // Unlike textures, materials need exactly equal names, so "Red" and "Red1" both stay. The
    // shading model is compared without regard to case, and a different diffuse colour keeps two
    // materials apart.
    std::vector<Row> const lRows = {
        {"equal at 0, 2 and 5",
         {{"Red", "Phong", 1}, {"Blue", "Phong", 0}, {"Red", "Phong", 1}, {"Green", "Phong", 0},
          {"Grey", "Lambert", 0.5}, {"Red", "Phong", 1}},
         {0, 1, 3, 4},
         {{2, 0}, {5, 0}}},
        {"shading model in another case", {{"Red", "Phong", 1}, {"Red", "PHONG", 1}}, {0}, {{1, 0}}},
        {"names compare exactly", {{"Red", "Phong", 1}, {"Red1", "Phong", 1}}, {0, 1}, {}},
        {"another colour", {{"Red", "Phong", 1}, {"Red", "Phong", 0.25}}, {0, 1}, {}},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        IVynObject& lLayer = Open(false);
        mManager.DestroyKVynScene(mScene, true);
        mScene = mManager.CreateKVynScene();
        mMeshNodes.clear();
        int const lMaterialsBefore = mManager.GetKVynMaterialCount();
        std::vector<KVynMaterial*> lMaterials;
        KVynMesh* lMesh = AddMesh("Painted");
        for (size_t i = 0; i < lRow.mMaterials.size(); ++i) {
            MaterialSpec const& lSpec = lRow.mMaterials[i];
            KVynMaterial* lMaterial = mManager.CreateKVynMaterial(lSpec.mName);
            lMaterial->SetShadingModel(lSpec.mShading);
            lMaterial->SetDefaultDiffuseColor(KVynColor(lSpec.mRed, 0.0, 0.0, 1.0));
            lLayer.ObjectRegister(("Material::M" + std::to_string(i)).c_str(), lMaterial->GetPropertyHandler());
            // All go into layer 0 in row order, so entry i of the direct array is position i in
            // the checks below.
            lMesh->AddMaterial(lMaterial, 0);
            lMaterials.push_back(lMaterial);
        }
        ASSERT_TRUE(Root()->AddChild(mMeshNodes[0]));
        KVynEntity* lEntity = mScene->GetEntity();
        ASSERT_EQ(static_cast<int>(lMaterials.size()), lEntity->GetMaterialCount());
        auto lKeptOf = [&](int pPosition) {
            auto lIt = lRow.mMergedInto.find(pPosition);
            return lMaterials[lIt == lRow.mMergedInto.end() ? pPosition : lIt->second];
        };

        mReader.RemoveDuplicateMaterials(*mScene);

        ASSERT_EQ(static_cast<int>(lRow.mKept.size()), lEntity->GetMaterialCount());
        for (size_t i = 0; i < lRow.mKept.size(); ++i)
            EXPECT_EQ(lMaterials[lRow.mKept[i]], lEntity->GetMaterial(static_cast<int>(i)));
        EXPECT_EQ(lMaterialsBefore + static_cast<int>(lRow.mKept.size()), mManager.GetKVynMaterialCount());
        KVynLayerElementMaterial* lElement = lMesh->GetLayer(0)->GetMaterials();
        for (int i = 0; i < lElement->directArray.GetCount(); ++i) {
            EXPECT_EQ(lKeptOf(i), lElement->directArray[i]) << "entry " << i;
            EXPECT_EQ(static_cast<IKObject*>(lKeptOf(i)->GetPropertyHandler()),
                      lLayer.ObjectFetch(("Material::M" + std::to_string(i)).c_str()));
        }
        for (int lPosition : lRow.mKept) {
            int lEntries = 0;
            // Adds 1 for each entry that ends at this material. Red in the first row is reached
            // from positions 0, 2 and 5, which makes three uses.
            for (size_t i = 0; i < lMaterials.size(); ++i) lEntries += lKeptOf(static_cast<int>(i)) == lMaterials[lPosition];
            EXPECT_EQ(lEntries, lEntity->GetMaterialUseCount(lMaterials[lPosition]));
        }
        // Releasing the mesh gives back every use: nothing stays counted.
        Root()->RemoveChild(mMeshNodes[0]);
        // A use added twice during the merge, or one still held for a removed copy, would keep a
        // material listed here.
        EXPECT_EQ(0, lEntity->GetMaterialCount());
    }
}

// Many textures, half of them copies of the other half, in one pass.
TEST_F(HierarchyPasses, ManyDuplicatesLeaveOneOfEach) {
    Open(true);
    int const kPairs = 500;
    KVynMesh* lMesh = AddMesh("Big");
    std::vector<KVynTexture*> lTextures;
    for (int i = 0; i < 2 * kPairs; ++i) {
        KVynTexture* lTexture = mManager.CreateKVynTexture("Tex");
        // The remainder repeats the file names f0.tif to f499.tif, which makes positions i and i +
        // 500 a pair. The texture name is the same for all, so only the file tells them apart.
        lTexture->SetFileName(("f" + std::to_string(i % kPairs) + ".tif").c_str());
        lMesh->AddTexture(lTexture, 0);
        lTextures.push_back(lTexture);
    }
    ASSERT_TRUE(Root()->AddChild(mMeshNodes[0]));
    mReader.RemoveDuplicateTextures(*mScene);
    KVynEntity* lEntity = mScene->GetEntity();
    ASSERT_EQ(kPairs, lEntity->GetTextureCount());
    KVynLayerElementTexture* lElement = lMesh->GetLayer(0)->GetTextures();
    for (int i = 0; i < kPairs; ++i) {
        EXPECT_EQ(lTextures[i], lEntity->GetTexture(i));
        // The second half of the entries must point back to the first half: entry 500 to texture
        // 0, entry 999 to texture 499.
        EXPECT_EQ(lTextures[i], lElement->directArray[i + kPairs]);
    }
}

}  // namespace
