// Geometry option tables: defaults per class and index, bounds, copies,
// take names and class identity across the four option classes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"

using namespace vynsdk_400;

namespace {

typedef KStreamOptionsBase B;

// Describe prints value, validity, mode, type, name and group in that order. mIndex is the lookup
// key and is not printed, and validity has no field because being listed in a table stands for it.
struct Row {
    int mIndex;
    int mValue;
    int mMode;
    int mType;
    char const* mName;
    int mGroup;
};

// What each Reset fills; every other index keeps the constructor's state.
Row const kDxfRows[] = {
    {1, 1, 0, 1, "Create Reference Node", 0},
    {2, 1, 1, 1, "Force Triangulation", 0},
    {3, 1, 1, 1, "Evaluate Link/Shape deformations", 0},
    {4, 1, 0, 1, "Weld Vertices", 0},
    {5, 0, 0, 0, "Object Derivation", 0},
    {6, 0, 0, 2, "Layer~Block~Entity", 0},
};
Row const kObjRows[] = {
    {1, 1, 0, 1, "Create Reference Node", 0},
    {2, 0, 1, 1, "Force Triangulation", 0},
    {3, 1, 1, 1, "Evaluate Link/Shape deformations", 0},
};
// Index 2 is absent although the DXF and OBJ tables list it, so a 3DS Reset leaves that slot
// alone. "Texture Mapping" is the one row with a nonzero group: 7, the index of "Materials".
Row const k3dsRows[] = {
    {1, 0, 2, 1, "Create Reference Node", 0}, {7, 1, 2, 1, "Materials", 0},
    {8, 1, 2, 1, "Texture Mapping", 7},       {9, 1, 2, 1, "Anim", 0},
    {10, 1, 2, 1, "Geometries", 0},           {11, 1, 2, 1, "Lights", 0},
    {12, 1, 2, 1, "Camera", 0},               {13, 1, 2, 1, "Ambient Light", 0},
    {14, 1, 2, 1, "Rescale", 0},              {15, 0, 0, 1, "Reduce Keys", 0},
    {16, 1, 2, 1, "Smooth Group", 0},         {17, 1, 1, 1, "UV per polygon", 0},
};

struct ClassCase {
    char const* mLabel;
    // The wrappers below exist for this type: a pointer to a function returning a derived pointer,
    // such as KStreamOptionsObjCreate, does not convert to it, though the pointer such a function
    // returns does.
    B* (*mCreate)();
    Row const* mRows;
    int mRowCount;
};

B* CreateBase() { return new KStreamOptionsBase; }
B* CreateDxf() { return KStreamOptionsDxfCreate(); }
B* CreateObj() { return KStreamOptionsObjCreate(); }
B* Create3ds() { return KStreamOptions3dsCreate(); }

// ClassIdentity uses the same i for this table and for its id and name arrays, so the order base,
// dxf, obj, 3ds must match there. The row counts are typed by hand: one too small turns the last
// row into an unlisted index, one too large reads past the table.
ClassCase const kClasses[] = {
    {"base", CreateBase, nullptr, 0},
    {"dxf", CreateDxf, kDxfRows, 6},
    {"obj", CreateObj, kObjRows, 3},
    {"3ds", Create3ds, k3dsRows, 12},
};

// Objects are given back through Destroy(0) instead of delete, and the unique_ptr does so even
// when an ASSERT leaves the test early.
struct Destroyer {
    void operator()(B* pOptions) const { pOptions->Destroy(0); }
};
typedef std::unique_ptr<B, Destroyer> Options;

// The state one index should show on a fresh object of a class.
Row Expected(ClassCase const& pClass, int pIndex) {
    for (int i = 0; i < pClass.mRowCount; ++i)
        if (pClass.mRows[i].mIndex == pIndex) return pClass.mRows[i];
    // Unlisted indexes 1 to 17 are real slots with type 1; outside that range the expected type is
    // 0. Base index 5 thus gives {5, 0, 2, 1, "", 0} and index 18 gives {18, 0, 2, 0, "", 0}.
    bool lAddressable = pIndex >= 1 && pIndex <= 17;
    return Row{pIndex, 0, 2, lAddressable ? 1 : 0, "", 0};
}

// Doubles as the expected IsValid answer: DXF index 5 has value 0 and type 0 but still counts as
// valid, because its row is listed.
bool Listed(ClassCase const& pClass, int pIndex) {
    for (int i = 0; i < pClass.mRowCount; ++i)
        if (pClass.mRows[i].mIndex == pIndex) return true;
    return false;
}

std::string Describe(B const& pOptions, int pIndex) {
    // The cast lets plain integers through, including 0, 18 and -1, which the bounds tests need.
    // DXF index 4 reads: 1 valid m0 t1 "Weld Vertices" g0.
    B::EOption lOption = (B::EOption)pIndex;
    return std::to_string(pOptions.GetOption(lOption)) + " " + (pOptions.IsValid(lOption) ? "valid" : "-") + " m" +
           std::to_string(pOptions.GetMode(lOption)) + " t" + std::to_string(pOptions.GetType(lOption)) + " \"" +
           std::string(pOptions.GetName(lOption)) + "\" g" + std::to_string(pOptions.GetGroupId(lOption));
}

// Builds the expected side in the same layout as the overload above; the two must change together,
// or every comparison fails on format alone.
std::string Describe(Row const& pRow, bool pValid) {
    return std::to_string(pRow.mValue) + " " + (pValid ? "valid" : "-") + " m" + std::to_string(pRow.mMode) + " t" +
           std::to_string(pRow.mType) + " \"" + pRow.mName + "\" g" + std::to_string(pRow.mGroup);
}

TEST(KStreamOptionsBase, DefaultsOverClassAndIndex) {
    for (ClassCase const& lClass : kClasses) {
        Options lOptions(lClass.mCreate());
        // 0 and 18 lie one step outside the addressable range 1 to 17, so the loop covers both
        // edges as well as the slots.
        for (int i = 0; i <= 18; ++i)
            EXPECT_EQ(Describe(*lOptions, i), Describe(Expected(lClass, i), Listed(lClass, i)))
                << lClass.mLabel << " index " << i;
        // These four settings live outside the slots and start the same in each of the four
        // classes.
        EXPECT_EQ(lOptions->GetExportContentType(), 4);
        EXPECT_FALSE(lOptions->GetOverwriteExistingFiles());
        EXPECT_FALSE(lOptions->GetAddPrefix());
        EXPECT_EQ(lOptions->GetTakeStartEnd(), 1);
    }
}

TEST(KStreamOptionsBase, OutOfRangeIndexesAreIgnored) {
    for (ClassCase const& lClass : kClasses) {
        Options lOptions(lClass.mCreate());
        // 0 and 18 touch the ends of the range, where an off-by-one bound would show; -1 and 1000
        // are further out.
        int const kOutside[] = {0, 18, -1, 1000};
        for (int lIndex : kOutside) {
            B::EOption lOption = (B::EOption)lIndex;
            lOptions->SetOption(lOption, 7);
            lOptions->SetValid(lOption, true);
            lOptions->SetMode(lOption, B::kModeImport);
            lOptions->SetType(lOption, B::kTypeList);
            lOptions->SetName(lOption, "stray");
            lOptions->SetGroupId(lOption, B::kOptionMaterials);
            // Six setters ran on this index, yet the getters still give what Expected builds for
            // an index outside 1 to 17.
            EXPECT_EQ(Describe(*lOptions, lIndex), "0 - m2 t0 \"\" g0") << lClass.mLabel << " " << lIndex;
        }
        // Neither the edge slots nor their neighbours moved.
        for (int i = 0; i <= 18; ++i)
            EXPECT_EQ(Describe(*lOptions, i), Describe(Expected(lClass, i), Listed(lClass, i)))
                << lClass.mLabel << " index " << i;
    }
}

TEST(KStreamOptionsBase, ResetTouchesOnlyItsOwnSlots) {
    KStreamOptionsDxf lDxf;
    // Materials has no DXF row, so Reset must leave this value; Weld Vertices has one, so its
    // value and name below must be restored.
    lDxf.SetOption(B::kOptionMaterials, 1);
    lDxf.SetOption(B::kOptionWeldVertices, 0);
    lDxf.SetName(B::kOptionWeldVertices, "renamed");
    lDxf.SetExportContentType(B::kExportContentGeometry);
    lDxf.SetAddPrefix(true);
    lDxf.Reset();
    EXPECT_EQ(lDxf.GetOption(B::kOptionMaterials), 1);
    // SetOption stored the value 1 but did not mark the slot valid or name it, and Reset did not
    // either.
    EXPECT_FALSE(lDxf.IsValid(B::kOptionMaterials));
    EXPECT_EQ(std::string(lDxf.GetName(B::kOptionMaterials)), "");
    EXPECT_EQ(Describe(lDxf, 4), "1 valid m0 t1 \"Weld Vertices\" g0");
    // Reset restores slots only; the content type and prefix flag set above survive it.
    EXPECT_EQ(lDxf.GetExportContentType(), B::kExportContentGeometry);
    EXPECT_TRUE(lDxf.GetAddPrefix());

    KStreamOptions3ds l3ds;
    // The 3DS table lists Reduce Keys with value 0 but has no Force Triangulation row, so after
    // Reset the first is 0 again and the second keeps its 1.
    l3ds.SetOption(B::kOptionForceTriangulation, 1);
    l3ds.SetOption(B::kOptionReduceKeys, 1);
    l3ds.Reset();
    EXPECT_EQ(l3ds.GetOption(B::kOptionForceTriangulation), 1);
    EXPECT_EQ(l3ds.GetOption(B::kOptionReduceKeys), 0);
}

TEST(KStreamOptionsBase, TakeNameOnlyWhereTakesAreHandled) {
    for (ClassCase const& lClass : kClasses) {
        Options lOptions(lClass.mCreate());
        bool lHandles = lOptions->Is(KStreamOptions3ds::ClassId);
        EXPECT_EQ(lOptions->HandleTakes(), lHandles) << lClass.mLabel;
        // Null means the class has no take name at all; a 3DS object gives a non-null name even
        // before one is set.
        EXPECT_EQ(lOptions->GetTakeName() != nullptr, lHandles) << lClass.mLabel;
        // Called on each class on purpose: where takes are not handled the call must be harmless
        // and the name must stay null.
        lOptions->SetTakeName("Take 001");
        if (lHandles) {
            EXPECT_STREQ(lOptions->GetTakeName(), "Take 001");
            lOptions->SetTakeName("Walk");
            EXPECT_STREQ(lOptions->GetTakeName(), "Walk");
            // Setting null clears the name to an empty string, so the getter stays non-null for a
            // class that handles takes.
            lOptions->SetTakeName(nullptr);
            EXPECT_STREQ(lOptions->GetTakeName(), "");
        } else {
            EXPECT_EQ(lOptions->GetTakeName(), nullptr) << lClass.mLabel;
        }
    }
}

// Never called here; its address alone shows whether the callback was copied.
void Tick(char const*, char const*, float) {}

TEST(KStreamOptionsBase, AssignmentCopiesSlotsButNotExportSettingsOrTakeName) {
    KStreamOptions3ds lSource;
    lSource.SetOption(B::kOptionAnim, 0);
    lSource.SetName(B::kOptionAnim, "Animation");
    lSource.SetMode(B::kOptionUVPerPolygon, B::kModeImport);
    lSource.SetValid(B::kOptionRescale, false);
    lSource.SetGroupId(B::kOptionLights, B::kOptionGeometries);
    lSource.SetOption(B::kOptionForceTriangulation, 1);  // a slot Reset never fills
    lSource.SetProgressCallback(Tick);
    lSource.SetContentCount(KStreamOptions3ds::kContentCount2, 9);
    lSource.SetTakeName("Source take");
    lSource.SetExportContentType(B::kExportContentNone);
    lSource.SetOverwriteExistingFiles(true);
    lSource.SetAddPrefix(true);
    lSource.SetTakeStartEnd(B::kTakeStartEndFromTimeline);

    KStreamOptions3ds lTarget;
    // A name of its own lets the target show that assignment neither copied nor cleared it.
    lTarget.SetTakeName("Target take");
    lTarget = lSource;
    for (int i = 0; i <= 18; ++i) EXPECT_EQ(Describe(lTarget, i), Describe(lSource, i)) << "index " << i;
    EXPECT_EQ(lTarget.GetProgressCallback(), &Tick);
    EXPECT_EQ(lTarget.GetContentCount(KStreamOptions3ds::kContentCount2), 9);
    EXPECT_STREQ(lTarget.GetTakeName(), "Target take");
    // The source set each of these four to something else, so the target's defaults here show that
    // they were not copied.
    EXPECT_EQ(lTarget.GetExportContentType(), B::kExportContentAll);
    EXPECT_FALSE(lTarget.GetOverwriteExistingFiles());
    EXPECT_FALSE(lTarget.GetAddPrefix());
    EXPECT_EQ(lTarget.GetTakeStartEnd(), B::kTakeStartEndFromTake);

    KStreamOptionsObj lObjSource;
    // The OBJ default for this option is 0, so reading 1 from the target proves the copy; the
    // prefix flag again stays behind.
    lObjSource.SetOption(B::kOptionForceTriangulation, 1);
    lObjSource.SetAddPrefix(true);
    KStreamOptionsObj lObjTarget;
    lObjTarget = lObjSource;
    EXPECT_EQ(lObjTarget.GetOption(B::kOptionForceTriangulation), 1);
    EXPECT_FALSE(lObjTarget.GetAddPrefix());
}

TEST(KStreamOptionsBase, ClassIdentity) {
    int const lIds[] = {KStreamOptionsBase::StaticClassId(), KStreamOptionsDxf::StaticClassId(),
                        KStreamOptionsObj::StaticClassId(), KStreamOptions3ds::StaticClassId()};
    char const* const kNames[] = {"KStreamOptionsBase", "KStreamOptionsDxf", "KStreamOptionsObj",
                                  "KStreamOptions3ds"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(lIds[i], 0);
        // With j below i each pair is compared once, six pairs for four classes.
        for (int j = 0; j < i; ++j) EXPECT_NE(lIds[i], lIds[j]);
        EXPECT_EQ(KPlug_GetClassId(kNames[i]), lIds[i]) << kNames[i];
    }
    for (int i = 0; i < 4; ++i) {
        Options lOptions(kClasses[i].mCreate());
        EXPECT_EQ(lOptions->GetClassId(), lIds[i]);
        EXPECT_STREQ(lOptions->GetClassIdName(), kNames[i]);
        KClassDefinition const* lDefinition = lOptions->GetClassDefinition();
        ASSERT_NE(lDefinition, nullptr);
        // The definition holds a pointer to where the id is stored, so it is followed before
        // comparing.
        EXPECT_EQ(*lDefinition->mClassIdLocation, lIds[i]);
        // Index 0 is the base, whose parent is KStreamOptions; the other three derive directly
        // from the base.
        EXPECT_EQ(lDefinition->mParent,
                  i == 0 ? &KStreamOptions::ClassDefinition : &KStreamOptionsBase::ClassDefinition);
        // The base is every class's ancestor; each subclass is only itself.
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(lOptions->Is(lIds[j]), i == j || j == 0) << kNames[i] << " Is " << kNames[j];
        EXPECT_TRUE(lOptions->Is(KStreamOptions::StaticClassId()));
        EXPECT_TRUE(lOptions->Is(KObject::StaticClassId()));
        EXPECT_TRUE(lOptions->Is(KPlug::StaticClassId()));
        EXPECT_FALSE(lOptions->Is(-1));
        // A plain KObject supplies the reference, so the test pins that the group is inherited
        // unchanged without spelling out its value.
        KObject lPlain;
        EXPECT_EQ(lOptions->GetClassGroupId(), lPlain.GetClassGroupId());
        EXPECT_STREQ(lOptions->GetClassGroupName(), lPlain.GetClassGroupName());
    }
}

}  // namespace
