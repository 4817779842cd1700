// Object names through every form of both layouts. The text form writes a
// text between double quotes with no escapes, so a name holding a double
// quote or a line end cannot be carried there: the export is refused with
// an error naming the object and the file already at the target is kept.
// The binary forms carry every byte, and every other character reads back
// in every form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

// A null and, below it, a small NURBS patch named pName.
KVynScene* NamedScene(KVynSdkManager& pManager, std::string const& pName) {
    KVynScene* lScene = pManager.CreateKVynScene();
    KVynNode* lGroup = pManager.CreateKVynNode("group");
    lGroup->SetNodeAttribute(pManager.CreateKVynNull());
    lScene->GetRootNode()->AddChild(lGroup);
    KVynNode* lNode = pManager.CreateKVynNode(pName.c_str());
    KVynNurb* lNurb = pManager.CreateKVynNurb();
    lNurb->SetOrder(2, 2);
    lNurb->InitControlPoints(2, KVynNurb::eOpen, 2, KVynNurb::eOpen);
    for (int i = 0; i < 4; ++i) lNurb->GetControlPoints()[i] = KVynVector4(i & 1, 0, i >> 1, 1);
    for (int i = 0; i < lNurb->GetUKnotCount(); ++i) lNurb->GetUKnotVector()[i] = i < 2 ? 0 : 1;
    for (int i = 0; i < lNurb->GetVKnotCount(); ++i) lNurb->GetVKnotVector()[i] = i < 2 ? 0 : 1;
    lNode->SetNodeAttribute(lNurb);
    lGroup->AddChild(lNode);
    return lScene;
}

bool IsText(KVynExporter::EFileFormat pFormat) {
    return pFormat == KVynExporter::kVynAscii || pFormat == KVynExporter::kVyn5Ascii;
}

TEST(WriterNames, NamesInEveryFormAndLayout) {
    struct Case {
        char const* mLabel;
        std::string mName;
        bool mTextCarries;
    } const kCases[] = {
        {"plain", "patch", true},
        {"delimiters", "a;b,c:d e{f}g", true},
        {"command text", "q`VYNCANARY`$x\\n", true},
        {"double quote", "pa\"tch", false},
        {"quote pair", "\"quoted\"", false},
        {"line feed", "two\nlines", false},
        {"carriage return", "two\rlines", false},
    };
    KVynExporter::EFileFormat const kFormats[] = {KVynExporter::kVynBinary, KVynExporter::kVynAscii,
                                                  KVynExporter::kVynEncrypted, KVynExporter::kVyn5Binary,
                                                  KVynExporter::kVyn5Ascii};
    vyntest::TempDir lDir;
    for (Case const& c : kCases) {
        for (KVynExporter::EFileFormat lFormat : kFormats) {
            SCOPED_TRACE(std::string(c.mLabel) + " format " + std::to_string(lFormat));
            KVynSdkManager lManager;
            KVynScene* lScene = NamedScene(lManager, c.mName);
            std::string const lPath = lDir.File("names" + std::to_string(lFormat) + ".vyn");
            std::string const lOld = "an earlier file";
            ASSERT_TRUE(vyntest::WriteBytes(lPath, std::vector<uint8_t>(lOld.begin(), lOld.end())));
            KVynExporter lExporter(lManager);
            ASSERT_TRUE(lExporter.Initialize(lPath.c_str()));
            lExporter.SetFileFormat(lFormat);
            KStreamOptionsVyn lOptions;
            bool const lWritten = lExporter.Export(*lScene, &lOptions);
            if (IsText(lFormat) && !c.mTextCarries) {
                EXPECT_FALSE(lWritten);
                std::string const lError = lExporter.GetLastErrorString();
                EXPECT_NE(lError.find("double quote or a line end"), std::string::npos) << lError;
                EXPECT_NE(lError.find(c.mName), std::string::npos) << lError;
                EXPECT_EQ(vyntest::ReadText(lPath), lOld);
                continue;
            }
            ASSERT_TRUE(lWritten) << lExporter.GetLastErrorString();
            KVynScene* lRead = lManager.CreateKVynScene();
            std::string lError;
            ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lRead, lPath, &lError)) << lError;
            ASSERT_EQ(lRead->GetRootNode()->GetChildCount(), 1);
            KVynNode* lGroup = lRead->GetRootNode()->GetChild(0);
            ASSERT_EQ(lGroup->GetChildCount(), 1);
            KVynNode* lNode = lGroup->GetChild(0);
            EXPECT_EQ(std::string(lNode->GetName()), "Model::" + c.mName);
            EXPECT_NE(lNode->GetNurb(), nullptr);
        }
    }
}

}  // namespace
