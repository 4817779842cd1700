// Damaged copies of small native files, binary and text, through the whole
// import road into the stand-in host: no crash, the scene the passes leave
// sound, the host scene walkable, the canary silent and the file unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynskeleton.h"
#include "kernel/math/kvynmatrix.h"
#include "scene/kvynpose.h"
#include "tests/support/nativefile.h"
#include "tests/support/scenedump.h"
#include "importfixture.h"

namespace vynsdk_400 {
namespace {

class ImportFuzz : public ImportTest {
protected:
    std::string Fixture(char const* pName, bool pBinary) {
        return WriteScene(
            pName,
            [pBinary](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
                KVynNode* lArm = Child(m, r, "rig:arm");
                lArm->SetNodeAttribute(m.CreateKVynNull());
                KVynNode* lHip = Child(m, *lArm, "hip");
                lHip->SetNodeAttribute(m.CreateKVynSkeleton());
                // Names a host command must never run.
                Child(m, *lHip, "knee;VYNCANARY")->SetNodeAttribute(m.CreateKVynSkeleton());
                Child(m, r, "q`VYNCANARY`$x")->SetNodeAttribute(m.CreateKVynNull());
                KVynNode* lCam = Child(m, r, "shot");
                lCam->SetNodeAttribute(m.CreateKVynCamera());
                KVynMesh* lMesh = m.CreateKVynMesh();
                lMesh->InitControlPoints(4);
                for (int i = 0; i < 4; ++i) lMesh->GetControlPoints()[i] = KVynVector4(i & 1, i >> 1, 0, 1);
                lMesh->BeginPolygon();
                for (int p : {0, 1, 3, 2}) lMesh->AddPolygon(p);
                lMesh->EndPolygon();
                Child(m, *lArm, "skin")->SetNodeAttribute(lMesh);
                KVynNurb* lNurb = m.CreateKVynNurb();
                lNurb->SetOrder(2, 2);
                lNurb->InitControlPoints(2, KVynNurb::eOpen, 2, KVynNurb::eOpen);
                for (int i = 0; i < 4; ++i) lNurb->GetControlPoints()[i] = KVynVector4(i & 1, 0, i >> 1, 1);
                for (int i = 0; i < lNurb->GetUKnotCount(); ++i) lNurb->GetUKnotVector()[i] = i < 2 ? 0 : 1;
                for (int i = 0; i < lNurb->GetVKnotCount(); ++i) lNurb->GetVKnotVector()[i] = i < 2 ? 0 : 1;
                Child(m, r, "patch")->SetNodeAttribute(lNurb);
                // The text form cannot carry a double quote in a name.
                if (pBinary) Child(m, r, "say\"VYNCANARY\"")->SetNodeAttribute(m.CreateKVynNull());
                KVynPose* lPose = m.CreateKVynPose("bind", true);
                KVynMatrix lMatrix;
                lPose->Add("Model::hip", lMatrix);
                s.AddPose(lPose);
            },
            pBinary);
    }
};

TEST_F(ImportFuzz, DamagedFilesThroughTheImportRoad) {
    struct Case {
        char const* mName;
        bool mBinary;
        uint32_t mSeed;
    } const kCases[] = {{"fuzz.vyn", true, 9001u}, {"fuzztext.vyn", false, 9002u}};
    for (Case const& c : kCases) {
        std::vector<uint8_t> const lBase = vyntest::ReadBytes(Fixture(c.mName, c.mBinary));
        ASSERT_FALSE(lBase.empty());
        int lRound = 0, lImported = 0;
        vyntest::ForEachDamagedCopy(mDir, lBase, 0, lBase.size(), c.mSeed, 40, [&](std::string const& pPath) {
            SCOPED_TRACE(pPath);
            vesk::ResetSession();
            // Every mode in turn; a new scene may discard what is there.
            SetMode(static_cast<KVynUserParams::ELoadMode>(lRound++ % 3));
            std::vector<uint8_t> const lBefore = vyntest::ReadBytes(pPath);
            VynVeskImport d;
            d.SetDiscardChanges(true);
            d.SetSceneInspector([](KVynScene& s) { EXPECT_EQ("", vyntest::CheckScene(s)); });
            if (ImportFile(pPath, &d)) ++lImported;
            EXPECT_TRUE(vyntest::ReadBytes(pPath) == lBefore);
        });
        // Damage that keeps the file readable reaches the passes too.
        EXPECT_GT(lImported, 0) << c.mName;
    }
}

}  // namespace
}  // namespace vynsdk_400
