// The walks of an object over its children or parents (ClearChildren,
// ObjectDetachChildren, ObjectDestroyChildren, ObjectDetachParents and the
// destructor's) when a partner, told of its disconnect, destroys the object
// itself or another partner: the object goes once its walk is over, the walk
// reaches every partner still there, and nothing is touched after it is
// freed (the sanitiser build catches that).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/kobject.h"

namespace {

// A partner that destroys one plug when it hears one code about another.
class Destroyer : public KObject {
public:
    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override {
        bool const lResult = KObject::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
        if (pAction == mCode && pPlug == this && !mAbout.IsNull() && pOther == mAbout.Get()) {
            HdlKPlug const lVictim = mVictim;
            mVictim = HdlKPlug();
            mAbout = HdlKPlug();
            if (KPlug* lAlive = lVictim.Get()) lAlive->Destroy(0);
        }
        return lResult;
    }
    int mCode = -1;
    HdlKPlug mAbout;   // the plug whose disconnect is heard
    HdlKPlug mVictim;  // the plug then destroyed
};

enum Walk { kClearChildren, kDetachChildren, kDestroyChildren, kDetachParents, kDelete };
char const* const kWalkNames[] = {"ClearChildren", "ObjectDetachChildren", "ObjectDestroyChildren",
                                  "ObjectDetachParents", "delete"};
enum Victim { kTheObject, kNextPartner };

void RunWalk(KObject* pObject, Walk pWalk) {
    switch (pWalk) {
        case kClearChildren: pObject->ClearChildren(); break;
        case kDetachChildren: pObject->ObjectDetachChildren(); break;
        case kDestroyChildren: pObject->ObjectDestroyChildren(); break;
        case kDetachParents: pObject->ObjectDetachParents(); break;
        case kDelete: delete pObject; break;
    }
}

TEST(KObjectDetachWalk, APartnerDestroysTheObjectOrAnotherPartner) {
    for (Walk lWalk : {kClearChildren, kDetachChildren, kDestroyChildren, kDetachParents, kDelete}) {
        for (Victim lVictim : {kTheObject, kNextPartner}) {
            SCOPED_TRACE(testing::Message() << kWalkNames[lWalk] << (lVictim == kTheObject ? " object" : " partner"));
            bool const lParents = lWalk == kDetachParents;
            KObject* lObject = new KObject;
            HdlKPlug const lObjectHdl(lObject);
            std::vector<HdlKPlug> lPartners;
            std::vector<Destroyer*> lMade;
            for (int i = 0; i < 4; ++i) {
                Destroyer* lPartner = new Destroyer;
                if (lParents)
                    ASSERT_TRUE(lPartner->ConnectSrc(lObject));
                else
                    ASSERT_TRUE(lObject->ConnectSrc(lPartner));
                lPartners.emplace_back(lPartner);
                lMade.push_back(lPartner);
            }
            // Walked last first: partner 2 is the second one reached. It
            // destroys the object, or partner 1, which the walk reaches next.
            Destroyer* lTrigger = lMade[2];
            lTrigger->mCode = lParents ? kPlugSrcDisconnected : kPlugDstDisconnected;
            lTrigger->mAbout = lObjectHdl;
            lTrigger->mVictim = lVictim == kTheObject ? lObjectHdl : lPartners[1];

            RunWalk(lObject, lWalk);

            bool const lObjectGone = lWalk == kDelete || lVictim == kTheObject;
            EXPECT_EQ(!lObjectGone, lObjectHdl.IsAlive());
            for (size_t i = 0; i < lPartners.size(); ++i) {
                KPlug* lPartner = lPartners[i].Get();
                bool const lDestroyed = lWalk == kDestroyChildren || (lVictim == kNextPartner && i == 1);
                EXPECT_EQ(!lDestroyed, lPartner != nullptr) << i;
                if (!lPartner) continue;
                EXPECT_EQ(0, lPartner->GetSrcCount()) << i;
                EXPECT_EQ(0, lPartner->GetDstCount()) << i;
                lPartner->Destroy(0);
            }
            if (KPlug* lLeft = lObjectHdl.Get()) {
                EXPECT_EQ(0, lLeft->GetSrcCount());
                EXPECT_EQ(0, lLeft->GetDstCount());
                lLeft->Destroy(0);
            }
        }
    }
}

// The destructor of an object deleted outright still lets go of every
// child, also when each child destroys the next one as it is let go.
TEST(KObjectDetachWalk, DeletedOutrightWhileChildrenDestroyOneAnother) {
    KObject* lObject = new KObject;
    HdlKPlug const lObjectHdl(lObject);
    std::vector<HdlKPlug> lChildren;
    std::vector<Destroyer*> lMade;
    for (int i = 0; i < 5; ++i) {
        Destroyer* lChild = new Destroyer;
        ASSERT_TRUE(lObject->ConnectSrc(lChild));
        lChildren.emplace_back(lChild);
        lMade.push_back(lChild);
    }
    // Each odd child, let go, destroys the child the walk would reach next.
    for (int i = 1; i < 5; i += 2) {
        lMade[static_cast<size_t>(i)]->mCode = kPlugDstDisconnected;
        lMade[static_cast<size_t>(i)]->mAbout = lObjectHdl;
        lMade[static_cast<size_t>(i)]->mVictim = lChildren[static_cast<size_t>(i - 1)];
    }
    delete lObject;
    EXPECT_FALSE(lObjectHdl.IsAlive());
    for (size_t i = 0; i < lChildren.size(); ++i) {
        bool const lDestroyed = i % 2 == 0 && i < 4;
        KPlug* lChild = lChildren[i].Get();
        EXPECT_EQ(!lDestroyed, lChild != nullptr) << i;
        if (!lChild) continue;
        EXPECT_EQ(0, lChild->GetDstCount()) << i;
        lChild->Destroy(0);
    }
}

}  // namespace
