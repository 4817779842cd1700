/*
 * Checks that curve node trees survive being stored and read back, in binary and in text form.
 * Small helpers build trees or write raw field blocks; a test then opens the result, retrieves it
 * into another tree and compares names, layers, keys or evaluated values. Time warps are looked up
 * through a global set, so tests that use one register the set before reading, reset it to null
 * while the set still exists, and destroy the warp last. The seeded tests feed random or damaged
 * data and mainly require that reading, evaluating and destroying run to the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "curves/kfcurveglobal.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/kset.h"
#include "kernel/vyn/kvyn.h"
#include "object/kdatatype.h"
#include "tests/curves/curvetestsupport.h"
#include "tests/curves/vynfilesupport.h"
#include "tests/support/testsupport.h"

using curvetest::Seconds;

namespace {

using Files = curvetest::VynFiles;

// The new curve has no keys; callers fill it afterwards through FCurveGet, either with keys or
// with a plain value.
KFCurveNode* LeafNodestore(char const* pName) {
    KFCurveNode* n = KFCurveNodeCreate(pName);
    n->FCurveSet(KFCurveCreate(), false);
    return n;
}

// The children are added in the order X, Y, Z, and the tests rely on it: Get(0) is X, Get(1) is Y
// and Get(2) is Z, in the node as well as in its layers.
KFCurveNode* XyzNodestore(char const* pName, KDataType* pType, int pLayerType) {
    KFCurveNode* n = KFCurveNodeCreate(pName, pType, pLayerType, 0);
    n->Add(LeafNodestore("X"));
    n->Add(LeafNodestore("Y"));
    n->Add(LeafNodestore("Z"));
    return n;
}

// The take tree of a node: "Defaults" with T, R, S and Visibility.
KFCurveNode* TakeTree() {
    KFCurveNode* root = KFCurveNodeCreate("Defaults");
    KFCurveNode* tr = KFCurveNodeCreate("Transform");
    // Transform has to stay child 0 of the root: ChannelMatching and SeededFuzz fetch it with
    // Get(0).
    root->Add(tr);
    tr->Add(XyzNodestore("Lcl Translation", KDataTypeLclTranslation::DataType, KFCL_ADD));
    tr->Add(XyzNodestore("Lcl Rotation", KDataTypeLclRotation::DataType, KFCL_EULER_XYZ));
    tr->Add(XyzNodestore("Lcl Scaling", KDataTypeLclScaling::DataType, KFCL_MULT));
    root->Add(LeafNodestore("Visibility"));
    return root;
}

// Replaces the curve's content with pCount keys half a second apart on a scaled sine. Five keys
// cover 0 to 2 s; key 0 has the value 0 whatever the scale, so a test that needs to tell scales
// apart must look at later keys.
void Keys(KFCurve* c, int pCount, float pScale) {
    c->KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        KFCurveKey* k = c->KeyGetPtr(i);
        // Init comes before Set so that key data which Set is not given starts from its defaults.
        k->Init();
        k->Set(Seconds(i * 0.5), pScale * (float)std::sin(i * 0.7), KFCURVE_INTERPOLATION_CUBIC,
               KFCURVE_TANGEANT_AUTO);
    }
    c->KeyModifyEnd(pCount);
}

std::vector<double> Eval(KFCurveNode* n, double pSeconds) {
    // The buffer gets four values more than the node reports. GeneralEvaluate returns the position
    // after the last value written, and the resize cuts the vector to that length, so comparing
    // sizes also compares how many values came out.
    std::vector<double> v((size_t)n->GetValueCount() + 4);
    v.resize((size_t)(n->GeneralEvaluate(v.data(), Seconds(pSeconds)) - v.data()));
    return v;
}

// Keys of every curve of the tree and its layers.
int AllKeys(KFCurveNode* pRoot) {
    int lCount = 0;
    // An explicit stack replaces recursion. A layer is pushed like a child, so its own children
    // and the next layer of the chain are counted when it is popped; the visiting order does not
    // matter for a sum.
    std::vector<KFCurveNode*> lStack{pRoot};
    while (!lStack.empty()) {
        KFCurveNode* n = lStack.back();
        lStack.pop_back();
        if (n->FCurveGet()) lCount += n->FCurveGet()->KeyGetCount();
        if (n->LayerGet()) lStack.push_back(n->LayerGet());
        for (int i = 0; i < n->GetCount(); ++i) lStack.push_back(n->Get(i));
    }
    return lCount;
}

// Writes a "Channel" field named pName whose block pBlock fills.
void Channel(KVyn& v, char const* pField, char const* pName, std::function<void(KVyn&)> const& pBlock) {
    // The name is written as the field's value before the block opens, and the ends mirror the
    // begins. pBlock must close the fields it opens, or the block end here would not match.
    v.FieldWriteBegin(pField);
    v.FieldWriteC(pName);
    v.FieldWriteBlockBegin();
    pBlock(v);
    v.FieldWriteBlockEnd();
    v.FieldWriteEnd();
}

void Int(KVyn& v, char const* pName, int pValue) {
    v.FieldWriteBegin(pName);
    v.FieldWriteI(pValue);
    v.FieldWriteEnd();
}

// Written as a double, while the curve gives its value back as a float; the tests use small whole
// numbers, which both hold exactly.
void Default(KVyn& v, double pValue) {
    v.FieldWriteBegin("Default");
    v.FieldWriteD(pValue);
    v.FieldWriteEnd();
}

}  // namespace

// Stores a tree with two layered nodes and a time warp, reads it into a separately built tree and
// compares structure, key counts and evaluated values. Both forms go through the same checks; the
// text form is also searched for the expected field names.
TEST(KFCurveNodeStore, LayeredTreeWithTimeWarpRoundTripsInBothForms) {
    for (bool lBinary : {true, false}) {
        Files f;
        KSet lSet;
        // Registered before storing and reading because the file holds a number for the warp, not
        // the warp itself. The set is a local of this loop pass, so the global pointer must be
        // reset before the pass ends.
        KFCurve_SetTWSet(&lSet);
        KFCurveNode* warp = LeafNodestore("warp");
        // The line climbs 20 over a span of 10 instead of following the time one to one, so the
        // warp is not an identity.
        curvetest::Fill(*warp->FCurveGet(), {{0, 0, KFCURVE_INTERPOLATION_LINEAR}, {10, 20, KFCURVE_INTERPOLATION_LINEAR}});
        lSet.Add(3, (uintptr_t)warp);

        KFCurveNode* src = TakeTree();
        KFCurveNode* t = src->FindRecursive("T");
        KFCurveNode* r = src->FindRecursive("R");
        for (int i = 0; i < 3; ++i) {
            Keys(t->Get(i)->FCurveGet(), 5, 1.0f + i);
            Keys(r->Get(i)->FCurveGet(), 4, 30.0f * (i + 1));
        }
        t->TimeWarpSet(warp);
        t->SetTimeWarpName("Moved");
        t->CreateLayerAt(1);
        // Ids 1 and 4 leave a gap on purpose for the check below: LayerGet(2) must be null after
        // reading, which shows that ids are kept and not renumbered.
        t->CreateLayerAt(4);
        Keys(t->LayerGet(1)->Get(0)->FCurveGet(), 3, 5.0f);
        t->LayerGet(4)->Get(2)->FCurveGet()->SetValue(7.0f);
        r->CreateLayerAt(2);
        r->LayerGet(2)->Get(1)->FCurveGet()->SetValue(45.0f);
        src->FindRecursive("Visibility")->FCurveGet()->SetValue(1.0f);

        std::string lPath = f.Write(lBinary, [&](KVyn& v) { src->VynStore(&v, false, true, false, "Channel"); });
        std::string lText = lBinary ? "" : Files::Text(lPath);
        if (!lBinary) {
            EXPECT_NE(std::string::npos, lText.find("TimeWarpID"));
            EXPECT_NE(std::string::npos, lText.find("LayerChannel"));
            EXPECT_NE(std::string::npos, lText.find("UserName"));
        }

        // Read into a take tree built the same way, as a node's constructor would.
        KFCurveNode* dst = TakeTree();
        std::unique_ptr<KVyn> v = f.Open(lPath);
        // False is the expected result even for this good file, so the return value says nothing
        // about success here; the checks that follow do.
        EXPECT_FALSE(dst->VynRetrieve(v.get()));
        KFCurveNode* t2 = dst->FindRecursive("T");
        KFCurveNode* r2 = dst->FindRecursive("R");
        ASSERT_NE(nullptr, t2);
        EXPECT_STREQ("Lcl Translation", t2->GetName());  // matched by type: the tree keeps its names
        EXPECT_STREQ("Moved", t2->GetTimeWarpName());
        EXPECT_EQ(warp, t2->TimeWarpGet());
        EXPECT_EQ(KFCL_ADD, t2->GetLayerType());
        EXPECT_EQ(KFCL_EULER_XYZ, r2->GetLayerType());
        ASSERT_NE(nullptr, t2->LayerGet(4));
        EXPECT_EQ(nullptr, t2->LayerGet(2));
        EXPECT_EQ(3, t2->LayerGet(1)->Get(0)->FCurveGet()->KeyGetCount());
        // A layer read from the file must be tied to the base tree: its X child points back to the
        // base X and shares the same name info, not a copy with equal text.
        EXPECT_EQ(t2->Get(0), t2->LayerGet(1)->Get(0)->ObjectLayerGet());
        EXPECT_EQ(t2->Get(0)->GetNameInfo(), t2->LayerGet(1)->Get(0)->GetNameInfo());
        EXPECT_EQ(t2, t2->LayerGet(4)->ObjectLayerGet());
        EXPECT_EQ(0, src->GetCount() - dst->GetCount());
        EXPECT_EQ(AllKeys(src), AllKeys(dst));
        // Translation has 5 keys on three curves, rotation 4 on three, and layer 1 adds 3 on its
        // X: 15 + 12 + 3 = 30. The other layers and Visibility hold plain values and add no keys.
        EXPECT_EQ(3 * 5 + 3 * 4 + 3, AllKeys(dst));
        // The translation keys end at 2 s and the rotation keys at 1.5 s, so the times cover a
        // key, places between keys and, with 7.5, the stretch after the last one.
        for (double s : {0.0, 0.3, 1.1, 2.0, 7.5}) {
            std::vector<double> a = Eval(src, s), b = Eval(dst, s);
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-4) << s << " value " << i;
        }
        // Both trees refer to the warp, so they go first; the count of 0 then proves that each
        // reference was given back, and the warp can be destroyed.
        dst->Destroy();
        src->Destroy();
        KFCurve_SetTWSet(nullptr);
        EXPECT_EQ(0, warp->GetReferenceCount());
        warp->Destroy();
    }
}

// Looks at the text form to see which fields the flags of VynStore let through, first for a node
// without layer type, then for a layered one.
TEST(KFCurveNodeStore, WhatIsWritten) {
    Files f;
    // Only the curve fields and the children: no user name, no layer fields.
    KFCurveNode* plain = XyzNodestore("P", nullptr, KFCL_NOLAYER);
    plain->FCurveSet(KFCurveCreate());
    std::string lText = Files::Text(f.Write(false, [&](KVyn& v) { plain->VynStore(&v); }));
    for (char const* lAbsent : {"UserName", "LayerID", "LayerType", "LayerChannel", "TimeWarpID"})
        EXPECT_EQ(std::string::npos, lText.find(lAbsent)) << lAbsent;
    EXPECT_NE(std::string::npos, lText.find("Default"));

    // Defaults only: no layers, whatever the chain.
    KFCurveNode* t = XyzNodestore("T", KDataTypeLclTranslation::DataType, KFCL_ADD);
    // The layer must exist for the next check to mean anything: LayerChannel is then missing
    // because of the defaults flag, not for want of a layer.
    t->CreateLayerAt(1);
    lText = Files::Text(f.Write(false, [&](KVyn& v) { t->VynStore(&v, true); }));
    EXPECT_EQ(std::string::npos, lText.find("LayerChannel"));
    EXPECT_NE(std::string::npos, lText.find("LayerType"));
    lText = Files::Text(f.Write(false, [&](KVyn& v) { t->VynStore(&v, false, true); }));
    EXPECT_NE(std::string::npos, lText.find("LayerChannel"));
    EXPECT_NE(std::string::npos, lText.find("\"T\""));
    plain->Destroy();
    t->Destroy();
}

// A stored channel name can find an existing child by its type's short name, without regard to
// case, or with a number in parentheses after one or two spaces. Otherwise a new child is made
// under the full stored name.
TEST(KFCurveNodeStore, ChannelMatching) {
    Files f;
    struct Row {
        char const* mStored;
        char const* mMatched;  // null: a new child is made
    } const lRows[] = {
        {"R", "Lcl Rotation"},
        {"lcl rotation", "Lcl Rotation"},
        {"Lcl Translation (1)", "Lcl Translation"},
        {"Lcl Translation  (1)", "Lcl Translation"},
        {"Lcl Translation   (1)", nullptr},
        {"Other(", nullptr},
    };
    for (Row const& r : lRows) {
        std::string lPath = f.Write(true, [&](KVyn& v) {
            // The outer channel stands for the node that reads, so its name is not looked up among
            // the children; the inner one is the name being matched.
            Channel(v, "Channel", "Transform", [&](KVyn& w) {
                Channel(w, "Channel", r.mStored, [](KVyn& x) { Default(x, 12.0); });
            });
        });
        KFCurveNode* tree = TakeTree();
        KFCurveNode* tr = tree->Get(0);
        int lBefore = tr->GetCount();
        std::unique_ptr<KVyn> v = f.Open(lPath);
        tr->VynRetrieve(v.get());
        if (r.mMatched) {
            EXPECT_EQ(lBefore, tr->GetCount()) << r.mStored;
            KFCurveNode* m = tr->Get(tr->Find(r.mMatched));
            // A node with children takes no curve of its own.
            EXPECT_EQ(nullptr, m->FCurveGet()) << r.mStored;
        } else {
            ASSERT_EQ(lBefore + 1, tr->GetCount()) << r.mStored;
            // New children go to the end, so the old count is the index of the new one.
            EXPECT_STREQ(r.mStored, tr->Get(lBefore)->GetName());
            ASSERT_NE(nullptr, tr->Get(lBefore)->FCurveGet());
            EXPECT_EQ(12.0f, tr->Get(lBefore)->FCurveGet()->GetValue());
        }
        tree->Destroy();
    }
}

// Three thousand unknown channels stand before the one that fits, so the reader has to step over
// each block completely to reach Y in the right place.
TEST(KFCurveNodeStore, UnmatchedChannelsAreSkipped) {
    Files f;
    std::string lPath = f.Write(true, [&](KVyn& v) {
        Channel(v, "Channel", "T", [&](KVyn& w) {
            for (int i = 0; i < 3000; ++i)
                Channel(w, "Channel", ("nothing" + std::to_string(i)).c_str(), [](KVyn& x) { Default(x, 1.0); });
            Channel(w, "Channel", "Y", [](KVyn& x) { Default(x, 5.0); });
        });
    });
    // Creation not allowed: every stranger is passed over, Y still found.
    KFCurveNode* t = XyzNodestore("T", KDataTypeLclTranslation::DataType, KFCL_ADD);
    std::unique_ptr<KVyn> v = f.Open(lPath);
    t->VynRetrieve(v.get(), false, false);
    EXPECT_EQ(3, t->GetCount());
    EXPECT_EQ(5.0f, t->Get(1)->FCurveGet()->GetValue());
    // A parent with a curve of its own takes no new children either.
    KFCurveNode* c = LeafNodestore("T");
    // Reading moves through the file, so the second tree gets a newly opened reader instead of the
    // used one.
    std::unique_ptr<KVyn> v2 = f.Open(lPath);
    c->VynRetrieve(v2.get());
    EXPECT_EQ(0, c->GetCount());
    c->Destroy();
    t->Destroy();
}

// The layer type comes from the stored number, the name and the number of children together. R
// with three children gets 2 even when 0 is stored, but with two children a stored 2 ends as 0.
// For Other, 4 is kept, while 99 and -5 lie outside the accepted range and give 0.
TEST(KFCurveNodeStore, LayerTypesFromNamesAndFile) {
    Files f;
    struct Row {
        char const* mName;
        int mChildren;
        int mStoredType;
        int mExpected;
    } const lRows[] = {
        {"R", 3, 2, 2}, {"R", 2, 2, 0}, {"R", 3, 0, 2}, {"Lcl Translation", 3, 0, 1}, {"S", 3, 0, 3},
        {"Other", 3, 4, 4}, {"Other", 3, 99, 0}, {"Other", 3, -5, 0},
    };
    for (Row const& r : lRows) {
        std::string lPath = f.Write(true, [&](KVyn& v) {
            Channel(v, "Channel", r.mName, [&](KVyn& w) {
                char const* const lAxes[] = {"X", "Y", "Z"};
                for (int i = 0; i < r.mChildren; ++i)
                    Channel(w, "Channel", lAxes[i], [](KVyn& x) { Default(x, 0.0); });
                // The type stands after the children in the file, so a reader that simply took the
                // fields in order would meet it last.
                Int(w, "LayerType", r.mStoredType);
            });
        });
        KFCurveNode* n = KFCurveNodeCreate("");
        std::unique_ptr<KVyn> v = f.Open(lPath);
        n->VynRetrieve(v.get());
        EXPECT_EQ(r.mExpected, n->GetLayerType()) << r.mName << " " << r.mStoredType;
        EXPECT_EQ(r.mChildren, n->GetCount());  // the type is read before the children
        n->Destroy();
    }
}

// A warp stored on an axis of a rotation moves up to the rotation node: X holds number 9, yet R
// gets the warp and X stays without. Number 12345 is not in the set and is ignored. W2 is not one
// of the axes and keeps its own warp.
TEST(KFCurveNodeStore, TimeWarpsByNickNumber) {
    Files f;
    KSet lSet;
    KFCurve_SetTWSet(&lSet);
    KFCurveNode* warp = LeafNodestore("warp");
    lSet.Add(9, (uintptr_t)warp);
    std::string lPath = f.Write(true, [&](KVyn& v) {
        Channel(v, "Channel", "R", [&](KVyn& w) {
            Channel(w, "Channel", "X", [](KVyn& x) {
                Default(x, 0.0);
                Int(x, "TimeWarpID", 9);
            });
            Channel(w, "Channel", "Y", [](KVyn& x) { Int(x, "TimeWarpID", 12345); });
            Channel(w, "Channel", "W2", [](KVyn& x) { Int(x, "TimeWarpID", 9); });
        });
    });
    KFCurveNode* r = XyzNodestore("R", KDataTypeLclRotation::DataType, KFCL_EULER_XYZ);
    std::unique_ptr<KVyn> v = f.Open(lPath);
    r->VynRetrieve(v.get());
    EXPECT_EQ(warp, r->TimeWarpGet());
    EXPECT_EQ(nullptr, r->Get(0)->TimeWarpGet());
    EXPECT_EQ(nullptr, r->Get(1)->TimeWarpGet());
    ASSERT_EQ(4, r->GetCount());
    EXPECT_EQ(warp, r->Get(3)->TimeWarpGet());
    // One reference from R and one from W2; the lookup itself and the moved entry of X must not
    // leave another behind.
    EXPECT_EQ(2, warp->GetReferenceCount());
    r->Destroy();
    EXPECT_EQ(0, warp->GetReferenceCount());
    KFCurve_SetTWSet(nullptr);
    warp->Destroy();
}

TEST(KFCurveNodeStore, LayerChainsRead) {
    Files f;
    // Makes a block writer for a layer with one X channel. The inner functions capture by value
    // because they run after this call has returned, when its parameters are gone.
    auto lLayer = [](int pId, double pValue) {
        return [pId, pValue](KVyn& w) {
            Channel(w, "Channel", "X", [pValue](KVyn& x) { Default(x, pValue); });
            Int(w, "LayerID", pId);
        };
    };
    // Ids 0 (refused: no second base layer), then 2 inside a good 1.
    std::string lPath = f.Write(true, [&](KVyn& v) {
        Channel(v, "Channel", "T", [&](KVyn& w) {
            Channel(w, "Channel", "X", [](KVyn& x) { Default(x, 1.0); });
            // A chain is stored by nesting: the next layer sits inside the block of the one before
            // it, so its id can be compared with that of the layer around it.
            Channel(w, "LayerChannel", "T", [&](KVyn& l) {
                lLayer(1, 2.0)(l);
                Channel(l, "LayerChannel", "T", lLayer(1, 3.0));  // not above 1: refused
            });
        });
    });
    KFCurveNode* t = KFCurveNodeCreate("T");
    t->Add(LeafNodestore("X"));
    t->CreateLayerAt(5);  // an existing chain is replaced, not orphaned
    std::unique_ptr<KVyn> v = f.Open(lPath);
    t->VynRetrieve(v.get());
    ASSERT_NE(nullptr, t->LayerGet());
    EXPECT_EQ(1, t->LayerGet()->GetLayerID());
    EXPECT_EQ(nullptr, t->LayerGet()->LayerGet());
    EXPECT_EQ(nullptr, t->LayerGet(5));
    EXPECT_EQ(2.0f, t->LayerGet()->Get(0)->FCurveGet()->GetValue());
    t->Destroy();

    std::string lZero = f.Write(true, [&](KVyn& v) {
        Channel(v, "Channel", "T", [&](KVyn& w) {
            Channel(w, "Channel", "X", [](KVyn& x) { Default(x, 1.0); });
            Channel(w, "LayerChannel", "T", lLayer(0, 9.0));
        });
    });
    // The only layer in this file has id 0, the id of the base, so the node must come out without
    // a chain.
    KFCurveNode* u = KFCurveNodeCreate("T");
    u->Add(LeafNodestore("X"));
    std::unique_ptr<KVyn> v2 = f.Open(lZero);
    u->VynRetrieve(v2.get());
    EXPECT_EQ(nullptr, u->LayerGet());
    u->Destroy();
}

TEST(KFCurveNodeStore, HostileBlocks) {
    Files f;
    // Deep nesting, wrong value types and channels without blocks.
    std::function<void(KVyn&, int)> lDeep = [&](KVyn& v, int pDepth) {
        if (pDepth == 0) return;
        Channel(v, pDepth % 3 == 0 ? "LayerChannel" : "Channel", "c", [&](KVyn& w) {
            w.FieldWriteBegin("LayerType");
            w.FieldWriteC("two");
            w.FieldWriteEnd();
            w.FieldWriteBegin("LayerID");
            // Far beyond the range of an int, and a double where an integer id is expected.
            w.FieldWriteD(1e300);
            w.FieldWriteEnd();
            w.FieldWriteBegin("UserName");
            w.FieldWriteI(4);
            w.FieldWriteEnd();
            w.FieldWriteBegin("Channel");
            // A channel with a number for a name and no block after it: the reader has to get past
            // it without descending.
            w.FieldWriteI(77);
            w.FieldWriteEnd();
            lDeep(w, pDepth - 1);
        });
    };
    for (bool lBinary : {true, false}) {
        std::string lPath = f.Write(lBinary, [&](KVyn& v) {
            Channel(v, "Channel", "top", [&](KVyn& w) { lDeep(w, 150); });
        });
        KFCurveNode* n = KFCurveNodeCreate("root");
        std::unique_ptr<KVyn> v = f.Open(lPath);
        n->VynRetrieve(v.get());
        int lDepth = 0;
        // Follows the last child at each level. Layers are not entered, so the count covers the
        // nesting through children alone.
        for (KFCurveNode* at = n; at->GetCount() > 0; at = at->Get(at->GetCount() - 1)) ++lDepth;
        EXPECT_LE(lDepth, KFCurveNode::kMaxReadDepth);
        // The values do not matter; evaluation just has to cope with whatever tree came out of the
        // read.
        Eval(n, 1.0);
        n->Destroy();
    }
}

// Random trees stored, damaged value by value and read back into a fresh
// tree and into a take tree, in both forms.
TEST(KFCurveNodeStore, SeededFuzz) {
    Files f;
    // The fixed seed gives the same sequence in each run. Adding, removing or reordering a draw
    // changes the data of what follows.
    std::mt19937 lRandom(20261216);
    char const* const kNames[] = {"T", "R", "S", "X", "Y", "Z", "Lcl Rotation", "Visibility", "W", "q (2)"};
    char const* const kFields[] = {"Channel", "LayerChannel", "LayerID", "LayerType", "TimeWarpID", "UserName",
                                   "Default", "KeyVer", "KeyCount", "Key"};
    KSet lSet;
    KFCurveNode* warp = LeafNodestore("warp");
    warp->FCurveGet()->SetValue(1.0f);
    lSet.Add(1, (uintptr_t)warp);
    KFCurve_SetTWSet(&lSet);
    for (int lRound = 0; lRound < 80; ++lRound) {
        bool lBinary = lRound % 2 == 1;
        std::function<void(KVyn&, int)> lBlock = [&](KVyn& w, int pDepth) {
            int lFields = (int)(lRandom() % 8);
            for (int i = 0; i < lFields; ++i) {
                char const* lField = kFields[lRandom() % 10];
                // Blocks nest only below depth 6, which ends the recursion. Deeper channel fields
                // are still written, but without a block.
                bool lNested = pDepth < 6 && (!std::strcmp(lField, "Channel") || !std::strcmp(lField, "LayerChannel"));
                w.FieldWriteBegin(lField);
                // Any field may get any kind of value, so types often do not fit the name; the
                // default case writes no value at all.
                switch (lRandom() % 5) {
                    case 0: w.FieldWriteC(kNames[lRandom() % 10]); break;
                    case 1: w.FieldWriteI((int)(lRandom() % 7) - 1); break;
                    case 2: w.FieldWriteD((double)(lRandom() % 100) / 7.0); break;
                    case 3: w.FieldWriteT(KTime((int64_t)(lRandom() % 1000) * 1000000)); break;
                    default: break;
                }
                if (!std::strcmp(lField, "Key")) {
                    // The limit is drawn again on each pass, so short key lists are far more
                    // likely than long ones, and the key count seldom agrees with other fields.
                    for (int k = 0; k < (int)(lRandom() % 12); ++k) {
                        w.FieldWriteT(KTime((int64_t)k * 1000000));
                        w.FieldWriteD(k);
                        w.FieldWriteCH("CLU"[lRandom() % 3]);
                    }
                }
                if (lNested) {
                    w.FieldWriteBlockBegin();
                    lBlock(w, pDepth + 1);
                    w.FieldWriteBlockEnd();
                }
                w.FieldWriteEnd();
            }
        };
        std::string lPath = f.Write(lBinary, [&](KVyn& v) {
            Channel(v, "Channel", kNames[lRandom() % 10], [&](KVyn& w) { lBlock(w, 0); });
        });
        for (int lInto = 0; lInto < 2; ++lInto) {
            KFCurveNode* n = KFCurveNodeCreate("fresh");
            // In the second pass the target is the Transform node of a take tree. It is taken out
            // of the root before the root is destroyed, since it would otherwise go down with it.
            if (lInto == 1) {
                KFCurveNode* lRoot = TakeTree();
                n->Destroy();
                n = lRoot->Get(0);
                lRoot->Remove(0);
                lRoot->Destroy();
            }
            std::unique_ptr<KVyn> v = f.Open(lPath);
            // The flags repeat every 5 and every 3 rounds and the form every 2, so 30 rounds go
            // through each combination and 80 rounds do so more than twice.
            n->VynRetrieve(v.get(), lRound % 5 == 0, lRound % 3 != 0);
            n->SetMultiLayer(true);
            for (double s : {-1.0, 0.0, 0.5, 3.0}) {
                Eval(n, s);
                std::vector<double> w((size_t)n->GetValueCount() + 4);
                n->GeneralEvaluate(w.data(), Seconds(s), nullptr, true);
            }
            // What was read stores and reads back with the same keys.
            std::string lAgain = f.Write(!lBinary, [&](KVyn& w) { n->VynStore(&w); });
            KFCurveNode* m = KFCurveNodeCreate("again");
            std::unique_ptr<KVyn> v2 = f.Open(lAgain);
            m->VynRetrieve(v2.get());
            EXPECT_EQ(AllKeys(n), AllKeys(m));
            m->Destroy();
            n->Destroy();
        }
    }
    // The trees are gone by now; the global pointer is reset before the warp and the local set
    // disappear.
    KFCurve_SetTWSet(nullptr);
    warp->Destroy();
}

// Files of version 4000 stored translation, rotation and scaling layer types
// on nodes that do not take them: those are reset when the name is not the
// short one.
TEST(KFCurveNodeStore, OldSectionsResetLayerTypes) {
    Files f;
    struct Row {
        char const* mName;
        KDataType* mType;
        int mStored;
        int mExpected4000;
        int mExpected6000;
    } const lRows[] = {
        {"Lcl Scaling", KDataTypeLclScaling::DataType, 3, 0, 3},
        {"S", KDataTypeLclScaling::DataType, 3, 3, 3},
        {"Lcl Translation", KDataTypeLclTranslation::DataType, 1, 0, 1},
        {"Lcl Rotation", KDataTypeLclRotation::DataType, 2, 0, 2},
    };
    for (Row const& r : lRows) {
        // Written as text so that the version can be changed by plain replacement below.
        std::string lPath = f.Write(false, [&](KVyn& v) {
            Channel(v, "Channel", r.mName, [&](KVyn& w) {
                for (char const* a : {"X", "Y", "Z"}) Channel(w, "Channel", a, [](KVyn& x) { Default(x, 0.0); });
                Int(w, "LayerType", r.mStored);
            });
        });
        for (int lVersion : {4000, 6000}) {
            std::string lText = Files::Text(lPath);
            if (lVersion == 4000) {
                size_t p = lText.find("6.0.0");
                ASSERT_NE(std::string::npos, p);
                // Both replacements keep the length, 5 and 16 characters, so nothing else in the
                // file moves.
                lText.replace(p, 5, "4.0.0");
                p = lText.find("VYNVersion: 6000");
                ASSERT_NE(std::string::npos, p);
                lText.replace(p, 16, "VYNVersion: 4000");
            }
            std::string lOld = lPath + "_" + std::to_string(lVersion) + ".vyn";
            // The unnamed stream is closed at the end of this statement, so the file is complete
            // before it is opened for reading.
            std::ofstream(lOld, std::ios::binary) << lText;
            std::unique_ptr<KVyn> v = f.Open(lOld);
            // Makes sure that the edited version is what the reader sees; otherwise the 4000 rows
            // would test the wrong rules.
            ASSERT_EQ(lVersion, v->ProjectGetSectionVersion(v->ProjectGetCurrentSection()));
            KFCurveNode* n = XyzNodestore(r.mName, r.mType, KFCL_NOLAYER);
            n->VynRetrieve(v.get());
            EXPECT_EQ(lVersion == 4000 ? r.mExpected4000 : r.mExpected6000, n->GetLayerType())
                << r.mName << " " << lVersion;
            n->Destroy();
        }
    }
}

// A stored take tree with bytes damaged at random, opened from memory and
// read back into a take tree.
TEST(KFCurveNodeStore, SeededByteDamage) {
    Files f;
    KFCurveNode* src = TakeTree();
    KFCurveNode* t = src->FindRecursive("T");
    for (int i = 0; i < 3; ++i) Keys(t->Get(i)->FCurveGet(), 6, 2.0f);
    t->CreateLayerAt(1);
    src->FindRecursive("R")->CreateLayerAt(2);
    std::mt19937 lRandom(20261217);
    for (bool lBinary : {true, false}) {
        std::string lPath = f.Write(lBinary, [&](KVyn& v) { src->VynStore(&v, false, true); });
        std::string lBytes = Files::Text(lPath);
        ASSERT_FALSE(lBytes.empty());
        int lOpened = 0;
        for (int lRound = 0; lRound < 300; ++lRound) {
            std::string lDamaged = lBytes;
            int lHits = 1 + (int)(lRandom() % 4);
            // The binary header and trailer are checked whole: the damage goes between.
            size_t lFrom = lBinary ? (size_t)KVyn::kHeaderSize : 0;
            size_t lTail = lBinary ? (size_t)KVyn::kTrailerSize : 0;
            // The size is checked again before each hit because an erase shrinks the data; without
            // that the modulus below could reach zero or wrap around.
            for (int h = 0; h < lHits && lDamaged.size() > lFrom + lTail + 1; ++h) {
                size_t p = lFrom + lRandom() % (lDamaged.size() - lFrom - lTail);
                switch (lRandom() % 3) {
                    // One hit overwrites a byte, removes up to 16, or inserts one to four copies
                    // of a filler: 0xFF in binary, an opening brace in text.
                    case 0: lDamaged[p] = (char)(lRandom() & 0xFF); break;
                    case 1: lDamaged.erase(p, 1 + lRandom() % 16); break;
                    default: lDamaged.insert(p, 1 + lRandom() % 4, lBinary ? '\xff' : '{'); break;
                }
                // An erase can empty a short text, and the address of the first byte is taken
                // below, so one byte is put back.
                if (lDamaged.empty()) lDamaged = "x";
            }
            // Declared after the buffer it reads from, so it is destroyed first and the memory
            // outlasts it.
            KVyn v;
            if (!v.ProjectOpen(static_cast<void*>(&lDamaged[0]), (unsigned int)lDamaged.size())) continue;
            ++lOpened;
            KFCurveNode* dst = TakeTree();
            dst->VynRetrieve(&v);
            Eval(dst, 0.7);
            dst->Destroy();
        }
        // Without a minimum the test would pass even if no damaged file ever opened. The count
        // starts anew for each form, so both must have more than 10 of 300.
        EXPECT_GT(lOpened, 10) << lBinary;  // most damaged binaries are refused whole
    }
    src->Destroy();
}
