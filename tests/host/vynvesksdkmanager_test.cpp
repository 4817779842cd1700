// The name-clash pass of the host-side manager, both ways: clash markers
// towards the file, namespaces recorded, markers taken off and the file's
// names kept as initial names on the way back, pose entries renamed.
#include "host/vynvesksdkmanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "host/vynvesknode.h"
#include "kernel/math/kvynmatrix.h"
#include "scene/kvynpose.h"

namespace vynsdk_400 {
namespace {

// Returns the nodes in the order of the names, so index i fits the expected lists. The manager
// owns them, and the pointers are good only while it lives. Equal names are allowed and make
// separate nodes.
std::vector<VynVeskNode*> MakeNodes(VynVeskSdkManager& pManager, std::vector<std::string> const& pNames) {
    std::vector<VynVeskNode*> lNodes;
    for (std::string const& lName : pNames) lNodes.push_back(pManager.CreateVynVeskNode(lName.c_str(), nullptr));
    return lNodes;
}

// The three lists run in parallel: entry i of each belongs to the same node.
struct ExportCase {
    char const* mWhat;
    std::vector<std::string> mNames;          // as given to CreateKVynNode
    std::vector<std::string> mExpected;       // full names after the pass
    std::vector<std::string> mNamespaces;
};

// The first holder of a name keeps it and later ones get the marker, counted upwards: three times
// "a" gives "a", "a_ncl1_1" and "a_ncl1_2". In the export the namespace stays in the name and is
// recorded on the node as well. ":b" has an empty namespace, and its own colon follows the prefix,
// hence "Model:::b".
TEST(VynVeskSdkManagerExport, ClashTable) {
    ExportCase const kCases[] = {
        {"equal names: the duplicate pass marks the second", {"Joint", "Joint"}, {"Model::Joint", "Model::Joint_ncl1_1"}, {"", ""}},
        {"case clash: the second gets a case marker", {"Joint", "joint"}, {"Model::Joint", "Model::Joint_ncl2_ul1"}, {"", ""}},
        {"three of one spelling", {"a", "a", "a"}, {"Model::a", "Model::a_ncl1_1", "Model::a_ncl1_2"}, {"", "", ""}},
        {"a namespace before the first colon", {"a:b", "b", ":b"}, {"Model::a:b", "Model::b", "Model:::b"}, {"a", "", ""}},
        {"nested namespaces: the first colon", {"rig:arm:hip"}, {"Model::rig:arm:hip"}, {"rig"}},
    };
    for (ExportCase const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        // A new manager for each row, or names from an earlier row would clash with this one's.
        VynVeskSdkManager lManager(VynVeskSdkManager::eExport);
        std::vector<VynVeskNode*> const lNodes = MakeNodes(lManager, lCase.mNames);
        lManager.ResolveNameClashing();
        for (size_t i = 0; i < lNodes.size(); ++i) {
            EXPECT_STREQ(lNodes[i]->GetName(), lCase.mExpected[i].c_str()) << i;
            EXPECT_EQ(std::string(lNodes[i]->mNamespace.ToChars()), lCase.mNamespaces[i]) << i;
            // No namespace occurs twice within a row here, so each node that has one also starts
            // it.
            EXPECT_EQ(lNodes[i]->mNamespaceStart, !lCase.mNamespaces[i].empty()) << i;
        }
    }
}

// The pass installs its renaming strategy for its own run only. If it stayed, the third "a" made
// below would come out with a marker instead of its plain name.
TEST(VynVeskSdkManagerExport, StrategyInstalledOnlyWhileRunning) {
    VynVeskSdkManager lManager(VynVeskSdkManager::eExport);
    MakeNodes(lManager, {"a", "a"});
    lManager.ResolveNameClashing();
    // A node made afterwards is not renamed (no strategy left installed).
    EXPECT_STREQ(lManager.CreateKVynNode("a")->GetName(), "Model::a");
}

// File names going in, and for each node the name, the namespace and the start flag expected after
// the pass; the lists run in parallel.
struct ImportCase {
    char const* mWhat;
    std::vector<std::string> mNames;  // file names, without prefix
    std::vector<std::string> mExpected;
    std::vector<std::string> mNamespaces;
    std::vector<bool> mStarts;
};

// A start is marked where a namespace differs from the last non-empty one. With "rig:a", "rig:b",
// "x", "rig:d" only the first node starts, as "x" leaves the remembered "rig" alone. With
// "other:x" in the third place, both it and "rig:d" start. The order in which nodes are made
// therefore decides the flags.
TEST(VynVeskSdkManagerImport, ClashAndNamespaceTable) {
    ImportCase const kCases[] = {
        {"markers come off, letter case back",
         {"Joint", "Joint_ncl1_1", "Joint_ncl2_ul1"},
         {"Model::Joint", "Model::Joint", "Model::joint"},
         {"", "", ""},
         {false, false, false}},
        {"a run of one namespace starts once",
         {"rig:a", "rig:b", "rig:c"},
         {"Model::a", "Model::b", "Model::c"},
         {"rig", "rig", "rig"},
         {true, false, false}},
        {"a node without namespace does not end the run",
         {"rig:a", "rig:b", "x", "rig:d"},
         {"Model::a", "Model::b", "Model::x", "Model::d"},
         {"rig", "rig", "", "rig"},
         {true, false, false, false}},
        {"another namespace in between starts it again",
         {"rig:a", "rig:b", "other:x", "rig:d"},
         {"Model::a", "Model::b", "Model::x", "Model::d"},
         {"rig", "rig", "other", "rig"},
         {true, false, true, true}},
        {"other characters become underscores", {"a b.c"}, {"Model::a_b_c"}, {""}, {false}},
    };
    for (ImportCase const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        VynVeskSdkManager lManager(VynVeskSdkManager::eImport);
        std::vector<VynVeskNode*> const lNodes = MakeNodes(lManager, lCase.mNames);
        lManager.ResolveNameClashing();
        for (size_t i = 0; i < lNodes.size(); ++i) {
            // Names may be equal again after the import pass: "Joint" and "Joint_ncl1_1" both end
            // as "Model::Joint". Code that needs to tell such nodes apart has the initial name for
            // it.
            EXPECT_STREQ(lNodes[i]->GetName(), lCase.mExpected[i].c_str()) << i;
            // The initial name keeps the file's name.
            EXPECT_EQ(std::string(lNodes[i]->GetInitialName()), "Model::" + lCase.mNames[i]) << i;
            EXPECT_EQ(std::string(lNodes[i]->mNamespace.ToChars()), lCase.mNamespaces[i]) << i;
            EXPECT_EQ(lNodes[i]->mNamespaceStart, lCase.mStarts[i]) << i;
        }
    }
}

// The pass reaches materials and textures as well as nodes, and each keeps its own class prefix.
TEST(VynVeskSdkManagerImport, MaterialsTexturesAndPoseNames) {
    VynVeskSdkManager lManager(VynVeskSdkManager::eImport);
    KVynMaterial* lMaterial = lManager.CreateKVynMaterial("skin_ncl1_1");
    KVynTexture* lTexture = lManager.CreateKVynTexture("wood grain");
    KVynPose* lPose = lManager.CreateKVynPose("bind", true);
    ASSERT_NE(lMaterial, nullptr);
    ASSERT_NE(lTexture, nullptr);
    ASSERT_NE(lPose, nullptr);
    KVynMatrix lIdentity;
    // One entry is given with the class prefix and one without; both must end in the same bare
    // form.
    lPose->Add("Model::Joint_ncl1_1", lIdentity, false);
    lPose->Add("hip", lIdentity, false);
    lManager.ResolveNameClashing();
    // The marker is gone from the current name but still stands in the initial one, as it does for
    // nodes.
    EXPECT_STREQ(lMaterial->GetName(), "Material::skin");
    EXPECT_STREQ(lMaterial->GetInitialName(), "Material::skin_ncl1_1");
    EXPECT_STREQ(lTexture->GetName(), "Texture::wood_grain");
    // Pose entries keep the file's name, without the class prefix.
    EXPECT_EQ(lPose->GetNodeName(0), "Joint_ncl1_1");
    // Entry 0 above still carries its marker, unlike a node's current name, so a pose entry has to
    // be matched against initial names.
    EXPECT_EQ(lPose->GetNodeName(1), "hip");
}

// Host names through both export passes and back: letter case, repeats and
// namespaces survive.
TEST(VynVeskSdkManagerRoundTrip, HostNamesComeBack) {
    // Three spellings of one word, an exact repeat and a case clash inside a namespace, so both
    // export passes have work to do.
    std::vector<std::string> const lHost = {"Joint", "joint", "JOINT", "Joint", "rig:Hip", "rig:hip", "Arm"};
    std::vector<std::string> lFile;
    {
        // The export manager ends with this block and takes its nodes along, so the names are
        // copied into strings that outlive it.
        VynVeskSdkManager lExport(VynVeskSdkManager::eExport);
        std::vector<VynVeskNode*> const lNodes = MakeNodes(lExport, lHost);
        lExport.ResolveNameClashing();
        // Drops only the class prefix here; "rig:" has to stay in the text, since the import reads
        // the namespace from it.
        for (VynVeskNode* lNode : lNodes) lFile.push_back(lNode->GetNameWithoutNameSpacePrefix().ToChars());
    }
    // Unique without regard to case.
    for (size_t i = 0; i < lFile.size(); ++i)
        for (size_t j = i + 1; j < lFile.size(); ++j)
            EXPECT_NE(KString(lFile[i].c_str()).CompareNoCase(lFile[j].c_str()), 0) << lFile[i] << " " << lFile[j];
    // A separate manager that knows nothing of the export: all it has to go by is the text of the
    // names.
    VynVeskSdkManager lImport(VynVeskSdkManager::eImport);
    std::vector<VynVeskNode*> const lNodes = MakeNodes(lImport, lFile);
    lImport.ResolveNameClashing();
    // Both steps keep the order, so lHost[i], lFile[i] and lNodes[i] stand for the same node.
    for (size_t i = 0; i < lHost.size(); ++i) {
        // The part after the first colon, or the whole name if there is none: in "rig:Hip" the
        // colon is at 3, so the text from 4 on is "Hip".
        std::string const lName = lHost[i].substr(lHost[i].find(':') == std::string::npos ? 0 : lHost[i].find(':') + 1);
        EXPECT_EQ(std::string(lNodes[i]->GetNameWithoutNameSpacePrefix().ToChars()), lName) << lFile[i];
        // "rig" is the only namespace in lHost, so having a colon is enough to know what to
        // expect.
        EXPECT_EQ(std::string(lNodes[i]->mNamespace.ToChars()), lHost[i].find(':') == std::string::npos ? "" : "rig");
    }
}

}  // namespace
}  // namespace vynsdk_400
