// ASF skeleton files: the sections and their warnings and errors, the
// refusals that keep the six DOF slots and the tree sound, and the printed
// layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/motion/asf/kvynasfnode.h"
#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/asf/kvynfileacclaimasf.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// What the file's message callbacks were given.
std::vector<std::string>& MessagesFileacclaimasf() {
    // The list is built on the first call and outlives each test, so messages from an earlier test
    // stay in it until something clears it.
    static std::vector<std::string> sMessages;
    return sMessages;
}
// The callback gets the text and no user pointer, so a plain function has to store it somewhere
// shared. Pushing it into a std::string copies it, so the caller's buffer need not outlive the
// call.
void RecordFileacclaimasf(char const* pText) { MessagesFileacclaimasf().push_back(pText); }

// A part matches anywhere inside a message, so a case can name a fragment and leave out line ends
// or added context. With no messages recorded the answer is false.
bool AnyMessage(char const* pPart) {
    for (std::string const& lText : MessagesFileacclaimasf())
        if (lText.find(pPart) != std::string::npos) return true;
    return false;
}

// The six order entries fill the six DOF slots exactly, which is why one more entry in a case
// below is refused. Bone data is refused before a root, so this text stands in front of the bone
// sections.
std::string const kRoot = ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n";

// The end keyword is put straight after pLines, so the last line passed in must finish with a
// newline or the two would run together.
std::string Bone(std::string const& pLines) { return "  begin\n" + pLines + "  end\n"; }

class AsfFile : public ::testing::Test {
protected:
    void SetUp() override { MessagesFileacclaimasf().clear(); }
    // WrittenLayout never calls Read, so mScene can still be null here.
    void TearDown() override {
        if (mScene) mScene->Destroy(0);
    }
    // Reads the text with messages on; the model stays in mScene.
    bool Read(std::string const& pText, bool pRemoveDummies = true) {
        std::string const lPath = mDir.File("file.asf");
        EXPECT_TRUE(vyntest::WriteText(lPath, pText));
        // Each read replaces the model. Bone pointers fetched before a second Read are dead after
        // it and must be looked up again.
        if (mScene) mScene->Destroy(0);
        mScene = new KVynAsfScene;
        KVynFileAcclaimAsf lFile(true);
        lFile.SetWarningCallback(RecordFileacclaimasf);
        lFile.SetErrorCallback(RecordFileacclaimasf);
        EXPECT_EQ(0, lFile.Open(lPath.c_str(), "r"));
        bool const lRead = lFile.Read(mScene, pRemoveDummies);
        // The notes are copied out while lFile is alive, because it is a local that ends with this
        // function. They are copied for failed reads too.
        mNotes = lFile.GetNotes().ToChars();
        return lRead;
    }
    // Null means either that the model has no root or that no bone bears the name. A test that
    // needs to tell the two apart has to look at GetRoot itself.
    KVynAsfNode* BoneNamed(char const* pName) { return mScene->GetRoot() ? mScene->GetRoot()->Find(pName) : nullptr; }

    vyntest::TempDir mDir;
    KVynAsfScene* mScene = nullptr;
    std::string mNotes;
};

// The Parts' cases, each read on its own with its message.
TEST_F(AsfFile, SectionCases) {
    // Together mRead and mMessage tell a warning from an error: true with a message means the
    // reader complained and went on, false with one means it complained and gave up.
    struct Case {
        char const* mLabel;
        std::string mText;
        bool mRead;
        char const* mMessage;  // a message part, or null for none at all
    };
    // This bone is complete: it has a name, a direction, a length and DOFs. Cases that use it
    // therefore fail or warn for the reason in their label and not for a missing line. Its name A
    // is what the hierarchy cases refer to.
    std::string const lBone = Bone("    name A\n    direction 0 2 0\n    length 4.5\n    dof rx ry\n");
    // The faulty bones are cut down to what their case needs. The one named root has no length or
    // direction, yet the message expected is the one about its name. The one with seven DOFs lists
    // six different ones and then rx again, so it is the count that is refused.
    Case const lCases[] = {
        {"version 1.2", ":version 1.2\n" + kRoot + ":bonedata\n" + lBone + ":hierarchy\n", true,
         "Bad File format version (1.200000), trying 1.10"},
        {"version 1.10", ":version 1.10\n" + kRoot + ":hierarchy\n", true, nullptr},
        {"version word", ":version one\n" + kRoot + ":hierarchy\n", true,
         "Can't read file format version (one), trying version 1.10"},
        {"no name word", ":name\n" + kRoot + ":hierarchy\n", true, "Can't read skeleton name, using \"Untitled\""},
        {"angle word", ":units\n  angle grad\n" + kRoot + ":hierarchy\n", true, "Unknown angle unit, using default"},
        {"unit word", ":units\n  volume 3\n" + kRoot + ":hierarchy\n", true, "Unknown unit token"},
        {"unknown keyword", ":colour red\n  blue\n" + kRoot + ":hierarchy\n", true, "Ignoring unknown keyword (:colour red)"},
        {"no root", ":version 1.10\n:hierarchy\n", false, nullptr},
        {"root axis", ":root\n  axis XZZ\n:hierarchy\n", false, "Unknown rotation order"},
        {"root token", ":root\n  colour 3\n:hierarchy\n", true, "Unknown :root token (colour 3)"},
        {"root position", ":root\n  position 1 2\n:hierarchy\n", true, "Can't read position, using 0.0 0.0 0.0"},
        {"no length", kRoot + ":bonedata\n" + Bone("    name A\n    direction 0 1 0\n") + ":hierarchy\n", false,
         "Bone has no length"},
        {"no name", kRoot + ":bonedata\n" + Bone("    direction 0 1 0\n    length 1\n") + ":hierarchy\n", false,
         "Bone has no name"},
        {"no direction", kRoot + ":bonedata\n" + Bone("    name A\n    length 1\n") + ":hierarchy\n", false,
         "Bone has no direction"},
        {"bone named root", kRoot + ":bonedata\n" + Bone("    name root\n") + ":hierarchy\n", false,
         "Forbidden bone name"},
        {"length dof", kRoot + ":bonedata\n" + Bone("    name A\n    direction 0 1 0\n    length 1\n    dof rx l\n") +
                           ":hierarchy\n",
         true, "Unknown degree of freedom"},
        {"seven dofs", kRoot + ":bonedata\n" + Bone("    name A\n    dof tx ty tz rx ry rz rx\n") + ":hierarchy\n",
         false, "Too many degrees of freedom"},
        {"seven order entries", ":root\n  order TX TY TZ RX RY RZ TX\n:hierarchy\n", false,
         "Too many degrees of freedom"},
        {"bone before root", ":bonedata\n" + lBone + kRoot + ":hierarchy\n", false, "Bone data before :root section"},
        {"second root", kRoot + kRoot + ":hierarchy\n", false, "Second :root section"},
        {"end of file in a bone", kRoot + ":bonedata\n  begin\n    name A\n", false, nullptr},
        {"end of file in bone data", kRoot + ":bonedata\n" + lBone, false, nullptr},
        {"limits short", kRoot + ":bonedata\n" + Bone("    name A\n    dof rx ry\n    limits (0 1)\n    length 1\n") +
                             ":hierarchy\n",
         false, "Can't read dof limits"},
        {"unknown parent", kRoot + ":bonedata\n" + lBone + ":hierarchy\n  begin\n    B A\n  end\n", false,
         "Unknown parent bone name (B)"},
        {"unknown child", kRoot + ":bonedata\n" + lBone + ":hierarchy\n  begin\n    A B\n  end\n", false,
         "Unknown child bone name (B)"},
        {"hierarchy outside a block", kRoot + ":bonedata\n" + lBone + ":hierarchy\n  A\n", true,
         "Begin/End keyword expected"},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mLabel);
        // SetUp runs once for the whole table, so without this a message from an earlier case
        // could satisfy AnyMessage or spoil the check for silence.
        MessagesFileacclaimasf().clear();
        EXPECT_EQ(lCase.mRead, Read(lCase.mText));
        if (lCase.mMessage) {
            EXPECT_TRUE(AnyMessage(lCase.mMessage)) << ::testing::PrintToString(MessagesFileacclaimasf());
        } else if (lCase.mRead) {
            // Silence is demanded of successful reads alone. A failing case with a null message,
            // such as the file that ends inside a bone, asserts the result and leaves the messages
            // unchecked.
            EXPECT_TRUE(MessagesFileacclaimasf().empty()) << ::testing::PrintToString(MessagesFileacclaimasf());
        }
    }
}

// A bone read whole: units, axis words of any case, limits over two lines
// with infinite words, a long name cut at 50 characters alike everywhere.
TEST_F(AsfFile, ABoneReadWhole) {
    // Sixty characters are ten over the limit. The name stands both in the bone block and in the
    // hierarchy line, so a cut made in just one of them would leave the child unknown and fail the
    // read.
    std::string const lLong(60, 'n');
    std::string const lText = ":name walker\n:units\n  mass 2\n  length 0.5\n  angle rad\n" + kRoot +
                              ":bonedata\n" +
                              Bone("    id 7\n    name A\n    direction 0 2 0\n    length 4.5\n"
                                   "    axis 10 20 30 yzx\n    dof rx RY\n"
                                   "    limits (-inf 20.0)\n           (-70.0 inf)\n    bodymass 3\n") +
                              Bone("    name " + lLong + "\n    direction 1 0 0\n    length 1\n") +
                              ":hierarchy\n  begin\n    A " + lLong + "\n  end\n";
    // Passing false keeps bones without DOFs in the tree. The long-named bone has no dof line and
    // is looked up below.
    ASSERT_TRUE(Read(lText, false)) << ::testing::PrintToString(MessagesFileacclaimasf());
    EXPECT_TRUE(MessagesFileacclaimasf().empty()) << ::testing::PrintToString(MessagesFileacclaimasf());
    EXPECT_STREQ("walker", mScene->GetName());
    EXPECT_EQ(2.0, mScene->mMassUnit);
    EXPECT_EQ(0.5, mScene->mLengthUnit);
    // This is 180 divided by pi, the degrees in one radian, since the units section says rad.
    EXPECT_DOUBLE_EQ(57.29577951308232, mScene->mAngleFactor);
    KVynAsfNode* lA = BoneNamed("A");
    ASSERT_NE(nullptr, lA);
    EXPECT_EQ(8, lA->mAxisOrder);
    EXPECT_EQ((std::vector<int>{KVynAsfNode::eRx, KVynAsfNode::eRy}),
              std::vector<int>(lA->mDofCodes, lA->mDofCodes + lA->mDofCount));
    // The file's length is in inches of the length unit: 4.5 * 2.54 / 0.5 = 22.86.
    EXPECT_DOUBLE_EQ(4.5 * 2.54 / 0.5, lA->mLength);
    EXPECT_DOUBLE_EQ(1.0, lA->mDirection[1]);
    // The direction 0 2 0 is brought to unit length before it is multiplied by the bone's length,
    // so the vector's y is 22.86 and not twice that.
    EXPECT_DOUBLE_EQ(4.5 * 2.54 / 0.5, lA->mBoneVector[1]);
    // The axis angles go to the order's code in the order they stand.
    KgeRMatrix lExpected;
    KmIJKtoR(lExpected, 10, 20, 30, 8);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(lExpected[r][c], lA->mAxisMatrix[r][c]);
    std::string const lCut(50, 'n');
    KVynAsfNode* lLongBone = BoneNamed(lCut.c_str());
    ASSERT_NE(nullptr, lLongBone);
    // The parent link shows that the hierarchy line found the bone under its shortened name.
    EXPECT_EQ(lA, lLongBone->mParent);
    // Upper-case axis words read too.
    ASSERT_TRUE(Read(kRoot + ":bonedata\n" + Bone("    name B\n    direction 0 1 0\n    length 1\n    axis 0 0 0 XYZ\n") +
                     ":hierarchy\n",
                     false));
    // The second Read destroyed the first model, so B is looked up afresh and lA must not be used
    // from here on.
    ASSERT_NE(nullptr, BoneNamed("B"));
    EXPECT_EQ(0, BoneNamed("B")->mAxisOrder);
}

// The axis words map to the fixed order codes.
TEST_F(AsfFile, AxisWordsMapToOrderCodes) {
    std::pair<char const*, int> const lWords[] = {{"zyx", 10}, {"xzy", 6}, {"yxz", 2},
                                                  {"yzx", 8},  {"zxy", 4}, {"xyz", 0}};
    for (auto const& lWord : lWords) {
        SCOPED_TRACE(lWord.first);
        // A root section with nothing but an axis line is enough for a successful read; neither an
        // order line nor bones are needed.
        ASSERT_TRUE(Read(std::string(":root\n  axis ") + lWord.first + "\n:hierarchy\n"));
        EXPECT_EQ(lWord.second, mScene->GetRoot()->mAxisOrder);
    }
}

// Hierarchy lines: "root" first changes nothing, a child still under the
// root moves, one placed already stays; a move that would make a bone its
// own ancestor is refused with a note; bones whose DOFs are none dissolve.
TEST_F(AsfFile, HierarchyMovesAndRefusals) {
    std::string lBones;
    // Each bone gets a DOF, because this test reads with dummy removal on and bones without DOFs
    // would dissolve.
    for (char const* lName : {"A", "B", "C", "D"})
        lBones += Bone(std::string("    name ") + lName + "\n    direction 0 1 0\n    length 1\n    dof rx\n");
    // All four start under the root. The line for A moves B and C to it; C then stays there when D
    // asks for it, and D goes under B. When D and then C ask for A, A still hangs under the root
    // and could move, but it is already an ancestor of both, so each request is refused. What
    // remains is A with B and C, and D under B.
    ASSERT_TRUE(Read(kRoot + ":bonedata\n" + lBones +
                     ":hierarchy\n  begin\n    root A B\n    A B C\n    D C\n    B D\n    D A\n    C A\n  end\n"));
    KVynAsfNode* lRoot = mScene->GetRoot();
    std::vector<std::string> lTop;
    for (KVynAsfNode* lChild : lRoot->mChildren) lTop.push_back(lChild->mName.ToChars());
    EXPECT_EQ(std::vector<std::string>{"A"}, lTop);
    EXPECT_EQ(BoneNamed("A"), BoneNamed("B")->mParent);
    EXPECT_EQ(BoneNamed("A"), BoneNamed("C")->mParent);
    EXPECT_EQ(BoneNamed("B"), BoneNamed("D")->mParent);
    // The notes are compared whole, so the request of D for C, which is passed over because C is
    // already placed, must leave no note.
    EXPECT_EQ("Bone A not moved under D: it would be its own ancestor\n"
              "Bone A not moved under C: it would be its own ancestor\n",
              mNotes);
}

TEST_F(AsfFile, WrittenLayout) {
    KVynAsfScene lScene;
    lScene.SetName("ASF");
    KVynAsfNode* lRoot = new KVynAsfNode;
    lRoot->mName = "root";
    // The printed order below shows what the codes mean: 0, 1, 2 come out as tx ty tz and 5, 4, 3
    // as rx ry rz. The rotation codes thus run backwards, and AddDof(5) on A gives its rx line.
    for (int lCode : {0, 1, 2, 5, 4, 3}) lRoot->AddDof(lCode);
    lScene.SetRoot(lRoot);
    KVynAsfNode* lA = new KVynAsfNode;
    lA->mName = "A";
    lA->mDirection = KVynVector4(0, 1, 0, 1);
    lA->mLength = 2.5;
    // A negative zero must print as a plain 0; a bare number format would give -0 in the axis
    // line.
    lA->mAxisAngles[2] = -0.0;
    lA->AddDof(5);
    lRoot->AddChild(lA);
    KVynAsfNode* lB = new KVynAsfNode;
    // B keeps its defaults, which shows what is printed for an unset bone: zero direction and
    // length, and no dof line at all.
    lB->mName = "B";
    lA->AddChild(lB);
    std::string const lPath = mDir.File("out.asf");
    {
        // The inner block ends the writer's life before ReadText opens the path, as nothing here
        // closes the file explicitly.
        KVynFileAcclaimAsf lFile;
        ASSERT_EQ(0, lFile.Create(lPath.c_str()));
        EXPECT_GT(lFile.Write(&lScene), 0);
    }
    // Ids count the bones from 1 and leave the root out. The hierarchy gives one line to each
    // parent that has children, so B, a leaf, begins none.
    EXPECT_EQ(":version 1.10\n:name ASF\n:units\n  mass 1\n  length 1\n  angle deg\n:documentation\n"
              "  ASF file generated by Tolvane\n:root\n  axis xyz\n  order  tx ty tz rx ry rz\n"
              "  position 0 0 0\n  orientation 0 0 0\n:bonedata\n"
              "  begin\n    id 1\n    name A\n    direction 0 1 0\n    length 2.5\n    axis 0 0 0 xyz\n    dof rx\n  end\n"
              "  begin\n    id 2\n    name B\n    direction 0 0 0\n    length 0\n    axis 0 0 0 xyz\n  end\n"
              ":hierarchy\n  begin\n    root A\n    A B\n  end\n",
              vyntest::ReadText(lPath));
}

}  // namespace
