// Host node and geometry creation of the import: hierarchy, namespaces,
// node kinds and identifiers, meshes with normals and UV sets, NURBS
// surfaces, and file data that does not hold together.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynskeleton.h"
#include "host/vynvesknode.h"
#include "host/vynveskpelloryid.h"
#include "host/vynvesksdkmanager.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/io/vynlogfile.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mfntransform.h"
#include "vesk/mglobal.h"
#include "vesk/mitmeshpolygon.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

using namespace vynsdk_400;

namespace {

// Builds toolkit nodes in the importer's own manager, runs the import on them and inspects the
// host nodes that result. The import type lives in a shared settings object, so it is set to merge
// before each test and again after it, whatever mode the test chose.
class ImportGeometry : public vesktest::VeskTest {
protected:
    void SetUp() override { VynVeskUserParams::Instance().SetImportType(KVynUserParams::kMerge); }
    void TearDown() override { VynVeskUserParams::Instance().SetImportType(KVynUserParams::kMerge); }

    VynVeskSdkManager& M() { return mImport.GetManager(); }

    // Builds a toolkit node only; nothing exists on the host until ImportGeometry is called.
    // Without an attribute the node has no kind of its own, and several tests rely on that.
    VynVeskNode* Node(char const* pName, KVynNode* pParent = nullptr, KVynNodeAttribute* pAttribute = nullptr) {
        VynVeskNode* n = M().CreateVynVeskNode(pName, nullptr);
        if (pParent) pParent->AddChild(n);
        if (pAttribute) n->SetNodeAttribute(pAttribute);
        return n;
    }
    KVynSkeleton* Skeleton(KVynSkeleton::ESkeletonType pType) {
        KVynSkeleton* s = M().CreateKVynSkeleton();
        s->SetSkeletonType(pType);
        return s;
    }
    // The node's host path, "" when it has none.
    static std::string PathOf(VynVeskNode* pNode) {
        MDagPath* p = pNode->GetDagPath();
        return p ? p->fullPathName().str() : std::string();
    }
    // Needs a node that already has a host path, since the pointer is used unchecked. The same
    // holds for IdOf and HasLocator; PathOf is the one to use where the path may be absent.
    static std::string TypeOf(VynVeskNode* pNode) {
        MFnDagNode lFn(*pNode->GetDagPath());
        return lFn.typeName().str();
    }
    static int IdOf(VynVeskNode* pNode) {
        MObject o = pNode->GetDagPath()->node();
        return VVGetPelloryID(o);
    }
    // Looks at direct children only, which is where the locator shape of a null's transform sits.
    static bool HasLocator(VynVeskNode* pNode) {
        MFnDagNode lFn(*pNode->GetDagPath());
        for (unsigned i = 0; i < lFn.childCount(); ++i) {
            MFnDagNode lChild(lFn.child(i));
            if (lChild.typeName() == "locator") return true;
        }
        return false;
    }
    // Adding a name to a selection list fails when nothing on the host carries it, so the returned
    // status answers the question.
    static bool Exists(char const* pName) {
        MSelectionList l;
        return static_cast<bool>(l.add(pName));
    }
    // Searches warnings and errors alike for a piece of the text. It covers everything since the
    // record was last cleared, so tests that loop over cases clear it before each one.
    static bool WarnedOrErred(char const* pPart) {
        for (vesk::RecordEntry const& e : vesk::Record())
            if ((e.kind == vesk::RecordEntry::kWarning || e.kind == vesk::RecordEntry::kError) && e.text.find(pPart) != std::string::npos)
                return true;
        return false;
    }

    VynVeskImport mImport;
};

// ---- Mesh fixtures ----

// A strip of nQuads quads over 2 * (nQuads + 1) control points.
KVynMesh* Strip(VynVeskSdkManager& pManager, int pQuads) {
    // Column i holds points 2i (z = 0) and 2i + 1 (z = 1), and quad q runs 2q, 2q + 2, 2q + 3, 2q
    // + 1. Two quads thus have 6 control points and 8 polygon vertices, and the second one reads
    // 2, 4, 5, 3. Several tests below count on these numbers.
    KVynMesh* m = pManager.CreateKVynMesh();
    int const n = 2 * (pQuads + 1);
    m->InitControlPoints(n);
    for (int i = 0; i <= pQuads; ++i) {
        m->GetControlPoints()[2 * i] = KVynVector4(i, 0, 0, 1);
        m->GetControlPoints()[2 * i + 1] = KVynVector4(i, 0, 1, 1);
    }
    for (int q = 0; q < pQuads; ++q) {
        m->BeginPolygon();
        m->AddPolygon(2 * q);
        m->AddPolygon(2 * q + 2);
        m->AddPolygon(2 * q + 3);
        m->AddPolygon(2 * q + 1);
        m->EndPolygon();
    }
    return m;
}

// Creates the layers up to pLayer when they are missing. The element is returned with empty
// arrays, and the caller fills them as the two modes demand, or deliberately short.
KVynLayerElementUV* AddUvLayer(KVynMesh* pMesh, int pLayer, KVynLayerElement::EMappingMode pMapping, KVynLayerElement::EReferenceMode pReference) {
    while (pMesh->GetLayerCount() <= pLayer) pMesh->CreateLayer();
    KVynLayerElementUV* e = new KVynLayerElementUV;
    e->mappingMode = pMapping;
    e->referenceMode = pReference;
    pMesh->GetLayer(pLayer)->SetUVs(e);
    return e;
}

// Fills layer 0 with pCount equal normals along Y. The count is not checked against the mesh, so a
// caller can ask for too few. The element is returned so that single normals can be changed
// afterwards.
KVynLayerElementNormal* AddNormals(KVynMesh* pMesh, KVynLayerElement::EMappingMode pMapping, int pCount) {
    if (pMesh->GetLayerCount() == 0) pMesh->CreateLayer();
    KVynLayerElementNormal* e = new KVynLayerElementNormal;
    e->mappingMode = pMapping;
    e->referenceMode = KVynLayerElement::kDirect;
    for (int i = 0; i < pCount; ++i) e->directArray.Add(KVynVector4(0, 1, 0, 0));
    pMesh->GetLayer(0)->SetNormals(e);
    return e;
}

// ---- NURBS fixture: a 4 x 3 grid of order 3 x 2, open unless asked.
KVynNurb* Surface(VynVeskSdkManager& pManager, KVynNurb::ENurbType pUType = KVynNurb::eOpen, unsigned pUOrder = 3) {
    // Control point (u, v) is stored at u + 4 * v with the position (u, v, u * v), so a swap of
    // the two directions shows in the coordinates. The weight of 2 is there to show that the host
    // surface ends up with weight 1.
    KVynNurb* s = pManager.CreateKVynNurb();
    s->SetOrder(pUOrder, 2);
    s->InitControlPoints(4, pUType, 3, KVynNurb::eOpen);
    for (int v = 0; v < 3; ++v)
        for (int u = 0; u < 4; ++u) s->GetControlPoints()[u + 4 * v] = KVynVector4(u, v, u * v, 2.0);
    // Knots counting up from 0 in steps of 1.
    for (int i = 0; i < s->GetUKnotCount(); ++i) s->GetUKnotVector()[i] = i;
    for (int i = 0; i < s->GetVKnotCount(); ++i) s->GetVKnotVector()[i] = i;
    return s;
}

}  // namespace

TEST_F(ImportGeometry, ParentsComeFirstAndRootNodeIsNeverMade) {
    // A matched grandparent, an unmatched parent and a child asked first.
    MFnTransform lHost;
    // The host node is made by hand and its path given to the toolkit node below, which is the
    // state a matched node is in. The import must then build on that path instead of creating a
    // second "grand".
    lHost.create();
    lHost.setName("grand");
    MDagPath lGrandPath;
    lHost.getPath(lGrandPath);
    VynVeskNode* lRoot = Node("RootNode");
    VynVeskNode* lGrand = Node("grand", lRoot);
    lGrand->SetDagPath(&lGrandPath);
    VynVeskNode* lParent = Node("parent", lGrand);
    VynVeskNode* lChild = Node("child", lParent);
    VynVeskNode* lTop = Node("upper", lRoot);

    // Only the deepest node is asked for; its missing parent must be made on the way, before it,
    // for the path to come out right.
    EXPECT_TRUE(mImport.ImportGeometry(lChild));
    EXPECT_EQ(PathOf(lParent), "|grand|parent");
    EXPECT_EQ(PathOf(lChild), "|grand|parent|child");
    EXPECT_TRUE(HasLocator(lChild));
    // The matched node is left as it is; "RootNode" gets nothing and its
    // children go under the world.
    EXPECT_EQ(PathOf(lGrand), "|grand");
    EXPECT_TRUE(mImport.ImportGeometry(lTop));
    EXPECT_EQ(PathOf(lTop), "|upper");
    EXPECT_EQ(lRoot->GetDagPath(), nullptr);
    EXPECT_FALSE(Exists("RootNode"));
    // Asking for the node directly gives a null object too, so the refusal does not depend on the
    // walk alone.
    EXPECT_EQ(mImport.CreateNullGeometry(lRoot).isNull(), true);
}

TEST_F(ImportGeometry, NodeKindsAndIdentifiers) {
    struct Case {
        char const* name;
        int rootType;  // -1: a node without attribute under a joint
        int childType; // -1: a null child, -2: none
        char const* kind;
        int id;
    };
    // A root takes its host kind from its child: over a null it becomes a transform with a
    // locator, over a limb or limb node a joint. Its identifier is 2 either way. The other
    // skeleton types are joints whatever is below them, with identifiers of their own.
    Case const kCases[] = {
        {"rootOfNulls", KVynSkeleton::eRoot, -1, "transform", 2},
        {"rootOfLimbNode", KVynSkeleton::eRoot, KVynSkeleton::eLimbNode, "joint", 2},
        {"rootOfLimb", KVynSkeleton::eRoot, KVynSkeleton::eLimb, "joint", 2},
        {"limb", KVynSkeleton::eLimb, -2, "joint", 4},
        {"limbNode", KVynSkeleton::eLimbNode, -2, "joint", 5},
        {"effector", KVynSkeleton::eEffector, -2, "joint", 3},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        VynVeskNode* n = Node(c.name, nullptr, Skeleton(static_cast<KVynSkeleton::ESkeletonType>(c.rootType)));
        // A childType of -2 passes neither test, so the node stays a leaf. The child is made
        // before the import, because the kind of a root depends on it.
        if (c.childType == -1) Node((std::string(c.name) + "_c").c_str(), n, M().CreateKVynNull());
        if (c.childType >= 0) Node((std::string(c.name) + "_c").c_str(), n, Skeleton(static_cast<KVynSkeleton::ESkeletonType>(c.childType)));
        mImport.ImportGeometry(n);
        ASSERT_NE(n->GetDagPath(), nullptr);
        EXPECT_EQ(TypeOf(n), c.kind);
        EXPECT_EQ(HasLocator(n), std::string(c.kind) == "transform");
        EXPECT_EQ(IdOf(n), c.id);
    }

    // A node without attribute under a joint is a joint of type 3; a plain
    // null gets no identifier.
    VynVeskNode* lJoint = Node("arm", nullptr, Skeleton(KVynSkeleton::eLimbNode));
    VynVeskNode* lBare = Node("bare", lJoint);
    VynVeskNode* lNull = Node("plain", nullptr, M().CreateKVynNull());
    // Only the bare child is asked for, and "arm" comes into being as its parent. The child
    // becomes a joint because of that parent, and it gets the same identifier as an effector.
    mImport.ImportGeometry(lBare);
    mImport.ImportGeometry(lNull);
    EXPECT_EQ(PathOf(lBare), "|arm|bare");
    EXPECT_EQ(TypeOf(lBare), "joint");
    EXPECT_EQ(IdOf(lBare), 3);
    EXPECT_EQ(TypeOf(lNull), "transform");
    EXPECT_EQ(IdOf(lNull), 0);
}

TEST_F(ImportGeometry, CameraGroupTable) {
    struct Case {
        char const* group;
        std::vector<std::pair<char const*, bool>> children;  // name, is a camera
        bool isGroup;
    };
    // The name must end in "_group". Counted as members are a camera named like the part before
    // it, a child ending in "_aim" and one ending in "_up"; two are needed, and the aim must be
    // one of them. The row with camera "other" and "x_aim" has one member only and fails, while
    // "x_aim" with "y_up" passes.
    Case const kCases[] = {
        {"cam_group", {{"cam", true}, {"cam_aim", false}, {"cam_up", false}}, true},
        {"cam_group", {{"cam", true}, {"cam_aim", false}}, true},
        {"cam_group", {{"cam", true}, {"cam_up", false}}, false},    // no aim
        {"cam_group", {{"cam_aim", false}}, false},                  // one member
        {"cam_grp", {{"cam", true}, {"cam_aim", false}}, false},     // not "_group"
        {"cam_group", {{"other", true}, {"x_aim", false}}, false},   // a camera of another name does not count
        {"cam_group", {{"x_aim", false}, {"y_up", false}}, true},    // an aim and an up are enough
        {"cam_group", {{"other", true}, {"cam", false}}, false},
    };
    for (Case const& c : kCases) {
        VynVeskNode* g = Node(c.group, nullptr, M().CreateKVynMarker());
        for (auto const& lChild : c.children) Node(lChild.first, g, lChild.second ? static_cast<KVynNodeAttribute*>(M().CreateKVynCamera()) : nullptr);
        EXPECT_EQ(mImport.IsCameraGroup(g), c.isGroup) << c.group << " with " << c.children.size() << " children";
        // A recognised group gets no host node of its own from this call, whereas any other marker
        // does. The missing path therefore has to agree with IsCameraGroup for every row.
        mImport.ImportGeometry(g);
        EXPECT_EQ(g->GetDagPath() == nullptr, c.isGroup);
    }
    EXPECT_FALSE(mImport.IsCameraGroup(nullptr));
}

TEST_F(ImportGeometry, TableWalkByModeAndNamespacesOnlyWhenTheyChange) {
    // Three nodes of "rig" (only the first flagged), one of the root, and
    // one already matched.
    VynVeskNode* lRoot = Node("RootNode");
    std::vector<VynVeskNode*> lRig;
    for (char const* lName : {"a", "b", "c"}) {
        VynVeskNode* n = Node(lName, lRoot);
        n->mNamespace = "rig";
        lRig.push_back(n);
    }
    // The start flag sits on the last of the three nodes, so the switch to "rig" cannot hang on
    // it: "a" carries no flag and must still land in the namespace.
    lRig[2]->mNamespaceStart = true;  // the walk meets "a" first anyway
    VynVeskNode* lPlain = Node("d", lRoot);
    MFnTransform lHost;
    lHost.create();
    lHost.setName("matched");
    MDagPath lMatchedPath;
    lHost.getPath(lMatchedPath);
    VynVeskNode* lMatched = Node("matched", lRoot);
    // A matched node has both its host path and mMatched set. The walk must leave it alone, which
    // the count of creations below confirms.
    lMatched->SetDagPath(&lMatchedPath);
    lMatched->mMatched = true;
    // The table maps a name to the node's address stored as an integer. ImportGeometry() without
    // an argument works from this table, so a node not added here would not be visited for its own
    // sake.
    for (VynVeskNode* n : {lRig[0], lRig[1], lRig[2], lPlain, lMatched}) mImport.GetNodeTable().Add(n->GetName(), reinterpret_cast<uintptr_t>(n));

    // Mode 0: nothing created, back to the root namespace all the same.
    VynVeskUserParams::Instance().SetImportType(KVynUserParams::kExclusiveMerge);
    EXPECT_TRUE(mImport.ImportGeometry());
    for (VynVeskNode* n : lRig) EXPECT_EQ(n->GetDagPath(), nullptr);
    EXPECT_EQ(vesk::Commands("namespace"), std::vector<std::string>{"namespace -set \":\""});

    VynVeskUserParams::Instance().SetImportType(KVynUserParams::kCreate);
    // Clears away the namespace command of the mode 0 run, so that the counts below belong to the
    // second run only. The API counter is not cleared but read before and after.
    vesk::ClearRecord();
    uint64_t const lCreates = vesk::ApiCount("MFnDagNode::create");
    EXPECT_TRUE(mImport.ImportGeometry());
    EXPECT_EQ(PathOf(lRig[0]), "|rig:a");
    EXPECT_EQ(PathOf(lRig[1]), "|rig:b");
    EXPECT_EQ(PathOf(lRig[2]), "|rig:c");
    EXPECT_EQ(PathOf(lPlain), "|d");
    EXPECT_EQ(PathOf(lMatched), "|matched");
    // Four transforms with their locators; the matched node is not made again.
    EXPECT_EQ(vesk::ApiCount("MFnDagNode::create") - lCreates, 8u);
    // One listing; to the root, one add and one change into "rig"; one back
    // for "d"; the final one: never per node.
    EXPECT_EQ(vesk::CommandCount("namespaceInfo"), 1u);
    std::vector<std::string> const lNamespace = vesk::Commands("namespace");
    EXPECT_EQ(lNamespace.size(), 5u);
    EXPECT_EQ(lNamespace.back(), "namespace -set \":\"");
    EXPECT_EQ(vesktest::Cmd("namespaceInfo -cur"), ":");
}

TEST_F(ImportGeometry, HostileNamesAndNamespacesStayText) {
    // Each text serves as both node name and namespace. Pasted into a command unescaped, the
    // semicolon, quote or backtick would end or open an expression and run VYNCANARY, which
    // CanaryRuns() counts. The others try a variable sign, control characters and an escaped
    // quote.
    char const* const kTexts[] = {"a;VYNCANARY;", "b\"; VYNCANARY; \"", "c`VYNCANARY`", "d$x", "e\x01\x7f\nf", "g\\\"h"};
    int i = 0;
    for (char const* t : kTexts) {
        SCOPED_TRACE(i);
        VynVeskNode* n = Node(t, nullptr, M().CreateKVynNull());
        n->mNamespace = (std::string("ns") + t).c_str();
        n->mNamespaceStart = true;
        mImport.ImportGeometry(n);
        // Made, named by the host's rule, never through a command.
        ASSERT_NE(n->GetDagPath(), nullptr);
        std::string const lPath = PathOf(n);
        EXPECT_EQ(lPath.find_first_of(";\"`$\\\x01\n"), std::string::npos) << lPath;
        ++i;
    }
    EXPECT_EQ(vesk::CanaryRuns(), 0u);
    // The only commands allowed in the record are those that deal with namespaces. Any other one
    // would mean that a node was made or named through command text.
    for (std::string const& c : vesk::Commands()) EXPECT_NE(c.find("namespace"), std::string::npos) << c;
}

TEST_F(ImportGeometry, DeepChainIsWalkedWithoutRecursion) {
    int const kDepth = 1500;
    // Only the top node has an attribute; the 1499 below have none and hang under a node without a
    // joint. All must still be created, so that the path from the top has one entry per node.
    VynVeskNode* lTop = Node("n0", nullptr, M().CreateKVynNull());
    VynVeskNode* lLast = lTop;
    for (int i = 1; i < kDepth; ++i) lLast = Node(("n" + std::to_string(i)).c_str(), lLast);
    // The deepest node first: every ancestor is made on the way.
    mImport.ImportGeometry(lLast);
    ASSERT_NE(lLast->GetDagPath(), nullptr);
    // The length of a host path counts its nodes, so 1500 means that no ancestor was skipped or
    // made twice along the chain.
    EXPECT_EQ(lLast->GetDagPath()->length(), static_cast<unsigned>(kDepth));
    EXPECT_EQ(PathOf(lTop), "|n0");
}

TEST_F(ImportGeometry, MeshWithUvSetsAndNormals) {
    KVynMesh* m = Strip(M(), 2);
    // Layer 0: UVs by polygon vertex through an index; layer 1: by control point.
    KVynLayerElementUV* lFirst = AddUvLayer(m, 0, KVynLayerElement::kByPolygonVertex, KVynLayerElement::kIndexToDirect);
    for (int i = 0; i < 4; ++i) lFirst->directArray.Add(KVynVector2(i * 0.25, 1));
    // Eight polygon vertices share four UVs, the index repeating 0 to 3. Polygon vertex 6
    // therefore refers to UV 6 % 4 = 2, the id expected for set 1 below.
    for (int k = 0; k < 8; ++k) lFirst->indexArray.Add(k % 4);
    KVynLayerElementUV* lSecond = AddUvLayer(m, 1, KVynLayerElement::kByVertice, KVynLayerElement::kDirect);
    for (int i = 0; i < 6; ++i) lSecond->directArray.Add(KVynVector2(i, 0));
    KVynLayerElementNormal* lNormals = AddNormals(m, KVynLayerElement::kByPolygonVertex, 8);
    // One normal differs from the rest so that its place can be traced. Entry 5 belongs to polygon
    // 1, vertex 1, because polygon 0 takes entries 0 to 3.
    lNormals->directArray[5] = KVynVector4(1, 0, 0, 0);
    VynVeskNode* n = Node("strip", nullptr, m);

    mImport.ImportGeometry(n);
    ASSERT_NE(n->GetDagPath(), nullptr);
    MFnMesh lHost(*n->GetDagPath());
    EXPECT_EQ(lHost.numVertices(), 6);
    EXPECT_EQ(lHost.numPolygons(), 2);
    MStringArray lSets;
    lHost.getUVSetNames(lSets);
    ASSERT_EQ(lSets.length(), 2u);
    EXPECT_EQ(lSets[0], "uvSet1");  // "map1" renamed
    EXPECT_EQ(lSets[1], "uvSet2");
    int lId = -2;
    MString lSet("uvSet1");
    lHost.getPolygonUVid(1, 2, lId, &lSet);  // polygon vertex 6
    EXPECT_EQ(lId, 2);
    lSet = "uvSet2";
    // Polygon 1 is made of points 2, 4, 5, 3, so its vertex 2 is control point 5. In a set mapped
    // by control point the UV id is that same number.
    lHost.getPolygonUVid(1, 2, lId, &lSet);  // control point 5
    EXPECT_EQ(lId, 5);
    // Polygon vertex 5 (polygon 1, vertex 1) took its own normal.
    MItMeshPolygon lPolygon(*n->GetDagPath());
    lPolygon.next();
    MFloatVectorArray lTable;
    lHost.getNormals(lTable);
    // The host keeps normals in one table and each face vertex holds an index into it, so the
    // normal is found in two steps. The iterator starts at polygon 0, hence the single next()
    // above.
    MFloatVector const lNormal = lTable[static_cast<unsigned>(lPolygon.normalIndex(1))];
    EXPECT_FLOAT_EQ(lNormal.x, 1.0f);
    EXPECT_FALSE(WarnedOrErred("left out"));
}

TEST_F(ImportGeometry, DegeneratePolygonWarnsAndUvsFollowTheHost) {
    KVynMesh* m = Strip(M(), 2);
    // A two-vertex polygon between the quads.
    m->BeginPolygon();
    // The strip already fills polygon vertices 0 to 7, so this polygon takes 8 and 9. The quad
    // after it, which repeats the points of the second quad, takes 10 to 13.
    m->AddPolygon(0);
    m->AddPolygon(1);
    m->BeginPolygon();
    m->AddPolygon(2);
    m->AddPolygon(4);
    m->AddPolygon(5);
    m->AddPolygon(3);
    KVynLayerElementUV* lUVs = AddUvLayer(m, 0, KVynLayerElement::kByPolygonVertex, KVynLayerElement::kIndexToDirect);
    // UV k belongs to polygon vertex k, so an id read from the host names the polygon vertex it
    // came from. If the import did not skip the entries of the dropped polygon, the last quad
    // would begin at 8 instead of 10.
    for (int k = 0; k < 14; ++k) {
        lUVs->directArray.Add(KVynVector2(k, k));
        lUVs->indexArray.Add(k);
    }
    VynVeskNode* n = Node("degenerate", nullptr, m);
    mImport.ImportGeometry(n);
    EXPECT_TRUE(WarnedOrErred("source object (4) don't match in the destination mesh (3)"));
    MFnMesh lHost(*n->GetDagPath());
    ASSERT_EQ(lHost.numPolygons(), 3);
    // The last host polygon is the last scene polygon: its UVs start at
    // polygon vertex 10, past the two of the dropped one.
    int lId = -2;
    lHost.getPolygonUVid(2, 0, lId);
    EXPECT_EQ(lId, 10);
    EXPECT_FALSE(WarnedOrErred("UV assign problems"));
}

TEST_F(ImportGeometry, BadMeshDataIsLeftOutAndSaid) {
    struct Case {
        char const* what;
        void (*damage)(KVynMesh*);
        int polygons;  // on the host
        char const* said;
    };
    // The strip has points 0 to 5, so 6 is the first index out of range. A bad point index costs
    // the whole polygon and leaves one of two. Bad UVs or normals cost only themselves, so both
    // polygons stay: 5 UV indices for 8 polygon vertices, index 7 with a single UV, 2 normals for
    // 6 points, 3 for 8 polygon vertices.
    Case const kCases[] = {
        {"index equal to N", [](KVynMesh* m) { m->GetPolygonVertices()[1] = m->GetControlPointsCount(); }, 1, "polygon(s) left out"},
        {"index -2", [](KVynMesh* m) { m->GetPolygonVertices()[6] = -2; }, 1, "polygon(s) left out"},
        {"short UV index array",
         [](KVynMesh* m) {
             KVynLayerElementUV* e = AddUvLayer(m, 0, KVynLayerElement::kByPolygonVertex, KVynLayerElement::kIndexToDirect);
             e->directArray.Add(KVynVector2(0, 0));
             for (int k = 0; k < 5; ++k) e->indexArray.Add(0);
         },
         2, "left without UV"},
        {"UV index past the UVs",
         [](KVynMesh* m) {
             KVynLayerElementUV* e = AddUvLayer(m, 0, KVynLayerElement::kByPolygon, KVynLayerElement::kIndexToDirect);
             e->directArray.Add(KVynVector2(0, 0));
             e->indexArray.Add(0);
             e->indexArray.Add(7);
         },
         2, "left without UV"},
        {"short per-point normals", [](KVynMesh* m) { AddNormals(m, KVynLayerElement::kByVertice, 2); }, 2, "normal(s) left out"},
        {"short face-vertex normals", [](KVynMesh* m) { AddNormals(m, KVynLayerElement::kByPolygonVertex, 3); }, 2, "normal(s) left out"},
        {"normal not a number", [](KVynMesh* m) { AddNormals(m, KVynLayerElement::kByVertice, 6)->directArray[0] = KVynVector4(NAN, 0, 0, 0); },
         2, "normal(s) left out"},
    };
    VynLogFile lLog("geometrytest.txt", "test", false, false);
    mImport.SetLog(&lLog);
    int i = 0;
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.what);
        vesk::ClearRecord();
        // The log is shared by all rows, so the search below starts at this count; a message of an
        // earlier row with the same text would otherwise satisfy it.
        int const lLogged = lLog.GetMessageCount();
        KVynMesh* m = Strip(M(), 2);
        c.damage(m);
        VynVeskNode* n = Node(("bad" + std::to_string(i++)).c_str(), nullptr, m);
        mImport.ImportGeometry(n);
        ASSERT_NE(n->GetDagPath(), nullptr);
        MFnMesh lHost(*n->GetDagPath());
        EXPECT_EQ(lHost.numPolygons(), c.polygons);
        EXPECT_TRUE(WarnedOrErred(c.said));
        EXPECT_FALSE(WarnedOrErred("UV assign problems"));
        EXPECT_FALSE(WarnedOrErred("Cannot create Mesh"));
        // Said in the log too; bad data is no failure of the host.
        bool lSaid = false;
        for (int k = lLogged; k < lLog.GetMessageCount(); ++k) lSaid = lSaid || std::string(lLog.GetMessage(k)).find(c.said) != std::string::npos;
        EXPECT_TRUE(lSaid);
        // Data that is left out does not count as a creation failure. That counter is kept for
        // host calls that fail, as FailedHostCallsArePrintedAndTheWalkGoesOn shows.
        EXPECT_EQ(mImport.GetCreationFailureCount(), 0);
    }
    // The log is local to this test while mImport lives until the fixture is destroyed, so it must
    // be taken off before it goes out of scope.
    mImport.SetLog(nullptr);
}

TEST_F(ImportGeometry, NurbsSurfaceFormsKnotsAndPrecision) {
    struct Case {
        char const* what;
        KVynNurb::ENurbType type;
        double lastStep;  // the last trimmed knot minus the one before
        int form;
        bool flag;
    };
    // A periodic or closed surface stays periodic on the host only if its knots are evenly spaced.
    // A step of 1.0000001 among steps of 1 still counts as even, while 1.5 does not: that surface
    // is made open and the node's flag for uneven U knots is set.
    Case const kCases[] = {
        {"open", KVynNurb::eOpen, 1.0, MFnNurbsSurface::kOpen, false},
        {"periodic, even", KVynNurb::ePeriodic, 1.0000001, MFnNurbsSurface::kPeriodic, false},
        {"periodic, uneven", KVynNurb::ePeriodic, 1.5, MFnNurbsSurface::kOpen, true},
        {"closed, even", KVynNurb::eClosed, 1.0, MFnNurbsSurface::kPeriodic, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.what);
        KVynNurb* s = Surface(M(), c.type);
        int const lCount = s->GetUKnotCount();
        double* k = s->GetUKnotVector();
        // The host takes the knots without the outermost one at each end, so entry lCount - 2 is
        // the last it sees. The uneven step goes there, and the entry after it is moved along to
        // keep the sequence rising.
        k[lCount - 2] = k[lCount - 3] + c.lastStep;
        k[lCount - 1] = k[lCount - 2] + 1;
        // 70000 does not fit the host's short attribute. The value expected at the end is 32767,
        // the largest short, and not what would be left after wrapping around.
        s->SetStep(70000, 3);
        VynVeskNode* n = Node("surface", nullptr, s);
        mImport.ImportGeometry(n);
        ASSERT_NE(n->GetDagPath(), nullptr);
        MStatus lStatus;
        MFnNurbsSurface lHost(*n->GetDagPath(), &lStatus);
        ASSERT_TRUE(lStatus);
        // File U is the host's V.
        EXPECT_EQ(lHost.formInV(), c.form);
        EXPECT_EQ(lHost.formInU(), MFnNurbsSurface::kOpen);
        EXPECT_EQ(n->mUNonUniformKnot, c.flag);
        EXPECT_FALSE(n->mVNonUniformKnot);
        // The degree is the order less one: order 3 in file U gives 2, order 2 in file V gives 1.
        EXPECT_EQ(lHost.degreeV(), 2);
        EXPECT_EQ(lHost.degreeU(), 1);
        EXPECT_EQ(lHost.numCVsInU(), 3);
        // A periodic or closed direction repeats its first points at the end, one for each degree,
        // so 4 points become 4 + 2 = 6. The uneven surface keeps the repeated points although its
        // form is open.
        EXPECT_EQ(lHost.numCVsInV(), c.type == KVynNurb::eOpen ? 4 : 6);
        MPoint p;
        // With the directions swapped, host (2, 1) is file u = 1, v = 2, stored at 1 + 4 * 2 = 9.
        // Had they not been swapped, x would be 2 and y would be 1.
        lHost.getCV(2, 1, p);
        EXPECT_DOUBLE_EQ(p.x, 1);
        EXPECT_DOUBLE_EQ(p.y, 2);
        EXPECT_DOUBLE_EQ(p.w, 1);  // the file's weight is not carried over
        MDoubleArray lKnots;
        lHost.getKnotsInV(lKnots);
        ASSERT_EQ(static_cast<int>(lKnots.length()), lCount - 2);
        EXPECT_NEAR(lKnots[lKnots.length() - 1], k[lCount - 2], 1e-6);
        MFnDependencyNode lShape(lHost.object());
        EXPECT_EQ(lShape.findPlug("curvePrecision").asShort(), 32767);
    }
}

TEST_F(ImportGeometry, BadSurfacesGetNoShape) {
    struct Case {
        char const* what;
        void (*damage)(KVynNurb*);
    };
    // Each row damages a surface that is otherwise good: order 5 with only 4 points in U, a last V
    // knot of 0 after rising ones, a knot that cannot be compared, and an order of zero.
    Case const kCases[] = {
        {"U order above the U count", [](KVynNurb* s) { s->SetOrder(5, 2); }},
        {"short knot array (zeros after the read values)", [](KVynNurb* s) { s->GetVKnotVector()[s->GetVKnotCount() - 1] = 0; }},
        {"knot not a number", [](KVynNurb* s) { s->GetUKnotVector()[1] = NAN; }},
        {"order 0", [](KVynNurb* s) { s->SetOrder(0, 2); }},
    };
    int i = 0;
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.what);
        vesk::ClearRecord();
        KVynNurb* s = Surface(M());
        c.damage(s);
        VynVeskNode* n = Node(("bad" + std::to_string(i++)).c_str(), nullptr, s);
        VynVeskNode* lChild = Node("child", n, M().CreateKVynNull());
        // The import is asked for the child, so the damaged surface is met as a parent on the way.
        // Its transform has to exist even without a shape, or the child would lose its place.
        mImport.ImportGeometry(lChild);
        // The transform keeps the hierarchy; no surface under it.
        ASSERT_NE(n->GetDagPath(), nullptr);
        EXPECT_EQ(PathOf(lChild), PathOf(n) + "|child");
        MStatus lStatus;
        MFnNurbsSurface lHost(*n->GetDagPath(), &lStatus);
        // The function set attaches only where there is a surface, so a failed status here proves
        // that no shape was left under the transform.
        EXPECT_FALSE(lStatus);
        EXPECT_TRUE(WarnedOrErred("Cannot create Nurb"));
        EXPECT_TRUE(WarnedOrErred("not created"));
    }
}

TEST_F(ImportGeometry, FailedHostCallsArePrintedAndTheWalkGoesOn) {
    struct Case {
        char const* what;
        char const* fail;  // API call failing once
        char const* message;
    };
    // The same API call serves nulls, joints, meshes and surfaces, so the message has to tell
    // which kind failed. The two shape rows let the transform through and fail at the call after
    // it.
    Case const kCases[] = {
        {"null", "MFnDagNode::create", "Cannot create Null"},
        {"joint", "MFnDagNode::create", "Cannot create Ik joint"},
        {"mesh", "MFnDagNode::create", "Cannot create Mesh Node"},
        {"mesh shape", "MFnMesh::create", "Cannot create Mesh"},
        {"surface", "MFnDagNode::create", "Cannot create Nurb"},
        {"surface shape", "MFnNurbsSurface::create", "Cannot create Nurb"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.what);
        vesk::ClearRecord();
        std::string const lWhat = c.what;
        // "mesh" and "mesh shape" are both caught by their first letter, and what remains is a
        // surface. The casts are needed because the branches of a conditional expression must
        // agree on one pointer type.
        KVynNodeAttribute* lAttribute = lWhat == "null"      ? static_cast<KVynNodeAttribute*>(M().CreateKVynNull())
                                        : lWhat == "joint"   ? static_cast<KVynNodeAttribute*>(Skeleton(KVynSkeleton::eLimb))
                                        : lWhat[0] == 'm'    ? static_cast<KVynNodeAttribute*>(Strip(M(), 1))
                                                             : static_cast<KVynNodeAttribute*>(Surface(M()));
        VynVeskNode* n = Node("failing", nullptr, lAttribute);
        // The fault is armed once the toolkit node is ready and just before the import, so it
        // strikes the import's first call of that function. ClearFaults at the end of the row
        // keeps an unused fault from reaching the next one.
        vesk::FailNth(c.fail, 1);
        int const lFailures = mImport.GetCreationFailureCount();
        EXPECT_TRUE(mImport.ImportGeometry(n));
        EXPECT_TRUE(WarnedOrErred(c.message));
        // The import goes on but will report failure.
        EXPECT_EQ(mImport.GetCreationFailureCount(), lFailures + 1);
        vesk::ClearFaults();
    }

    // A parent that failed is not tried again for its child, which goes
    // under the world; the walk goes on.
    VynVeskNode* lRoot = Node("RootNode");
    VynVeskNode* a = Node("a", lRoot, M().CreateKVynNull());
    VynVeskNode* b = Node("b", a, M().CreateKVynNull());
    VynVeskNode* c = Node("c", lRoot, Skeleton(KVynSkeleton::eLimb));
    for (VynVeskNode* n : {a, b, c}) mImport.GetNodeTable().Add(n->GetName(), reinterpret_cast<uintptr_t>(n));
    // Only the first creation fails, and that is the one for "a". Were "a" tried again when its
    // child comes up, the second try would succeed, "b" would land under it and the count below
    // would be higher than 4.
    vesk::FailNth("MFnDagNode::create", 1);
    uint64_t const lCreates = vesk::ApiCount("MFnDagNode::create");
    EXPECT_TRUE(mImport.ImportGeometry());
    EXPECT_EQ(a->GetDagPath(), nullptr);
    EXPECT_EQ(PathOf(b), "|b");
    EXPECT_EQ(PathOf(c), "|c");
    EXPECT_EQ(vesk::ApiCount("MFnDagNode::create") - lCreates, 4u);  // a; b and its locator; c
}

TEST_F(ImportGeometry, SeededDamageNeverCrashes) {
    // Meshes and surfaces with counts, indices, modes and knots drawn at
    // random around their valid ranges: every one is created or refused,
    // never read out of bounds (the sanitised build watches).
    std::mt19937 lRandom(20261216u);
    // Both ends are included, so a range used for an index must stop at the count less one.
    auto lPick = [&](int pLow, int pHigh) { return std::uniform_int_distribution<int>(pLow, pHigh)(lRandom); };
    auto lMapping = [&] { return static_cast<KVynLayerElement::EMappingMode>(lPick(0, 5)); };
    auto lReference = [&] { return static_cast<KVynLayerElement::EReferenceMode>(lPick(0, 3)); };
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE(i);
        KVynMesh* m = Strip(M(), lPick(1, 3));
        int const n = m->GetControlPointsCount();
        int const lPositions = m->GetPolygonVertexCount();
        // Overwrites up to two entries with values from -3 to n + 3, where 0 to n - 1 would be
        // valid. A strip has at least one quad, so there is always a position to draw.
        for (int k = lPick(0, 2); k > 0; --k) m->GetPolygonVertices()[lPick(0, lPositions - 1)] = lPick(-3, n + 3);
        // Counts down to 0, which gives one to three UV layers. The highest comes first, so
        // AddUvLayer creates all the layers in that first call. Up to 10 UVs meet up to 14 indices
        // between -2 and 12, so arrays can be short, empty or point outside.
        for (int j = lPick(0, 2); j >= 0; --j) {
            KVynLayerElementUV* e = AddUvLayer(m, j, lMapping(), lReference());
            for (int k = lPick(0, 10); k > 0; --k) e->directArray.Add(KVynVector2(k, -k));
            for (int k = lPick(0, 14); k > 0; --k) e->indexArray.Add(lPick(-2, 12));
        }
        if (lPick(0, 1)) {
            KVynLayerElementNormal* e = AddNormals(m, lMapping(), lPick(0, 10));
            e->referenceMode = lReference();
            for (int k = lPick(0, 10); k > 0; --k) e->indexArray.Add(lPick(-2, 12));
        }
        mImport.ImportGeometry(Node("mesh", nullptr, m));

        KVynNurb* s = M().CreateKVynNurb();
        s->SetOrder(static_cast<unsigned>(lPick(0, 6)), static_cast<unsigned>(lPick(0, 6)));
        s->InitControlPoints(lPick(0, 6), static_cast<KVynNurb::ENurbType>(lPick(0, 3)), lPick(0, 6),
                             static_cast<KVynNurb::ENurbType>(lPick(0, 3)));
        // About one U knot in ten drops by 5 and breaks the rising order; the V knots stay
        // regular. Orders and counts from 0 to 6 are drawn apart from each other, so an order
        // above its count comes up as well.
        for (int k = 0; k < s->GetUKnotCount(); ++k) s->GetUKnotVector()[k] = k + (lPick(0, 9) == 0 ? -5 : 0);
        for (int k = 0; k < s->GetVKnotCount(); ++k) s->GetVKnotVector()[k] = k * 0.5;
        // Drawn from the whole int range, because the step has to be brought into a short on the
        // host and the extremes at both ends are the hard cases.
        s->SetStep(lPick(INT32_MIN, INT32_MAX), lPick(INT32_MIN, INT32_MAX));
        mImport.ImportGeometry(Node("surface", nullptr, s));
    }
    EXPECT_EQ(vesk::CanaryRuns(), 0u);
}

TEST_F(ImportGeometry, PatchesBecomeSurfacesWhenTheyConvert) {
    struct Case {
        KVynPatch::EPatchType type;
        bool surface;
    };
    // Linear and B-spline patches are turned into surfaces, and the cardinal type is the one
    // refused. A refused patch leaves its node without any host path, unlike a damaged NURBS
    // surface, which keeps its transform.
    Case const kCases[] = {{KVynPatch::eLinear, true}, {KVynPatch::eBSpline, true}, {KVynPatch::eCardinal, false}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.type);
        vesk::ClearRecord();
        KVynPatch* p = M().CreateKVynPatch();
        ASSERT_TRUE(p->InitControlPoints(4, c.type, 4, c.type));
        // Lays the 16 points out as a flat 4 x 4 grid, with i % 4 as x and i / 4 as y, so the
        // shape itself gives no reason for a refusal and only the patch type decides.
        for (int i = 0; i < 16; ++i) p->GetControlPoints()[i] = KVynVector4(i % 4, i / 4, 0, 1);
        VynVeskNode* n = Node("patch", nullptr, p);
        mImport.ImportGeometry(n);
        EXPECT_EQ(n->GetDagPath() != nullptr, c.surface);
        if (c.surface) {
            MStatus lStatus;
            MFnNurbsSurface lHost(*n->GetDagPath(), &lStatus);
            EXPECT_TRUE(lStatus);
        } else {
            EXPECT_TRUE(WarnedOrErred("could not be converted"));
        }
    }
}
