// Shared by the OBJ reader tests: read a file or a text into a fresh scene
// and look at what came out.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "formats/geometry/obj/kvynreaderobj.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

namespace objtest {

using namespace vynsdk_400;

// One read: its result, error id, message and scene.
struct ObjRead {
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    bool mOpened = false;
    bool mResult = false;
    int mError = -1;
    std::string mMessage;

    ObjRead() { mScene = mManager.CreateKVynScene(); }

    // Option 1 "Create Reference Node" as given (off by default here, so
    // the groups hang under the root).
    void ReadFile(std::string const& pPath, bool pReferenceNode = false) {
        KVynReaderObj lReader(mManager);
        mOpened = lReader.FileOpen(pPath.c_str());
        KStreamOptionsObj* lOptions = static_cast<KStreamOptionsObj*>(lReader.GetReadOptions(false));
        lOptions->SetOption(KStreamOptionsBase::kOptionCreateReferenceNode, pReferenceNode ? 1 : 0);
        mResult = mOpened && lReader.Read(*mScene, lOptions);
        mError = lReader.GetLastErrorID();
        KString lMessage;
        lReader.GetMessage(lMessage);
        mMessage = lMessage.ToChars();
        lOptions->Destroy(0);
        lReader.FileClose();
    }

    KVynNode* Root() const { return mScene->GetRootNode(); }
    KVynNode* Node(char const* pName) const { return Root()->FindChild((std::string("Model::") + pName).c_str(), true); }
    KVynMesh* Mesh(char const* pName) const {
        KVynNode* lNode = Node(pName);
        return lNode ? lNode->GetMesh() : nullptr;
    }
    KVynNurb* Nurb(char const* pName) const {
        KVynNode* lNode = Node(pName);
        return lNode ? lNode->GetNurb() : nullptr;
    }
    // The names of the root's children, in order.
    std::string ChildNames(KVynNode* pParent = nullptr) const {
        KVynNode* lParent = pParent ? pParent : Root();
        std::string lNames;
        for (int i = 0; i < lParent->GetChildCount(); ++i) {
            if (i) lNames += " ";
            lNames += lParent->GetChild(i)->GetNameWithoutNameSpacePrefix().ToChars();
        }
        return lNames;
    }
    std::string Check() { return vyntest::CheckScene(*mScene); }
};

// Writes the OBJ text (as "input.obj") and the other files into the
// directory, then reads the OBJ.
inline void ReadText(ObjRead& pRead, vyntest::TempDir const& pDir, std::string const& pText,
                     std::map<std::string, std::string> const& pFiles = {}, bool pReferenceNode = false) {
    for (auto const& lFile : pFiles) ASSERT_TRUE(vyntest::WriteText(pDir.File(lFile.first), lFile.second));
    std::string const lPath = pDir.File("input.obj");
    ASSERT_TRUE(vyntest::WriteText(lPath, pText));
    pRead.ReadFile(lPath, pReferenceNode);
}

// Polygon p's control points as "a b c".
inline std::string Polygon(KVynMesh const& pMesh, int pPolygon) {
    std::string lText;
    for (int v = 0; v < pMesh.GetPolygonSize(pPolygon); ++v) {
        if (v) lText += " ";
        lText += std::to_string(pMesh.GetPolygonVertex(pPolygon, v));
    }
    return lText;
}

}  // namespace objtest
