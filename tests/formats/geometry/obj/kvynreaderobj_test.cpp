// The OBJ reader's frame, statements, libraries, groups and the hostile
// inputs of tests/data/obj.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "formats/geometry/obj/kobjmateriallibrary.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "tests/formats/geometry/obj/kvynreaderobjtest.h"

using namespace vynsdk_400;
using objtest::ObjRead;
using objtest::Polygon;

namespace {

char const kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// Every polygon of a mesh as "a b c|d e f".
// Colours are kept in single precision.
void ExpectColor(double pRed, double pGreen, double pBlue, KVynColor const& pColor) {
    // The values come back through single precision, where 0.1 is stored as about 0.1000000015, so
    // an exact comparison with the double would fail. The tolerance covers that rounding and
    // nothing coarser.
    EXPECT_NEAR(pRed, pColor.mRed, 1e-6);
    EXPECT_NEAR(pGreen, pColor.mGreen, 1e-6);
    EXPECT_NEAR(pBlue, pColor.mBlue, 1e-6);
    // 1.0 is exact in single precision and needs no tolerance. The alpha stays 1 even for a
    // translucent material: opacity is a value of its own, checked through GetOpacity.
    EXPECT_EQ(1.0, pColor.mAlpha);
}

// Joins the polygons in mesh order, the numbers being control point indices and not the vertex
// numbers of the file. A null mesh gives "no mesh" and a mesh without polygons gives "", so the
// tables can tell the two apart and can pass the result of a failed lookup straight in.
std::string Polygons(KVynMesh const* pMesh) {
    if (!pMesh) return "no mesh";
    std::string lText;
    for (int p = 0; p < pMesh->GetPolygonCount(); ++p) {
        if (p) lText += "|";
        lText += Polygon(*pMesh, p);
    }
    return lText;
}

TEST(ObjReaderFrame, OpensRegularFilesOnlyAndChecksItsOptions) {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    {
        KVynReaderObj lReader(lManager);
        EXPECT_FALSE(lReader.FileOpen(lDir.File("missing.obj").c_str()));
        EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
        EXPECT_STREQ("File not opened", lReader.GetLastErrorString());
        EXPECT_FALSE(lReader.IsFileOpen());
        // A directory and a FIFO are refused at once; the FIFO would block.
        EXPECT_FALSE(lReader.FileOpen(lDir.Path().c_str()));
        ASSERT_EQ(0, mkfifo(lDir.File("pipe.obj").c_str(), 0600));
        // SIGALRM ends the process by default, so an open that blocks on the FIFO fails the run
        // after 20 seconds instead of hanging it. The alarm must be cancelled right after the
        // call, or it would go off in a later test.
        alarm(20);
        EXPECT_FALSE(lReader.FileOpen(lDir.File("pipe.obj").c_str()));
        alarm(0);
        // Closing succeeds although none of the opens above did, so a caller may close without
        // first asking IsFileOpen.
        EXPECT_TRUE(lReader.FileClose());
    }
    std::string const lPath = lDir.File("t.obj");
    ASSERT_TRUE(vyntest::WriteText(lPath, std::string(kTriangle) + "f 1 2 3\n"));
    KVynReaderObj lReader(lManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    EXPECT_TRUE(lReader.IsFileOpen());
    // The options belong to this test from here on: they are handed to Read below and released
    // with Destroy once the last read that uses them is done.
    KStreamOptions* lOptions = lReader.GetReadOptions(true);
    ASSERT_NE(nullptr, lOptions);
    EXPECT_TRUE(lOptions->Is(KStreamOptionsObj::StaticClassId()));
    // Options of another format, or none, read nothing.
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(lReader.Read(*lScene, &lNative));
    EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
    EXPECT_STREQ("Stream options not set", lReader.GetLastErrorString());
    EXPECT_FALSE(lReader.Read(*lScene, nullptr));
    // Neither refused read may leave a node behind. The next read goes through the same reader
    // without another FileOpen, so a refusal must also leave the file open and readable from its
    // start.
    EXPECT_EQ(0, lScene->GetRootNode()->GetChildCount());
    // Option 1 on: the meshes hang under "<file>_root".
    EXPECT_TRUE(lReader.Read(*lScene, lOptions));
    ASSERT_EQ(1, lScene->GetRootNode()->GetChildCount());
    KVynNode* lReference = lScene->GetRootNode()->GetChild(0);
    EXPECT_STREQ("Model::t_root", lReference->GetName());
    ASSERT_EQ(1, lReference->GetChildCount());
    EXPECT_STREQ("Model::default", lReference->GetChild(0)->GetName());
    lOptions->Destroy(0);
    EXPECT_TRUE(lReader.FileClose());
    EXPECT_FALSE(lReader.IsFileOpen());
    // Reading must leave the file on disk byte for byte as it was written.
    EXPECT_EQ(std::string(kTriangle) + "f 1 2 3\n", vyntest::ReadText(lPath));
}

// File indexes count from 1, or back from the end when negative, and the result counts from 0,
// with -1 for anything unusable. With 3 elements, 3 gives 2, -1 gives 2 and -3 gives 0, while 0, 4
// and -4 give -1.
TEST(ObjReaderFrame, ConvertIndexCountsBackWithoutOverflow) {
    struct Case {
        int64_t mIndex;
        int64_t mCount;
        int32_t mExpected;
    };
    // The extreme rows guard the arithmetic. 4611686018427387904 is 2 to the power 62, whose low
    // 32 bits are all zero, so narrowing to 32 bits before the range check would lose its size.
    // The last row has the largest count, where -1 must still give INT32_MAX - 1.
    Case const kCases[] = {
        {1, 3, 0},   {3, 3, 2},   {4, 3, -1},  {0, 3, -1},         {-1, 3, 2},
        {-3, 3, 0},  {-4, 3, -1}, {1, 0, -1},  {INT_MIN, 3, -1},   {INT64_C(-4611686018427387904), 3, -1},
        {INT64_C(4611686018427387904), INT32_MAX, -1}, {-1, INT32_MAX, INT32_MAX - 1},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mIndex);
        EXPECT_EQ(c.mExpected, KVynReaderObj::ConvertIndex(c.mIndex, c.mCount));
    }
}

TEST(ObjReaderFrame, VertexGroupsSplitAtSlashes) {
    struct Case {
        char const* mWord;
        bool mResult;
        int64_t mVertex, mTexture, mNormal;
    };
    // A part that is missing comes back as 0, which ConvertIndex later turns into -1. The result
    // is false when the vertex is 0 or not a number, yet the other parts are still filled in, as
    // "0/1/2" shows. A number too long for 64 bits stops at 2 to the power 62, which leaves
    // ConvertIndex room to add a count without overflow.
    Case const kCases[] = {
        {"7", true, 7, 0, 0},           {"7/8", true, 7, 8, 0},      {"7/8/9", true, 7, 8, 9},
        {"7//9", true, 7, 0, 9},        {"-1/-2/-3", true, -1, -2, -3}, {"0/1/2", false, 0, 1, 2},
        {"x/1", false, 0, 1, 0},        {"/5/6", true, 5, 6, 0},     {"7//", true, 7, 0, 0},
        {"99999999999999999999999", true, INT64_C(4611686018427387904), 0, 0},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mWord);
        // No case expects -5, so an output that the parser leaves unwritten shows up as a failure
        // instead of passing as a 0.
        int64_t lVertex = -5, lTexture = -5, lNormal = -5;
        // The parser takes a begin and an end pointer and not a terminated string. The named copy
        // keeps both pointers valid for the length of the call.
        std::string const lWord(c.mWord);
        EXPECT_EQ(c.mResult, KVynReaderObj::ParseVertexGroup(lWord.data(), lWord.data() + lWord.size(), lVertex,
                                                             lTexture, lNormal));
        EXPECT_EQ(c.mVertex, lVertex);
        EXPECT_EQ(c.mTexture, lTexture);
        EXPECT_EQ(c.mNormal, lNormal);
    }
}

// Statements and their edge cases: what the read gives back, the nodes
// under the root, the polygons of one mesh and the message.
TEST(ObjReaderStatements, Table) {
    struct Case {
        char const* mName;
        // A std::string, because some cases hold NUL bytes that would cut a plain literal short.
        // The UTF-16 case passes its length of 10 bytes for that reason, and splits its literal so
        // that a "\0" followed by the digit 0 is not read as one octal escape.
        std::string mText;
        bool mResult;
        // The names of the root's children, joined by blanks. A blank can also be part of a name:
        // "g a b c" gives the single node "a_b c", since the first blank alone becomes an
        // underscore.
        char const* mNodes;
        // The mesh whose polygons are compared. Cases that leave no mesh still name "default"
        // here, so that the lookup finds nothing and Polygons answers "no mesh".
        char const* mMesh;
        // Points are numbered by first use within the mesh. With normals given, equal corners
        // share a point: after "f 3//1 1//1 2//1" the face "f 2//1 3//1 1//1" reads "2 0 1".
        // Without normals, the faces "f 1 2 3" and "f 3 2 1" of one group get points of their own,
        // hence "0 1 2|3 4 5".
        char const* mPolygons;
        // The whole message, so "" also states that nothing was warned about. A successful read
        // can carry one: skipped faces, dropped corners and unread statements are counted and
        // reported without failing it.
        char const* mMessage;
    };
    // Indexes are checked against what has been read so far. That is why "f 1 2 3" placed before
    // this text loses all three corners, and why a normal named one line before its "vn" is
    // ignored.
    std::string const t = kTriangle;
    // In "smoothing reorders" the faces come out by ascending smoothing group, in file order
    // within each. "s off", "s 0" and the number too large to hold put three faces in group 0,
    // then comes the face of "s 1", then the two of "s 2", because the unreadable "s x" leaves
    // group 2 in force. Group names sort without regard to case, so "b", "C", "a" come out as "a b
    // C", where a byte order would put "C" first.
    Case const kCases[] = {
        {"triangle", t + "f 1 2 3\n", true, "default", "default", "0 1 2", ""},
        {"negative indexes", t + "f -3 -2 -1\n", true, "default", "default", "0 1 2", ""},
        {"insertion order", t + "vn 0 0 1\nf 3//1 1//1 2//1\nf 2//1 3//1 1//1\n", true, "default", "default",
         "0 1 2|2 0 1", ""},
        {"group blank", t + "g left arm\nf 1 2 3\n", true, "left_arm", "left_arm", "0 1 2", ""},
        {"first blank only", t + "g a b c\nf 1 2 3\n", true, "a_b c", "a_b c", "0 1 2", ""},
        {"empty group", t + "g x\ng\nf 1 2 3\n", true, "default", "default", "0 1 2", ""},
        {"capitals", t + "G x\nV 1 2 3\nf 1 2 3\n", true, "default", "default", "0 1 2",
         "Statements of kinds not read were skipped: 2 (1 G, 1 V)\n"},
        {"long keyword", t + "abcdefghijklmnopqrstuvwxyz 1\nf 1 2 3\n", true, "default", "default", "0 1 2",
         "Statements of kinds not read were skipped: 1 (1 abcdefghijklmnopqrst)\n"},
        {"one group any case", t + "g Arm\nf 1 2 3\ng arm\nf 3 2 1\n", true, "Arm", "Arm", "0 1 2|3 4 5", ""},
        {"groups sorted", t + "g b\nf 1 2 3\ng C\nf 1 2 3\ng a\nf 1 2 3\n", true, "a b C", "b", "0 1 2", ""},
        {"smoothing reorders",
         t + "vn 0 0 1\ns 2\nf 1//1 2//1 3//1\ns x\nf 2//1 3//1 1//1\ns off\nf 3//1 1//1 2//1\ns 1\n"
             "f 1//1 3//1 2//1\ns 0\nf 3//1 2//1 1//1\ns 99999999999\nf 1//1 2//1 3//1\n",
         true, "default", "default", "0 1 2|0 2 1|1 2 0|1 0 2|1 2 0|2 0 1", ""},
        {"comments and ignored", "# head\n#x y\nmg 1\nbmat u 1\n" + t + "f 1 2 3\n", true, "default", "default",
         "0 1 2", ""},
        // Objects named only by "o" are meshes of their own, in file order;
        // a "g" inside an object names its faces as a group does.
        {"objects only", t + "o Cube.001\nf 1 2 3\no Cube.002\nf 3 2 1\n", true, "Cube.001 Cube.002", "Cube.002",
         "0 1 2", ""},
        {"object names whole", t + "o Left Arm  \nf 1 2 3\n", true, "Left Arm", "Left Arm", "0 1 2", ""},
        {"same object name twice", t + "o part\nf 1 2 3\no part\nf 3 2 1\n", true, "part part1", "part1", "0 1 2",
         ""},
        {"objects apart from a group of their name", t + "g Cube\nf 1 2 3\no Cube\nf 3 2 1\n", true, "Cube Cube1",
         "Cube1", "0 1 2", ""},
        {"g before the faces names them", t + "o thing\ng arm\nf 1 2 3\n", true, "arm", "arm", "0 1 2", ""},
        {"g inside an object", t + "o thing\nf 1 2 3\ng arm\nf 3 2 1\n", true, "arm thing", "arm", "0 1 2", ""},
        {"empty object name", t + "o\nf 1 2 3\n", true, "default", "default", "0 1 2", ""},
        {"object without faces", t + "f 1 2 3\no empty\n", true, "default", "default", "0 1 2", ""},
        // A NUL byte: not text (UTF-16, or a binary file named .obj).
        {"NUL byte", t + "f 1 2 3\ng a" + std::string(1, '\0') + "b\nf 1 2 3\n", false, "", "default", "no mesh",
         "Not a text file, NUL byte at line 5\n"},
        {"UTF-16", std::string("\xFF\xFEv\0 \0""0\0\n\0", 10), false, "", "default", "no mesh",
         "Not a text file, NUL byte at line 1\n"},
        {"NUL in a continued line", t + "f 1 2 \\\n3" + std::string(1, '\0') + "\n", false, "", "default", "no mesh",
         "Not a text file, NUL byte at line 5\n"},
        {"continued face", t + "f 1 2 \\\n  3\n", true, "default", "default", "0 1 2", ""},
        {"backslash at the end", t + "f 1 2 3 \\", true, "default", "default", "0 1 2", ""},
        {"blank line ends a continuation", t + "f 1 2 \\\n\nf 1 2 3\n", true, "default", "default", "0 1 2",
         "Faces with fewer than 3 usable vertices skipped: 1\n"},
        {"no last line end", t + "f 1 2 3", true, "default", "default", "0 1 2", ""},
        {"crlf and lone cr", "v 0 0 0\r\nv 1 0 0\rv 0 1 0\r\nf 1 2 3\r", true, "default", "default", "0 1 2", ""},
        {"blank lines and tabs", "\n\n\tv 0 0 0\n  v\t1 0 0\n\nv 0 1 0  \n\t f\t1 2 3\n", true, "default",
         "default", "0 1 2", ""},
        {"vertex 0 drops the face", t + "f 1 0 2\nf 1 2 3\n", true, "default", "default", "0 1 2",
         "Faces with fewer than 3 usable vertices skipped: 1\n"},
        {"two words", t + "f 1 2\nf 1 2 3\n", true, "default", "default", "0 1 2",
         "Faces with fewer than 3 usable vertices skipped: 1\n"},
        {"out of range corner", t + "v 1 1 0\nf 1 9 2 4\n", true, "default", "default", "0 1 2",
         "Face vertices out of range dropped: 1\n"},
        {"face before its vertices", "f 1 2 3\n" + t, true, "", "default", "no mesh",
         "Faces with fewer than 3 usable vertices skipped: 1\nFace vertices out of range dropped: 3\n"},
        {"bad normal index", t + "f 1//9 2//1 3//1\nvn 0 0 1\nf 1//1 2//1 3//1\n", true, "default", "default",
         "0 1 2|3 4 5", "Texture vertex or normal indexes out of range ignored: 3\n"},
        {"v with two numbers", "v 1 2\n", false, "", "default", "no mesh",
         "Unable to read \"v\" statement at line 1\n"},
        {"vn with two numbers", t + "f 1 2 3\nvn 0 1\n", false, "", "default", "no mesh",
         "Unable to read \"vn\" statement at line 5\n"},
        {"vt without number", "vt x\n", false, "", "default", "no mesh", "Unable to read \"vt\" statement at line 1\n"},
        {"vp without number", "vp\n", false, "", "default", "no mesh", "Unable to read \"vp\" statement at line 1\n"},
        {"nan", "v nan 0 0\n", false, "", "default", "no mesh", "Unable to read \"v\" statement at line 1\n"},
        {"infinity", "v 0 0 inf\n", false, "", "default", "no mesh", "Unable to read \"v\" statement at line 1\n"},
        {"overflow", "v 0 1e999 0\n", false, "", "default", "no mesh", "Unable to read \"v\" statement at line 1\n"},
        {"surf before cstype", t + "surf 0 1 0 1 1 2 3\nend\n", false, "", "default", "no mesh",
         "Unable to read \"surf\" statement at line 4\n"},
        {"underflow reads", "v 1e-400 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true, "default", "default", "0 1 2", ""},
        {"plus signs", "v +1 0 0\nv 0 +1 0\nv 0 0 1\nf +1 +2 +3\n", true, "default", "default", "0 1 2", ""},
    };
    // Each case reads into a folder and a scene of its own, so names made unique by a number, such
    // as "part1", cannot depend on the cases before it.
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        ObjRead lRead;
        objtest::ReadText(lRead, lDir, c.mText);
        EXPECT_EQ(c.mResult, lRead.mResult);
        // Warnings leave the result true, so the error code matters for failed reads alone. Each
        // failure in the table is a fault in the text itself, hence the one code for all.
        if (!c.mResult) {
            EXPECT_EQ(KVynReader::eFileCorrupted, lRead.mError);
        }
        // For a failed read this is "", even where good faces stood before the bad line: a read
        // that fails part way must not leave half a model under the root.
        EXPECT_EQ(c.mNodes, lRead.ChildNames());
        EXPECT_EQ(c.mPolygons, Polygons(lRead.Mesh(c.mMesh)));
        EXPECT_EQ(c.mMessage, lRead.mMessage);
        EXPECT_EQ("", lRead.Check());
    }
}

// Texts that must read into the same scene, compared through the scene dump.
TEST(ObjReaderStatements, EquivalentTextsGiveTheSameScene) {
    struct Case {
        char const* mName;
        std::string mA;
        std::string mB;
    };
    // The normal and the texture vertex are read but no face names them. A text that lost or
    // misread one of its lines would still have to give the same faces to pass.
    std::string const t = std::string(kTriangle) + "vn 0 0 1\nvt 0.5 0.5\n";
    std::string const lLibrary = "mtllib m.mtl\n";
    // Each pair isolates one rule. In "a group inside an object" the bare "g" takes the faces back
    // to the default group, so the object name leaves no trace. In "group case" the second "g arm"
    // continues "Arm", exactly as if it had not been written.
    Case const kCases[] = {
        {"negative indexes", t + "f 1 2 3\n", t + "f -3 -2 -1\n"},
        {"byte order mark", t + "f 1 2 3\n", "\xEF\xBB\xBF" + t + "f 1 2 3\n"},
        {"line ends", t + "f 1 2 3\n", "v 0 0 0\r\nv 1 0 0\rv 0 1 0\r\nvn 0 0 1\r\nvt 0.5 0.5\r\nf 1 2 3"},
        {"continuation", t + "f 1 2 3\n", t + "f 1 \\\n2 \\\n   3\n"},
        {"s off and s 0", t + "s 1\nf 1 2 3\ns off\nf 3 2 1\n", t + "s 1\nf 1 2 3\ns 0\nf 3 2 1\n"},
        {"group case", t + "g Arm\nf 1 2 3\ng arm\nf 1 3 2\n", t + "g Arm\nf 1 2 3\nf 1 3 2\n"},
        {"library twice", lLibrary + t + "usemtl m\nf 1 2 3\n", "mtllib m.mtl m.mtl\n" + t + "usemtl m\nf 1 2 3\n"},
        {"ignored statements", t + "f 1 2 3\n", "# c\nmg 1 2\nbmat u 1 2\n" + t + "vp 0.5\nf 1 2 3\n"},
        {"a group inside an object", t + "f 1 2 3\n", "o obj\ng\n" + t + "f 1 2 3\n"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        std::string lDumps[2];
        // Both texts are read from folders of their own, so the dumps can differ in the folder
        // part of a texture path even when the scenes are equal. That part is cut out before the
        // comparison.
        for (int i = 0; i < 2; ++i) {
            vyntest::TempDir lDir;
            ObjRead lRead;
            objtest::ReadText(lRead, lDir, i == 0 ? c.mA : c.mB,
                              {{"m.mtl", "newmtl m\nKd 0.5 0.25 1\nmap_Kd m.png\n"}});
            ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
            lDumps[i] = vyntest::DumpScene(*lRead.mScene);
            // Texture files are named through their library's folder.
            std::string const lFolder = lDir.Path() + "/";
            // The search starts again from the front after each cut. It ends because the folder
            // text is never empty, its closing slash being part of it, so each round shortens the
            // dump.
            for (size_t lAt; (lAt = lDumps[i].find(lFolder)) != std::string::npos;) lDumps[i].erase(lAt, lFolder.size());
        }
        EXPECT_EQ(lDumps[0], lDumps[1]);
    }
}

TEST(ObjReaderStatements, PositionsNormalsAndTextureVertices) {
    vyntest::TempDir lDir;
    ObjRead lRead;
    objtest::ReadText(lRead, lDir,
                      "v 1 2 3\nv 4 5 6 7\nv -1 -2 -3\nvn 0 0 2\nvn 1 0 0\nvt 0.5 0.25 9\nvt 0.75\n"
                      "g uv\nf 1/1/1 2/2/2 3/1/1\ng normals\nf 1//2 2//1 3//2\n");
    ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
    KVynMesh* lMesh = lRead.Mesh("normals");
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(3, lMesh->GetControlPointsCount());
    // The point comes from "v 4 5 6 7": the fourth number is accepted but not kept, and the fourth
    // component is 0.
    EXPECT_EQ(KVynVector4(4, 5, 6, 0), lMesh->GetControlPoints()[1]);
    // Normals as read, not made unit.
    EXPECT_EQ(KVynVector4(1, 0, 0, 0), lMesh->GetNormals()[0]);
    // Control point 1 is the corner "2//1", which names the first normal, while the corner "1//2"
    // before it names the second. The normals therefore follow the corners and not the order of
    // the "vn" lines.
    EXPECT_EQ(KVynVector4(0, 0, 2, 0), lMesh->GetNormals()[1]);
    // The file has texture vertices, but no corner of this group names one, so the mesh gets no UV
    // array at all.
    EXPECT_EQ(nullptr, lMesh->GetTextureUV());
    // Texture vertices are read without any material: one UV per control
    // point, as the corners name them.
    lMesh = lRead.Mesh("uv");
    ASSERT_NE(nullptr, lMesh);
    ASSERT_NE(nullptr, lMesh->GetTextureUV());
    ASSERT_EQ(3, lMesh->GetControlPointsCount());
    EXPECT_EQ(KVynVector2(0.5, 0.25), lMesh->GetTextureUV()[0]);
    // From "vt 0.75": a missing second number reads as 0. The third number of "vt 0.5 0.25 9" is
    // dropped in the same quiet way.
    EXPECT_EQ(KVynVector2(0.75, 0), lMesh->GetTextureUV()[1]);
    EXPECT_EQ(KVynVector2(0.5, 0.25), lMesh->GetTextureUV()[2]);
    EXPECT_EQ("0 1 2", Polygon(*lMesh, 0));
    EXPECT_EQ(KVynVector4(0, 0, 2, 0), lMesh->GetNormals()[0]);
    EXPECT_EQ(KVynVector4(1, 0, 0, 0), lMesh->GetNormals()[1]);
}

TEST(ObjReaderStatements, LinesOfAnyLength) {
    vyntest::TempDir lDir;
    ObjRead lRead;
    // Ten megabytes in one comment and in the blanks of one face.
    std::string const lPad(10u << 20, ' ');
    // The padding stands between the first and second corner, so a line cut at some fixed length
    // would leave a face with one corner. That would be skipped with a message, and both the
    // polygons and the empty message below would fail.
    objtest::ReadText(lRead, lDir, "#" + std::string(10u << 20, 'c') + "\n" + kTriangle + "f 1" + lPad + "2 3\n");
    ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
    EXPECT_EQ("0 1 2", Polygons(lRead.Mesh("default")));
    EXPECT_EQ("", lRead.mMessage);
}

// The small hostile files of tests/data/obj.
TEST(ObjReaderBadInput, Fixtures) {
    struct Case {
        char const* mFile;
        bool mResult;
        char const* mPolygons;
        char const* mMessage;
    };
    // Bad indexes do not fail a read: the corners are dropped and counted, and a face left with
    // fewer than three is skipped. The lines of the message keep a fixed order, skipped faces
    // first, then dropped vertices, then ignored texture vertices and normals.
    Case const kCases[] = {
        {"face_out_of_range.obj", true, "0 1 2",
         "Faces with fewer than 3 usable vertices skipped: 1\nFace vertices out of range dropped: 2\n"},
        {"int_min.obj", true, "0 1 2|3 4 5",
         "Faces with fewer than 3 usable vertices skipped: 1\nFace vertices out of range dropped: 3\n"
         "Texture vertex or normal indexes out of range ignored: 3\n"},
        {"bom.obj", true, "0 1 2", ""},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mFile);
        ObjRead lRead;
        lRead.ReadFile(vyntest::DataPath(std::string("obj/") + c.mFile));
        EXPECT_EQ(c.mResult, lRead.mResult);
        EXPECT_EQ(c.mPolygons, Polygons(lRead.Mesh("default")));
        EXPECT_EQ(c.mMessage, lRead.mMessage);
        EXPECT_EQ("", lRead.Check());
    }
}

TEST(ObjReaderBadInput, LibraryNamingAFifoIsNotOpened) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("mtllib_fifo.obj");
    // The text is copied out of the data folder because a library is looked for beside the OBJ
    // file, and the FIFO has to be created there at run time.
    ASSERT_TRUE(vyntest::WriteText(lPath, vyntest::ReadText(vyntest::DataPath("obj/mtllib_fifo.obj"))));
    ASSERT_EQ(0, mkfifo(lDir.File("fifo.mtl").c_str(), 0600));
    ObjRead lRead;
    // A reader that opened the FIFO would wait here for a writer.
    alarm(20);
    lRead.ReadFile(lPath);
    alarm(0);
    EXPECT_TRUE(lRead.mResult);
    // Two lines, in the order the trouble is met: the library is refused when "mtllib" is read,
    // and the material is then missed when it is looked up. Neither fails the read.
    EXPECT_EQ("Unable to load material library " + lDir.File("fifo.mtl") +
                  "\nUnable to read material \"red\" in .mtl file\n",
              lRead.mMessage);
    KVynMesh* lMesh = lRead.Mesh("default");
    ASSERT_NE(nullptr, lMesh);
    // The empty material of that name is still the polygon's.
    ASSERT_EQ(1, lMesh->GetMaterialCount(0));
    EXPECT_STREQ("Material::red", lMesh->GetMaterial(0, 0)->GetName());
}

// ---- Libraries

TEST(ObjReaderLibraries, MaterialsTexturesAndWarnings) {
    // Unlike the table below, this case reads a fixture whose library and texture sit beside it,
    // so the paths expected here are built from the data folder.
    ObjRead lRead;
    lRead.ReadFile(vyntest::DataPath("obj/textured.obj"));
    ASSERT_TRUE(lRead.mResult);
    EXPECT_EQ("Statements of kinds not read were skipped: 1 (1 l)\n", lRead.mMessage);
    // "plate" comes before "Post" because the order ignores case; by bytes the capital would come
    // first.
    EXPECT_EQ("plate Post", lRead.ChildNames());
    EXPECT_EQ("", lRead.Check());

    KVynMesh* lPlate = lRead.Mesh("plate");
    ASSERT_NE(nullptr, lPlate);
    EXPECT_EQ(KVynNode::eFullShading, lRead.Node("plate")->GetShadingMode());
    EXPECT_EQ(KVynNode::eFullShading, lRead.Node("Post")->GetShadingMode());
    // The face before any "usemtl" gets the material "default".
    ASSERT_EQ(KVynMesh::kMeshByPolygon, lPlate->GetMaterialMappingType());
    // Materials are numbered in the order the faces first use them, which is why the three faces
    // below have the indexes 0, 1 and 2.
    ASSERT_EQ(3, lPlate->GetMaterialCount(0));
    EXPECT_STREQ("Material::default", lPlate->GetMaterial(0, 0)->GetName());
    EXPECT_STREQ("Material::brick", lPlate->GetMaterial(1, 0)->GetName());
    EXPECT_STREQ("Material::paint", lPlate->GetMaterial(2, 0)->GetName());
    int const* lMaterials = lPlate->GetMaterialIndices();
    ASSERT_NE(nullptr, lMaterials);
    EXPECT_EQ(0, lMaterials[0]);
    EXPECT_EQ(1, lMaterials[1]);
    EXPECT_EQ(2, lMaterials[2]);
    // Some faces without texture: "_empty_" (alpha 0) is texture 0.
    ASSERT_EQ(KVynMesh::kMeshByPolygon, lPlate->GetTextureMappingType());
    ASSERT_EQ(2, lPlate->GetTextureCount(0));
    KVynTexture* lEmpty = lPlate->GetTexture(0, 0);
    EXPECT_STREQ("Texture::_empty_", lEmpty->GetName());
    EXPECT_EQ(0.0, lEmpty->GetDefaultAlpha());
    KVynTexture* lBrickTexture = lPlate->GetTexture(1, 0);
    EXPECT_STREQ("Texture::brick", lBrickTexture->GetName());
    // Named through the library's folder; the name as written is kept too.
    EXPECT_EQ(vyntest::DataPath("obj/brick.png"), lBrickTexture->GetFileName());
    EXPECT_STREQ("brick.png", lBrickTexture->GetRelativeFileName());
    int const* lTextures = lPlate->GetTextureIndices();
    ASSERT_NE(nullptr, lTextures);
    // Faces 0 and 2 have no texture of their own and both point at the empty one; face 1 alone
    // points at the brick.
    EXPECT_EQ(0, lTextures[0]);
    EXPECT_EQ(1, lTextures[1]);
    EXPECT_EQ(0, lTextures[2]);

    // Library values: "d" and "Tr" both opacity, Ns / 100, illum 1 no shine.
    KVynMaterial* lBrick = lPlate->GetMaterial(1, 0);
    ExpectColor(0.1, 0.1, 0.1, lBrick->GetAmbient());
    ExpectColor(0.8, 0.4, 0.2, lBrick->GetDiffuse());
    ExpectColor(0.5, 0.5, 0.5, lBrick->GetSpecular());
    EXPECT_DOUBLE_EQ(0.5, lBrick->GetShininess());
    EXPECT_DOUBLE_EQ(0.75, lBrick->GetOpacity());
    KVynMaterial* lPaint = lPlate->GetMaterial(2, 0);
    ExpectColor(0, 0.5, 1, lPaint->GetDiffuse());
    // The shininess is 0 because of the illumination model, whatever exponent the library gives.
    // Brick keeps its scaled value.
    EXPECT_DOUBLE_EQ(0.0, lPaint->GetShininess());
    EXPECT_DOUBLE_EQ(0.5, lPaint->GetOpacity());

    // A mixed group: the first face has no texture vertices, its corners get
    // (0, 0), and the UVs run parallel to the control points.
    ASSERT_EQ(KVynMesh::kMeshByPolygonVertex, lPlate->GetTextureUVMappingType());
    ASSERT_EQ(lPlate->GetControlPointsCount(), lPlate->GetTextureUVCount());
    KVynVector2 const* lUVs = lPlate->GetTextureUV();
    for (int v = 0; v < 3; ++v) {
        int const lUV = lPlate->GetTextureUVIndex(0, v);
        // UV index and control point index must be the same number, since the two arrays run
        // parallel. Corners without a texture vertex need their (0, 0) entry for that reason:
        // leaving it out would shift the UVs of all later corners.
        EXPECT_EQ(lPlate->GetPolygonVertex(0, v), lUV);
        EXPECT_EQ(0.0, lUVs[lUV][0]);
        EXPECT_EQ(0.0, lUVs[lUV][1]);
    }
    // The third corner of the second face, which does name a texture vertex, shows that the
    // filled-in zeros before it have not displaced the real values.
    int const lCorner = lPlate->GetTextureUVIndex(1, 2);
    EXPECT_EQ(1.0, lUVs[lCorner][0]);
    EXPECT_EQ(1.0, lUVs[lCorner][1]);

    // The other group reuses the cached material and texture objects.
    KVynMesh* lPost = lRead.Mesh("Post");
    ASSERT_NE(nullptr, lPost);
    ASSERT_EQ(1, lPost->GetMaterialCount(0));
    // A comparison of pointers: both meshes must share the one material object, and equal copies
    // would fail.
    EXPECT_EQ(lBrick, lPost->GetMaterial(0, 0));
    ASSERT_EQ(1, lPost->GetTextureCount(0));
    EXPECT_EQ(lBrickTexture, lPost->GetTexture(0, 0));
}

TEST(ObjReaderLibraries, Table) {
    struct Case {
        char const* mName;
        std::string mText;
        char const* mMessage;
        // The diffuse red of the first face's material, and how many
        // materials the mesh has.
        double mRed;
        // 0 marks the case without "mtllib", where the loop checks the mapping and skips the
        // colour.
        int mMaterials;
    };
    std::string const t = std::string(kTriangle);
    // The material keeps its defaults: not checked.
    double const kDefaults = -2.0;
    // A name is remembered after its first lookup, found or not, so an unknown material is
    // reported once. The memory ignores case while the library does not: "RED" is missing from the
    // library and keeps its defaults, and the later "red" finds that remembered material instead
    // of the library's. In "both blocks apply" the two libraries each define "blue", and the red
    // of 0.25 shows that the later one sets the diffuse colour last.
    Case const kCases[] = {
        {"second of two present", "mtllib missing.mtl a.mtl\n" + t + "usemtl red\nf 1 2 3\n",
         "Unable to load material library <dir>/missing.mtl\n", 1.0, 1},
        {"named twice", "mtllib a.mtl a.mtl\nmtllib a.mtl\n" + t + "usemtl red\nf 1 2 3\n", "", 1.0, 1},
        {"empty mtllib", "mtllib\n" + t + "usemtl red\nf 1 2 3\n",
         "Unable to load material library\nUnable to read material \"red\" in .mtl file\n", kDefaults, 1},
        {"unknown material once", "mtllib a.mtl\n" + t + "usemtl nope\nf 1 2 3\nusemtl nope\nf 3 2 1\n",
         "Unable to read material \"nope\" in .mtl file\n", kDefaults, 1},
        {"cache ignores case, library does not", "mtllib a.mtl\n" + t + "usemtl RED\nf 1 2 3\nusemtl red\nf 3 2 1\n",
         "Unable to read material \"RED\" in .mtl file\n", kDefaults, 1},
        // Names are whole: blanks inside them count, trailing ones do not.
        {"usemtl without name", "mtllib a.mtl\n" + t + "usemtl blue\nusemtl\nf 1 2 3\n", "", 0.75, 1},
        {"empty name not in any library", "mtllib b.mtl\n" + t + "usemtl blue\nusemtl  \nf 1 2 3\n",
         "Unable to read material \"\" in .mtl file\n", kDefaults, 1},
        {"name with blanks", "mtllib a.mtl\n" + t + "usemtl Hard Shiny \t\nf 1 2 3\n", "", 0.5, 1},
        {"first word of a name with blanks", "mtllib a.mtl\n" + t + "usemtl Hard\nf 1 2 3\n", "", 0.125, 1},
        {"library not text", "mtllib bin.mtl a.mtl\n" + t + "usemtl blue\nf 1 2 3\n",
         "Unable to load material library <dir>/bin.mtl: not a text file, NUL byte at line 2\n", 0.0, 1},
        {"no mtllib", t + "usemtl red\nf 1 2 3\n", "Unable to read material \"red\" in .mtl file\n", kDefaults, 0},
        {"both blocks apply", "mtllib a.mtl b.mtl\n" + t + "usemtl blue\nf 1 2 3\n", "", 0.25, 1},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        ObjRead lRead;
        // The bare "newmtl" with 0.75 is a material whose name is empty, which "usemtl" without a
        // name finds. The binary library needs its length given to keep the bytes after the NUL;
        // it also defines "blue", with red 1, so the expected 0.0 proves that nothing of it is
        // used.
        objtest::ReadText(lRead, lDir, c.mText,
                          {{"a.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\nnewmtl Hard Shiny\nKd 0.5 0 0\n"
                                     "newmtl Hard\nKd 0.125 0 0\nnewmtl\nKd 0.75 0 0\n"},
                           {"b.mtl", "newmtl blue\nKa 0.25 0.25 0.25\nKd 0.25 0 1\n"},
                           {"bin.mtl", std::string("newmtl blue\nKd 1 1\0 1\n", 21)}});
        ASSERT_TRUE(lRead.mResult);
        // Libraries are named with the path tried.
        std::string lMessage = lRead.mMessage;
        // The temporary folder differs from run to run, so it is replaced before comparing. The
        // loop ends because the replacement does not contain the path.
        for (size_t lAt; (lAt = lMessage.find(lDir.Path())) != std::string::npos;)
            lMessage.replace(lAt, lDir.Path().size(), "<dir>");
        EXPECT_EQ(c.mMessage, lMessage);
        KVynMesh* lMesh = lRead.Mesh("default");
        ASSERT_NE(nullptr, lMesh);
        EXPECT_EQ(c.mMaterials, lMesh->GetMaterialCount(0));
        if (c.mMaterials == 0) {
            // Without "mtllib": one mapping for the whole mesh, and no index
            // that would name a material the mesh does not have.
            EXPECT_EQ(KVynMesh::kMeshAllSame, lMesh->GetMaterialMappingType());
            EXPECT_EQ(nullptr, lMesh->GetMaterialIndices());
            continue;
        }
        EXPECT_EQ(KVynMesh::kMeshByPolygon, lMesh->GetMaterialMappingType());
        int const* lIndexes = lMesh->GetMaterialIndices();
        ASSERT_NE(nullptr, lIndexes);
        // The first face decides which material is checked, by index and not by position, so the
        // check does not depend on how the mesh numbers its materials.
        KVynMaterial* lMaterial = lMesh->GetMaterial(lIndexes[0], 0);
        ASSERT_NE(nullptr, lMaterial);
        if (c.mRed != kDefaults) {
            EXPECT_NEAR(c.mRed, lMaterial->GetDiffuse().mRed, 1e-6);
        }
        // In each of these cases all faces end up with one material, also where "usemtl" is
        // repeated or differs in case.
        for (int p = 0; p < lMesh->GetPolygonCount(); ++p) EXPECT_EQ(lIndexes[0], lIndexes[p]);
    }
}

TEST(ObjReaderLibraries, TriedBesideTheObjFirst) {
    vyntest::TempDir lBeside;
    vyntest::TempDir lWorking;
    ASSERT_TRUE(vyntest::WriteText(lBeside.File("lib.mtl"), "newmtl m\nKd 1 0 0\n"));
    // The same library and material name with another colour, so the diffuse colour alone tells
    // which file was read: red for the one beside the OBJ file, green for the one in the working
    // folder.
    ASSERT_TRUE(vyntest::WriteText(lWorking.File("lib.mtl"), "newmtl m\nKd 0 1 0\n"));
    char lCurrent[4096];
    ASSERT_NE(nullptr, getcwd(lCurrent, sizeof(lCurrent)));
    ASSERT_EQ(0, chdir(lWorking.Path().c_str()));
    ObjRead lRead;
    objtest::ReadText(lRead, lBeside, std::string("mtllib lib.mtl\n") + kTriangle + "usemtl m\nf 1 2 3\n");
    // The working folder belongs to the whole process. It is put back before the assertions on the
    // mesh, because a failed ASSERT leaves the function and later tests would run in a folder that
    // is temporary.
    ASSERT_EQ(0, chdir(lCurrent));
    KVynMesh* lMesh = lRead.Mesh("default");
    ASSERT_NE(nullptr, lMesh);
    ExpectColor(1, 0, 0, lMesh->GetMaterial(0, 0)->GetDiffuse());
}

TEST(ObjReaderLibraries, OneFileIndexedOnce) {
    vyntest::TempDir lDir;
    // The byte order mark stands directly before the first "newmtl". If it were taken as part of
    // the keyword, "a" would not be found below; the CRLF ends would likewise stick to "b".
    ASSERT_TRUE(vyntest::WriteText(lDir.File("a.mtl"), "\xEF\xBB\xBFnewmtl a\nKd 1 0 0\n\nnewmtl b\r\nKd 0 1 0\r\n"));
    ASSERT_EQ(0, symlink(lDir.File("a.mtl").c_str(), lDir.File("link.mtl").c_str()));
    KObjMaterialLibrary lLibrary;
    EXPECT_TRUE(lLibrary.Add(lDir.File("a.mtl").c_str()));
    EXPECT_TRUE(lLibrary.Add(lDir.File("link.mtl").c_str()));
    EXPECT_TRUE(lLibrary.Add((lDir.Path() + "/./a.mtl").c_str()));
    // The plain path, the symbolic link and the path through "./" are one file, so it counts once.
    // Adding it again still returns true, since the library is available to the caller.
    EXPECT_EQ(1, lLibrary.GetLibraryCount());
    EXPECT_FALSE(lLibrary.Add(lDir.File("none.mtl").c_str()));
    EXPECT_FALSE(lLibrary.Add(lDir.Path().c_str()));
    EXPECT_TRUE(lLibrary.Holds("a"));
    EXPECT_TRUE(lLibrary.Holds("b"));
    // Names in a library are compared with their case. Ignoring case is a matter of the reader's
    // own memory of materials, not of this class.
    EXPECT_FALSE(lLibrary.Holds("A"));
}

// Recorded, not mended: "map_Kd" options stay part of the file name.
TEST(ObjReaderLibraries, TextureOptionsStayInTheFileName) {
    vyntest::TempDir lDir;
    ObjRead lRead;
    objtest::ReadText(lRead, lDir, std::string("mtllib a.mtl\n") + kTriangle + "usemtl m\nf 1 2 3\n",
                      {{"a.mtl", "newmtl m\nmap_Kd -s 2 2 1  my texture.png  \n"}});
    KVynMesh* lMesh = lRead.Mesh("default");
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(1, lMesh->GetTextureCount(0));
    // Everything after the keyword is the file name: the two blanks inside it stay, the two at the
    // end go, and the library's folder is put in front.
    EXPECT_EQ(lDir.File("-s 2 2 1  my texture.png"), lMesh->GetTexture(0, 0)->GetFileName());
    // Every face textured: no "_empty_".
    EXPECT_STREQ("Texture::m", lMesh->GetTexture(0, 0)->GetName());
}

TEST(ObjReaderScene, ReferenceNodeHoldsTheGroups) {
    vyntest::TempDir lDir;
    ObjRead lRead;
    // The last argument turns on the reference node, named after the file read, here "input". The
    // groups then hang one level lower, so the names are asked of that node and not of the root.
    objtest::ReadText(lRead, lDir, std::string(kTriangle) + "g box\nf 1 2 3\ng Box\nf 1 2 3\n", {}, true);
    ASSERT_TRUE(lRead.mResult);
    KVynNode* lReference = lRead.Node("input_root");
    ASSERT_NE(nullptr, lReference);
    // One group, whose first name holds.
    EXPECT_EQ("box", lRead.ChildNames(lReference));
    // "box" and "Box" are one group, so both faces land in the same mesh.
    EXPECT_EQ(2, lRead.Mesh("box")->GetPolygonCount());
}

}  // namespace
