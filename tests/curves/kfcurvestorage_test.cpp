// Curves and curve nodes come from slot pools: derived types of other sizes,
// the nothrow and placement forms of new and any order of destruction work
// alike.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"

namespace {

// A class built on the curve types with members of its own does not fit
// their slots and must still be created and destroyed whole.
class LabelledNode : public KFCurveNode {
public:
    explicit LabelledNode(char const* pName) : KFCurveNode(pName, pName, nullptr) {
        for (int i = 0; i < 16; ++i) mLabel[i] = static_cast<double>(i);
    }
    double mLabel[16];
};

class LabelledCurve : public KFCurve {
public:
    LabelledCurve() { mLabel[15] = 15.0; }
    double mLabel[16] = {};
};

TEST(KFCurveStorage, CurveTypesAndLargerDerivedTypesCoexist) {
    std::vector<KFCurveNode*> lNodes;
    for (int i = 0; i < 300; ++i) {
        KFCurveNode* lNode = i % 3 == 0 ? new LabelledNode("L") : KFCurveNodeCreate("X");
        lNode->FCurveSet(i % 2 ? static_cast<KFCurve*>(new LabelledCurve) : KFCurveCreate(), false);
        lNode->FCurveGet()->SetValue(static_cast<float>(i));
        lNodes.push_back(lNode);
    }
    for (int i = 0; i < 300; ++i) {
        KFCurveNode* lNode = lNodes[static_cast<size_t>(i)];
        EXPECT_STREQ(i % 3 == 0 ? "L" : "X", lNode->GetName());
        EXPECT_EQ(static_cast<float>(i), lNode->FCurveGet()->GetValue());
        if (i % 3 == 0) {
            EXPECT_EQ(15.0, static_cast<LabelledNode*>(lNode)->mLabel[15]);
        }
        if (i % 2) {
            EXPECT_EQ(15.0, static_cast<LabelledCurve*>(lNode->FCurveGet())->mLabel[15]);
        }
    }
    // Destroyed in another order than made.
    for (size_t i = lNodes.size(); i-- > 0;)
        if (i % 2 == 0) lNodes[i]->Destroy();
    for (size_t i = 0; i < lNodes.size(); ++i)
        if (i % 2 == 1) lNodes[i]->Destroy();
}

}  // namespace

namespace {

// The nothrow and placement forms of new still make whole objects.
TEST(KFCurveStorage, NoThrowAndPlacementForms) {
    KFCurveNode* lNode = new (std::nothrow) KFCurveNode("N", "N", nullptr);
    ASSERT_NE(nullptr, lNode);
    KFCurve* lCurve = new (std::nothrow) KFCurve;
    ASSERT_NE(nullptr, lCurve);
    lNode->FCurveSet(lCurve, false);
    EXPECT_STREQ("N", lNode->GetName());
    lNode->Destroy();

    alignas(KFCurve) unsigned char lPlace[sizeof(KFCurve)];
    KFCurve* lPlaced = new (lPlace) KFCurve;
    lPlaced->SetValue(2.0f);
    EXPECT_EQ(2.0f, lPlaced->GetValue());
    lPlaced->~KFCurve();
}

}  // namespace
