/*
 * Exercises curve nodes with GoogleTest: building trees, searching children, layer chains, shared
 * names, time warps, cloning and change events. Small helpers build leaves and three-child trees
 * on the heap, and a test ends by calling Destroy on the roots it still holds. A child given to an
 * ordinary parent goes down with it, so destroying that child separately is only right once it has
 * left the parent. Listeners are registered by address and must outlive the nodes that report to
 * them. One test also sets the global time-warp set and has to put it back to null before its
 * local set goes out of scope.
 */
#include "curves/kfcurvenode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "curves/kfcurveglobal.h"
#include "kernel/containers/kset.h"
#include "object/kdatatype.h"

namespace {

// The caller owns the result until it is added to a parent. With pCurve false the curve slot stays
// empty, which the event tests need so that a later FCurveSet is a real change.
KFCurveNode* Leaf(char const* pName, bool pCurve = true) {
    KFCurveNode* n = KFCurveNodeCreate(pName);
    // The false argument means a replaced curve is handed back instead of destroyed; a new node
    // has none, so the result can be ignored.
    if (pCurve) n->FCurveSet(KFCurveCreate(), false);
    return n;
}

// "T" with leaf children X, Y, Z holding curves.
KFCurveNode* Xyz(char const* pName, KDataType* pType = nullptr, int pLayerType = KFCL_ADD) {
    KFCurveNode* n = KFCurveNodeCreate(pName, pType, pLayerType, 0);
    n->Add(Leaf("X"));
    n->Add(Leaf("Y"));
    n->Add(Leaf("Z"));
    return n;
}

// Starts with the node itself and follows the next-layer links, so a base with layers 2 and 3
// gives {0, 2, 3}. A null node gives an empty list.
std::vector<int> LayerIdsNode(KFCurveNode* pNode) {
    std::vector<int> lIds;
    for (KFCurveNode* n = pNode; n; n = n->LayerGet()) lIds.push_back(n->GetLayerID());
    return lIds;
}

// Counts destructions through the destroy event.
struct Deaths {
    int mCount = 0;
    static void Callback(KFCurveNode*, KFCurveNodeEvent* pEvent, void* pObject) {
        // The event type is a bit mask, so the destroy bit is tested on its own and other events
        // leave the count alone.
        if (pEvent->mEventType & KFCURVENODEEVENT_DESTROY) ++static_cast<Deaths*>(pObject)->mCount;
    }
    // Registers this object by address: it must not move or go away before the watched node does.
    void Watch(KFCurveNode* pNode) { pNode->CallbackRegister(&Deaths::Callback, this); }
};

}  // namespace

TEST(KFCurveNode, ConstructionAndFactories) {
    KFCurveNode* n = KFCurveNodeCreate("Lcl Translation", KDataTypeLclTranslation::DataType, KFCL_ADD, 0);
    EXPECT_EQ(0x60u, n->GetFlags());
    // A node that is not a layer of another one is its own object layer.
    EXPECT_EQ(n, n->ObjectLayerGet());
    EXPECT_STREQ("Lcl Translation", n->GetTimeWarpName());
    EXPECT_STREQ("Lcl Translation", n->GetTypeName());
    EXPECT_EQ(1, n->GetLayerType());
    EXPECT_EQ(1, n->mTotalCandidateMethod);
    EXPECT_EQ(KTime::kInfinite, n->mCandidateTotalTime.Get());
    EXPECT_GE(n->CandidateTotalValueCount(), 4);
    n->Destroy();

    // For the time-warp type the factory leaves the time-warp name empty instead of taking it from
    // the type, as it does for the translation node above.
    KFCurveNode* w = KFCurveNodeCreate("Warp", KDataTypeTimeWarp::DataType);
    EXPECT_STREQ("", w->GetTimeWarpName());
    w->Destroy();

    // The arguments are name, time-warp name and type name. An unknown type name does not make
    // creation fail; the node simply ends up without a type.
    KFCurveNode* u = KFCurveNodeCreate("A", "B", "no such type");
    EXPECT_STREQ("", u->GetTypeName());
    EXPECT_STREQ("B", u->GetTimeWarpName());
    u->Destroy();
}

// Four candidate values are held in place; a wider node's go to the heap,
// and both kinds carry over to a template user and grow keeping theirs.
TEST(KFCurveNode, CandidateValuesInPlaceAndWide) {
    // Width 4 just fills the places inside the node and width 7 already needs the heap, so the
    // growth by two below goes once from place to heap (4 to 6) and once from heap to heap (7 to
    // 9).
    for (int lWidth : {4, 7}) {
        KFCurveNode* n = KFCurveNodeCreate("n", nullptr, 0, 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(0.0, n->mCandidateTotalValue[(size_t)i]);
        double* v = n->CandidateTotalValueReserve(lWidth);
        for (int i = 0; i < lWidth; ++i) v[i] = i + 1;
        KFCurveNode* u = KFCurveNodeCreate(n);
        ASSERT_EQ(lWidth, u->CandidateTotalValueCount());
        double* w = u->CandidateTotalValueReserve(lWidth + 2);
        ASSERT_EQ(lWidth + 2, u->CandidateTotalValueCount());
        for (int i = 0; i < lWidth; ++i) EXPECT_EQ(i + 1.0, w[i]) << lWidth;
        // The last new slot, index 5 for width 4 and 8 for width 7, must read as zero and not as
        // leftover memory.
        EXPECT_EQ(0.0, w[lWidth + 1]);
        EXPECT_EQ(lWidth, n->CandidateTotalValueCount()) << "the template keeps its own";
        u->Destroy();
        n->Destroy();
    }
}

// Each row gives a data type, the layer type the node must get from it, and the number of
// children, one per member. Visibility is a single value and gets no children.
TEST(KFCurveNode, CreateFromDataTypeNamesEveryMember) {
    struct Row {
        KDataType* mType;
        int mLayerType;
        int mChildren;
    } const lRows[] = {
        {KDataTypeLclRotation::DataType, 2, 3},  {KDataTypeMatrixRotation::DataType, 2, 16},
        {KDataTypeLclScaling::DataType, 3, 3},   {KDataTypeScaling::DataType, 3, 3},
        {KDataTypeLclTranslation::DataType, 1, 3}, {KDataTypeVisibility::DataType, 1, 0},
        {KDataTypeColorAndAlpha::DataType, 1, 4},
    };
    for (Row const& r : lRows) {
        KFCurveNode* n = FCurveNodeCreateFromDataType(r.mType, "n");
        EXPECT_EQ(r.mLayerType, n->GetLayerType()) << r.mType->GetName();
        ASSERT_EQ(r.mChildren, n->GetCount()) << r.mType->GetName();
        for (int i = 0; i < r.mChildren; ++i) {
            // Only the first three members have names of their own; from the fourth on the name is
            // a single space, so the fourth child of the colour type is called " ".
            char const* lExpected = i == 0 ? "X" : i == 1 ? "Y" : i == 2 ? "Z" : " ";
            EXPECT_STREQ(lExpected, n->Get(i)->GetName());
            EXPECT_EQ(nullptr, n->Get(i)->FCurveGet());
            EXPECT_EQ(nullptr, n->Get(i)->GetDataType());
        }
        n->Destroy();
    }
}

TEST(KFCurveNode, WideDataTypeNeverReadsPastTheNameTable) {
    struct Wide : KDataTypeVector {
        // Forty members go far beyond the named ones, so child 39 must still get the single space.
        Wide() : KDataTypeVector("KFCurveNodeTestWide") { mMemberCount = 40; }
    };
    // Allocated once and not deleted, so the pointer held by the catalogue stays valid after this
    // test.
    static Wide* sWide = new Wide;  // the catalogue keeps run-time types
    KFCurveNode* n = FCurveNodeCreateFromDataType(sWide, "wide");
    ASSERT_EQ(40, n->GetCount());
    EXPECT_STREQ(" ", n->Get(39)->GetName());
    n->Destroy();
}

TEST(KFCurveNode, ChildListAndSortedAdd) {
    KFCurveNode* p = KFCurveNodeCreate("p");
    // Sorting ignores case: a, C, b must end as a, b, C, whereas plain character codes would put C
    // first.
    p->SortedAdd(Leaf("a"));
    p->SortedAdd(Leaf("C"));
    p->SortedAdd(Leaf("b"));
    ASSERT_EQ(3, p->GetCount());
    EXPECT_STREQ("a", p->Get(0)->GetName());
    EXPECT_STREQ("b", p->Get(1)->GetName());
    EXPECT_STREQ("C", p->Get(2)->GetName());
    EXPECT_EQ(2, p->Find("c"));
    EXPECT_EQ(-1, p->Find("d"));
    // An index outside the list on either side gives null, so callers can probe without checking
    // the count.
    EXPECT_EQ(nullptr, p->Get(3));
    EXPECT_EQ(nullptr, p->Get(-1));

    KFCurveNode* d = Leaf("d");
    // Add returns the index of the new child, here 3 because three are already in the list.
    EXPECT_EQ(3, p->Add(d));
    EXPECT_EQ(p, d->GetParent());
    // Remove only detaches: the node loses its parent but lives on, and the test owns it again
    // until the Delete below.
    p->Remove(3);
    EXPECT_EQ(nullptr, d->GetParent());
    EXPECT_EQ(3, p->GetCount());
    p->Delete(d);  // not a child: still destroyed
    // A child of another parent leaves that parent's list too.
    KFCurveNode* q = KFCurveNodeCreate("q");
    q->Add(Leaf("other"));
    p->Delete(q->Get(0));
    EXPECT_EQ(0, q->GetCount());
    q->Destroy();
    p->Delete(99);  // outside the list: nothing
    p->Remove(-1);
    EXPECT_EQ(3, p->GetCount());

    // A destroyed child leaves its parent's list.
    KFCurveNode* e = Leaf("e");
    p->Add(e);
    e->Destroy();
    EXPECT_EQ(3, p->GetCount());
    p->Destroy();
}

// The list grows past its first places and shrinks back to none while
// keeping its order; inserts land at the front, in the middle and at the end.
TEST(KFCurveNode, ChildListGrowsShrinksAndKeepsOrder) {
    KFCurveNode* p = KFCurveNodeCreate("p");
    char const* const lNames[] = {"m", "c", "x", "a", "q", "e", "z", "b", "n", "k", "y", "d", "p2", "f"};
    for (char const* lName : lNames) p->SortedAdd(Leaf(lName));
    // Joins the names in list order, each followed by a space, so one string comparison checks
    // both order and count.
    auto lOrder = [&] {
        std::string lSeen;
        for (int i = 0; i < p->GetCount(); ++i) {
            lSeen += p->Get(i)->GetName();
            lSeen += ' ';
        }
        return lSeen;
    };
    EXPECT_EQ("a b c d e f k m n p2 q x y z ", lOrder());
    // Removing from the front, the middle and the end.
    struct Removal {
        int mIndex;
        char const* mAfter;
    } const kRemovals[] = {{0, "b c d e f k m n p2 q x y z "},
                           {5, "b c d e f m n p2 q x y z "},
                           {11, "b c d e f m n p2 q x y "},
                           {42, "b c d e f m n p2 q x y "}};
    // Each step works on the list left by the previous one. Index 5 is k once a is gone, index 11
    // is then the last entry z, and 42 is out of range and changes nothing.
    for (Removal const& lRemoval : kRemovals) {
        p->Delete(lRemoval.mIndex);
        EXPECT_EQ(lRemoval.mAfter, lOrder()) << lRemoval.mIndex;
    }
    while (p->GetCount() > 0) p->Delete(p->GetCount() - 1);
    EXPECT_EQ(nullptr, p->Get(0));
    EXPECT_EQ(-1, p->Find("b"));
    // Emptied, the list takes children again.
    KFCurveNode* lAgain = Leaf("again");
    // Index 0 shows that the emptied list starts again from the front.
    EXPECT_EQ(0, p->Add(lAgain));
    EXPECT_EQ(0, p->Find(lAgain));
    EXPECT_EQ(p, lAgain->GetParent());
    p->Destroy();
}

TEST(KFCurveNode, FindRecursiveByTypeAndByName) {
    KFCurveNode* root = KFCurveNodeCreate("Transform");
    root->Add(Xyz("Lcl Rotation", KDataTypeLclRotation::DataType, KFCL_EULER_XYZ));
    KFCurveNode* t = Xyz("T");
    root->Add(t);
    KFCurveNode* rot = root->Get(0);

    // A writable array, so that the check after the search can show the path comes back unchanged.
    char lPath[] = "R/X";
    // No child is named R; the upper-case R picks the rotation node by its data type, and X is
    // then looked up by name below it.
    EXPECT_EQ(rot->Get(0), root->FindRecursive(lPath));
    EXPECT_STREQ("R/X", lPath);
    // Lower case: the type rule does not apply and no child is named r.
    char lLower[] = "r/X";
    EXPECT_EQ(nullptr, root->FindRecursive(lLower));
    EXPECT_STREQ("r/X", lLower);
    // Names are compared without case, so t/y finds child Y of T.
    EXPECT_EQ(t->Get(1), root->FindRecursive("t/y"));
    EXPECT_EQ(rot->Get(2), root->FindRecursive("lcl rotation/Z"));
    // A single segment is searched in the whole subtree.
    EXPECT_EQ(rot->Get(0), root->FindRecursive("X"));
    EXPECT_EQ(nullptr, root->FindRecursive("T/W"));
    // The cast picks the overload for names; a bare nullptr would also fit the one taking a data
    // type.
    EXPECT_EQ(nullptr, root->FindRecursive((char const*)nullptr));
    EXPECT_EQ(rot, root->FindRecursive(KDataTypeLclRotation::DataType));
    EXPECT_EQ(nullptr, root->FindRecursive(KDataTypeLclScaling::DataType));
    EXPECT_TRUE(root->IsChild(t->Get(2), true));
    // The flag decides how deep to look: Z of T is a grandchild, so it counts only when the whole
    // subtree is searched.
    EXPECT_FALSE(root->IsChild(t->Get(2), false));

    KFCurveNode* v = root->FindOrCreate("Visibility", true);
    EXPECT_EQ(2, root->Find("visibility"));
    EXPECT_NE(nullptr, v->FCurveGet());
    // The existing node is found despite the different case, so no second child is made.
    EXPECT_EQ(v, root->FindOrCreate("VISIBILITY", false));
    root->Destroy();
}

TEST(KFCurveNode, LayerTypeFourAddsAndTwoRemovesW) {
    KFCurveNode* r = Xyz("R", KDataTypeLclRotation::DataType, KFCL_EULER_XYZ);
    // Selecting the X curve first lets the check below show that the added W curve takes over the
    // selection.
    r->Get(0)->FCurveGet()->SetSelected(true);
    r->SetLayerType(KFCL_QUAT);
    ASSERT_EQ(4, r->GetCount());
    EXPECT_STREQ("W", r->Get(3)->GetName());
    EXPECT_EQ(KDataTypeNumber::DataType, r->Get(3)->GetDataType());
    ASSERT_NE(nullptr, r->Get(3)->FCurveGet());
    EXPECT_TRUE(r->Get(3)->FCurveGet()->GetSelected());
    // Going back to an Euler type drops the W child again, which also ends any use of pointers to
    // it.
    r->SetLayerType(KFCL_EULER_XYZ);
    EXPECT_EQ(3, r->GetCount());
    EXPECT_EQ(2, r->GetLayerType());
    r->Destroy();

    KFCurveNode* two = KFCurveNodeCreate("two");
    two->Add(Leaf("a"));
    two->Add(Leaf("b"));
    // W is added only to complete a three-child node; with two children the type changes and the
    // list stays as it is.
    two->SetLayerType(KFCL_QUAT);
    EXPECT_EQ(2, two->GetCount());
    EXPECT_EQ(4, two->GetLayerType());
    two->Destroy();
}

TEST(KFCurveNode, LayerChainStaysSorted) {
    KFCurveNode* t = Xyz("T");
    // Id 0 is the base itself, so no layer is made.
    t->CreateLayerAt(0);
    EXPECT_EQ(nullptr, t->LayerGet());
    // Created as 3 and then 2, so the second has to be inserted between the base and layer 3.
    t->CreateLayerAt(3);
    t->CreateLayerAt(2);
    EXPECT_EQ((std::vector<int>{0, 2, 3}), LayerIdsNode(t));
    KFCurveNode* l3 = t->LayerGet(3);
    // The id is already in the chain, so the existing layer is kept and no duplicate appears.
    t->CreateLayerAt(3);
    EXPECT_EQ(l3, t->LayerGet(3));
    EXPECT_EQ(nullptr, t->LayerGet(1));
    EXPECT_EQ(t, t->GetPreviousLayer(2));
    EXPECT_EQ(t->LayerGet(2), t->GetPreviousLayer(3));
    // The id asked for need not exist: the result is the layer with the highest id below it, 3 for
    // 9. Below 0 there is nothing, hence null.
    EXPECT_EQ(t->LayerGet(3), t->GetPreviousLayer(9));
    EXPECT_EQ(nullptr, t->GetPreviousLayer(0));
    // Layer nodes mirror the base: names shared by value, children linked to
    // their base children, curves at the zero values.
    KFCurveNode* l2 = t->LayerGet(2);
    EXPECT_STREQ("T", l2->GetName());
    EXPECT_EQ(t, l2->ObjectLayerGet());
    ASSERT_EQ(3, l2->GetCount());
    EXPECT_EQ(t->Get(1), l2->Get(1)->ObjectLayerGet());
    EXPECT_EQ(2, l2->Get(1)->GetLayerID());
    EXPECT_EQ(0.0f, l2->Get(1)->FCurveGet()->GetValue());
    EXPECT_EQ(l2, t->GetCorrectLayer(2));
    // With the second argument true a missing layer is created and linked in, here at the end of
    // the chain.
    KFCurveNode* l5 = t->GetCorrectLayer(5, true);
    ASSERT_NE(nullptr, l5);
    EXPECT_EQ((std::vector<int>{0, 2, 3, 5}), LayerIdsNode(t));

    // With false the layer is unlinked but not destroyed; it comes back with its own link cleared,
    // and the caller has to destroy it.
    KFCurveNode* lRemoved = t->RemoveLayer(2, false);
    ASSERT_EQ(l2, lRemoved);
    EXPECT_EQ(nullptr, lRemoved->LayerGet());
    EXPECT_EQ((std::vector<int>{0, 3, 5}), LayerIdsNode(t));
    lRemoved->Destroy();
    EXPECT_EQ(nullptr, t->RemoveLayer(2));
    // By default the layer is destroyed, so null comes back here too, just as for the absent id
    // above. The return value alone does not tell the two cases apart.
    EXPECT_EQ(nullptr, t->RemoveLayer(3));
    EXPECT_EQ((std::vector<int>{0, 5}), LayerIdsNode(t));
    t->Destroy();  // the rest of the chain goes with it (checked by the sanitizers)

    KFCurveNode* single = Xyz("single");
    // Turning layers off also reaches the children. From then on creating a layer does nothing,
    // and a request for another id falls back to the base.
    single->SetMultiLayer(false);
    EXPECT_EQ(0u, single->Get(0)->IsMultiLayer());
    EXPECT_EQ(nullptr, single->LayerCreate(1));
    single->CreateLayerAt(1);
    EXPECT_EQ(nullptr, single->LayerGet());
    EXPECT_EQ(0, single->GetCorrectLayerID(7));
    EXPECT_EQ(single, single->GetCorrectLayer(7, true));
    single->Destroy();
}

TEST(KFCurveNode, ZeroValuesPerLayerType) {
    struct Row {
        int mType;
        int mCount;
        double mValue;
    } const lRows[] = {{0, 3, 0.0}, {1, 3, 0.0}, {2, 3, 0.0}, {3, 3, 1.0}, {7, 0, 0.0}};
    for (Row const& r : lRows) {
        KFCurveNode* n = Xyz("n", nullptr, r.mType);
        // The nines mark untouched slots: the entry just past the expected count must still be 9,
        // which catches a write too many.
        double v[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        // The return value points just past the last value written, so calls can be chained
        // through one buffer. Type 7 writes nothing and returns v itself.
        EXPECT_EQ(v + r.mCount, n->GetZeroValues(v)) << r.mType;
        for (int i = 0; i < r.mCount; ++i) EXPECT_EQ(r.mValue, v[i]);
        EXPECT_EQ(9.0, v[r.mCount]);
        n->Destroy();
    }
    KFCurveNode* q = Xyz("q", nullptr, KFCL_QUAT);
    double v[4];
    // A quaternion node writes four values, the identity 0, 0, 0, 1, although the helper added
    // only X, Y and Z; the buffer must have room for the fourth.
    EXPECT_EQ(v + 4, q->GetZeroValues(v));
    EXPECT_EQ((std::vector<double>{0, 0, 0, 1}), std::vector<double>(v, v + 4));
    q->Destroy();
    KFCurveNode* lone = Leaf("lone");
    lone->SetLayerType(KFCL_MULT);
    // A node without children writes one value for itself.
    EXPECT_EQ(v + 1, lone->GetZeroValues(v));
    EXPECT_EQ(1.0, v[0]);
    // A multiplicative layer starts at one.
    lone->CreateLayerAt(1);
    EXPECT_EQ(1.0f, lone->LayerGet()->FCurveGet()->GetValue());
    lone->Destroy();
}

TEST(KFCurveNode, OwnershipOfLayersWarpsAndContainerChildren) {
    Deaths lDeaths;
    KFCurveNode* warp = Leaf("warp");
    lDeaths.Watch(warp);
    KFCurveNode* a = Leaf("a");
    KFCurveNode* b = Leaf("b");
    a->TimeWarpSet(warp);
    b->TimeWarpSet(warp);
    // Counting this call again would leave the warp at 3, and it would then outlive both of its
    // users.
    a->TimeWarpSet(warp);  // same warp: counted once
    EXPECT_EQ(2, warp->GetReferenceCount());
    a->Destroy();
    EXPECT_EQ(0, lDeaths.mCount);
    EXPECT_EQ(1, warp->GetReferenceCount());
    // Setting null lets go of the warp; b was the last holder, so the warp is destroyed here.
    b->TimeWarpSet(nullptr);
    EXPECT_EQ(1, lDeaths.mCount);
    b->Destroy();

    // While the time-warp set lists a warp, the last node letting go keeps it.
    KSet lSet;
    // The set is global state that points to a local object, so it is cleared at the end of this
    // part.
    KFCurve_SetTWSet(&lSet);
    KFCurveNode* listed = Leaf("listed");
    lDeaths.Watch(listed);
    lSet.Add(7, (uintptr_t)listed);
    KFCurveNode* c = Leaf("c");
    c->TimeWarpSet(listed);
    // The count falls to 0, yet the warp survives because the set still lists it.
    c->Destroy();
    EXPECT_EQ(1, lDeaths.mCount);
    EXPECT_EQ(0, listed->GetReferenceCount());
    KFCurveNode* d = Leaf("d");
    d->TimeWarpSet(listed);
    lSet.RemoveItem((uintptr_t)listed);
    // Once off the list, the warp could go, but d still counts as a holder. It is destroyed only
    // when d lets go, which brings the deaths from 1 to 2.
    KFCurveNodeReleaseTimeWarp(listed);  // still held by d
    EXPECT_EQ(1, lDeaths.mCount);
    d->Destroy();
    EXPECT_EQ(2, lDeaths.mCount);
    KFCurve_SetTWSet(nullptr);

    // A container references its children: they survive it, parentless.
    KFCurveNode* box = KFCurveNodeCreate("box");
    box->SetContainerType(KFCURVENODE_CONTAINER);
    KFCurveNode* kept = Leaf("kept");
    box->Add(kept);
    // A container does not become the parent, so the test still has to destroy the child itself.
    EXPECT_EQ(nullptr, kept->GetParent());
    box->Destroy();
    EXPECT_EQ(0, kept->GetCount());
    kept->Destroy();

    // Layers go with their base node.
    KFCurveNode* t = Xyz("T");
    t->CreateLayerAt(1);
    t->CreateLayerAt(2);
    lDeaths.Watch(t->LayerGet(2));
    t->Destroy();
    // The first two deaths are the warps from above; the third is layer 2, destroyed through its
    // base.
    EXPECT_EQ(3, lDeaths.mCount);
}

TEST(KFCurveNode, NameRecordsAreShared) {
    KFCurveNode* base = Xyz("T");
    KFCurveNode* user = KFCurveNodeCreate(base);
    EXPECT_EQ(base->GetNameInfo(), user->GetNameInfo());
    // The record counts the nodes that hold it: the base and the node made from it.
    EXPECT_EQ(2, base->GetNameInfo()->mHolderCount);
    EXPECT_EQ(base, user->TemplateGet());
    // A change made through one holder shows in the other, because there is only one record.
    base->SetTimeWarpName("Other");
    EXPECT_STREQ("Other", user->GetTimeWarpName());

    // Null does not leave the node nameless: it gets a record of its own with the same name, and
    // the shared one loses a holder.
    user->SetNameInfo(nullptr);
    ASSERT_NE(nullptr, user->GetNameInfo());
    EXPECT_NE(base->GetNameInfo(), user->GetNameInfo());
    EXPECT_STREQ("T", user->GetName());
    EXPECT_EQ(1, base->GetNameInfo()->mHolderCount);

    // TemplateSet shares names down the matching children.
    KFCurveNode* other = Xyz("O");
    other->TemplateSet(base);
    EXPECT_STREQ("T", other->GetName());
    EXPECT_EQ(base->Get(2)->GetNameInfo(), other->Get(2)->GetNameInfo());
    EXPECT_EQ(base->Get(2), other->Get(2)->TemplateGet());
    other->TemplateSet(nullptr);
    other->Destroy();
    user->Destroy();
    EXPECT_EQ(1, base->GetNameInfo()->mHolderCount);
    base->Destroy();
}

TEST(KFCurveNode, DataNodesFollowChainsAndStopOnLoops) {
    KFCurveNode* a = Xyz("a");
    KFCurveNode* b = Xyz("b");
    KFCurveNode* c = Xyz("c");
    EXPECT_EQ(a, a->DataNodeGet());
    a->DataNodeSet(a);
    EXPECT_EQ(a, a->DataNodeGet());
    // The true flag also links the children, X to X and so on, which is why a's Y resolves to c's
    // Y further down.
    a->DataNodeSet(b, true);
    b->DataNodeSet(c, true);
    EXPECT_EQ(c, a->DataNodeGet());
    EXPECT_EQ(c->Get(1), a->Get(1)->DataNodeGet());
    c->DataNodeSet(a, false);  // a loop a -> b -> c -> a
    // The walk stops before it would return to its starting node: from a it goes over b to c, and
    // from b it goes over c to a.
    KFCurveNode* lEnd = a->DataNodeGet();
    EXPECT_EQ(c, lEnd);
    EXPECT_EQ(a, b->DataNodeGet());
    a->Destroy();
    b->Destroy();
    c->Destroy();
}

TEST(KFCurveNode, CloneCopiesStructureAndCurves) {
    KFCurveNode* t = Xyz("T", KDataTypeLclTranslation::DataType);
    t->Get(0)->FCurveGet()->SetValue(4.0f);
    t->SetRotationOrder(3);
    t->UserLockAdd();
    t->SetVisibility(true, true);
    KFCurveNode* c = t->Clone(false);
    EXPECT_STREQ("T", c->GetName());
    EXPECT_NE(t->GetNameInfo(), c->GetNameInfo());
    EXPECT_EQ(KDataTypeLclTranslation::DataType, c->GetDataType());
    EXPECT_EQ(3, c->GetRotationOrder());
    EXPECT_TRUE(c->IsUserLocked());
    EXPECT_NE(0u, c->GetVisibility());
    ASSERT_EQ(3, c->GetCount());
    EXPECT_NE(t->Get(0)->FCurveGet(), c->Get(0)->FCurveGet());
    EXPECT_EQ(4.0f, c->Get(0)->FCurveGet()->GetValue());
    EXPECT_EQ(c, c->Get(0)->GetParent());
    // This form shares the name record with the source, unlike Clone above, and leaves the
    // children without curves.
    KFCurveNode* shared = t->CloneTemplate(true, false, false);
    EXPECT_EQ(t->GetNameInfo(), shared->GetNameInfo());
    EXPECT_EQ(nullptr, shared->Get(0)->FCurveGet());
    // The lock had been copied to the clone's children, so unlocking the source must not unlock
    // them.
    t->UserLockRemove();
    EXPECT_FALSE(t->Get(2)->IsUserLocked());
    EXPECT_TRUE(c->Get(2)->IsUserLocked());
    shared->Destroy();
    c->Destroy();
    t->Destroy();
}

TEST(KFCurveNode, CurveSlotSelectionAndLeaves) {
    KFCurveNode* t = KFCurveNodeCreate("T");
    t->Add(KFCurveNodeCreate("X"));
    t->Add(KFCurveNodeCreate("Y"));
    EXPECT_FALSE(t->FCurveCreated());
    // Only nodes without children get a curve: X and Y do, while T's own slot stays empty.
    t->CreateFCurve();
    EXPECT_TRUE(t->FCurveCreated());
    EXPECT_EQ(nullptr, t->FCurveGet());
    KFCurve* lCurve = t->Get(0)->FCurveGet();
    // Setting the curve the node already has replaces nothing, so nothing is returned and the
    // curve stays alive.
    EXPECT_EQ(nullptr, t->Get(0)->FCurveSet(lCurve));
    KFCurve* lNew = KFCurveCreate();
    // With false the old curve is handed back and belongs to the caller, who destroys it on the
    // next line.
    EXPECT_EQ(lCurve, t->Get(0)->FCurveSet(lNew, false));
    lCurve->Destroy();
    t->Get(0)->FCurveReplace(KFCurveCreate());

    // The index limits the selection to one child; without it, as below, the children are selected
    // together.
    t->SetSelected(true, 1);
    EXPECT_FALSE(t->Get(0)->FCurveGet()->GetSelected());
    EXPECT_TRUE(t->Get(1)->FCurveGet()->GetSelected());
    t->SetSelected(true);
    EXPECT_TRUE(t->Get(0)->FCurveGet()->GetSelected());
    // Selection alone is not enough to make a node editable; it must be visible as well.
    EXPECT_FALSE(t->Get(0)->IsEditable());
    t->SetVisibility(true, true);
    EXPECT_TRUE(t->Get(0)->IsEditable());
    t->SetSelected(true, 7);  // outside the list: nothing
    t->Destroy();
}

TEST(KFCurveNode, CallbacksDisabledThenEnabledDeliverOneMergedEvent) {
    struct Log {
        int mCalls = 0;
        KFCurveNodeEvent mLast;
        static void Callback(KFCurveNode*, KFCurveNodeEvent* pEvent, void* pObject) {
            Log* l = static_cast<Log*>(pObject);
            ++l->mCalls;
            // Copies the event, so its fields can be checked after the delivery has ended.
            l->mLast = *pEvent;
        }
    } lLog;
    KFCurveNode* n = Leaf("n", false);
    KFCurveNode* warp = Leaf("warp");
    n->CallbackRegister(&Log::Callback, &lLog);
    n->CallbackEnable(false);
    n->TimeWarpSet(warp);
    n->FCurveSet(KFCurveCreate());
    EXPECT_EQ(0, lLog.mCalls);
    n->CallbackEnable(true);
    EXPECT_EQ(1, lLog.mCalls);
    // The types of the two held-back events are merged with a bitwise or, and the count tells how
    // many went in.
    EXPECT_EQ(4 | 8, lLog.mLast.mEventType);
    EXPECT_EQ(2, lLog.mLast.mEventCount);
    // The update id counts events, not deliveries, so it is 2 after a single call.
    EXPECT_EQ(2, n->GetNodeUpdateId());
    n->CallbackUnregister(&Log::Callback, &lLog);
    n->SetVisibility(true);
    EXPECT_EQ(1, lLog.mCalls);
    n->Destroy();
}

TEST(KFCurveNode, CallbackMayDestroyOrUnregisterDuringDelivery) {
    struct Killer {
        int mCalls = 0;
        static void Destroy(KFCurveNode* pNode, KFCurveNodeEvent* pEvent, void* pObject) {
            ++static_cast<Killer*>(pObject)->mCalls;
            // Destroying the node sends a destroy event back to this callback. Reacting only to
            // the curve event keeps it from destroying the node a second time.
            if (pEvent->mEventType & KFCURVENODEEVENT_FCURVE) pNode->Destroy();
        }
        static void Leave(KFCurveNode* pNode, KFCurveNodeEvent*, void* pObject) {
            ++static_cast<Killer*>(pObject)->mCalls;
            // Takes itself off the list while that list is being delivered, so the loop must cope
            // with entries that vanish.
            pNode->CallbackUnregister(&Killer::Leave, pObject);
        }
    };
    Killer k1, k2;
    KFCurveNode* n = Leaf("n", false);
    n->CallbackRegister(&Killer::Leave, &k2);
    n->CallbackRegister(&Killer::Destroy, &k1);
    // The curve event reaches Destroy first. The destroy event it causes goes to both callbacks
    // from inside that call, and the outer delivery then stops, so Leave does not hear of the
    // curve.
    n->FCurveSet(KFCurveCreate());  // last registered first: destroys the node
    EXPECT_EQ(2, k1.mCalls);        // the change, then the destruction
    EXPECT_EQ(1, k2.mCalls);        // the destruction only, then it left

    Killer k3;
    KFCurveNode* m = Leaf("m", false);
    m->CallbackRegister(&Killer::Leave, &k3);
    m->SetVisibility(true);
    m->SetVisibility(false);
    // It left during the first change, so neither the second change nor the destruction reaches
    // it.
    EXPECT_EQ(1, k3.mCalls);
    m->Destroy();
}

TEST(KFCurveNode, DeepChainsAndLongLayerChains) {
    // At this depth a walk that takes a stack frame per level could run out of stack, so the calls
    // below must get through the tree another way.
    const int kDepth = 100000;
    KFCurveNode* root = KFCurveNodeCreate("root");
    KFCurveNode* at = root;
    for (int i = 0; i < kDepth; ++i) {
        KFCurveNode* c = KFCurveNodeCreate(i == kDepth - 1 ? "bottom" : "c");
        at->Add(c);
        at = c;
    }
    // Only the bottom node has a curve, so FCurveCreated has to go through the whole chain to
    // answer true.
    at->FCurveSet(KFCurveCreate());
    EXPECT_EQ(at, root->FindRecursive("bottom"));
    EXPECT_EQ(nullptr, root->FindRecursive(KDataTypeLclRotation::DataType));
    EXPECT_TRUE(root->IsChild(at, true));
    EXPECT_TRUE(root->FCurveCreated());
    root->SetMultiLayer(false);
    root->SetVisibility(true, true);
    root->UserLockAdd();
    root->CandidateClear();
    // Copying and then destroying the copy must cope with the full depth too.
    KFCurveNode* lCopy = root->Clone();
    EXPECT_EQ(nullptr, lCopy->FindRecursive("nothing"));
    lCopy->Destroy();
    root->Destroy();

    KFCurveNode* base = Leaf("base");
    KFCurveNode* last = base;
    for (int i = 1; i <= kDepth; ++i) {
        // The ids rise by one from the base's 0, so linking at the tail keeps the chain sorted.
        KFCurveNode* l = KFCurveNodeCreate("base", nullptr, 0, i);
        l->FCurveSet(KFCurveCreate());
        last->LayerSet(l);
        last = l;
    }
    EXPECT_EQ(last, base->LayerGet(kDepth));
    // The rotation order set on the base must reach the last of the layers.
    base->SetRotationOrder(4);
    EXPECT_EQ(4, last->GetRotationOrder());
    base->CandidateClear(0, true);
    base->Destroy();
}
