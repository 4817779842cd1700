// OBJ files as other programs write them, texture vertices and vertex
// colours, names from a file resolved against its folder, and files of many
// small groups read at a cost in proportion to them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "tests/formats/geometry/obj/kvynreaderobjtest.h"

using namespace vynsdk_400;
using objtest::ObjRead;

namespace {

// The dump with a folder left out of the texture file names.
std::string DumpWithout(ObjRead& pRead, std::string const& pFolder) {
    std::string lDump = vyntest::DumpScene(*pRead.mScene);
    std::string const lPrefix = pFolder + "/";
    for (size_t lAt; (lAt = lDump.find(lPrefix)) != std::string::npos;) lDump.erase(lAt, lPrefix.size());
    return lDump;
}

std::string CrLf(std::string const& pText) {
    std::string lOut;
    for (char c : pText) {
        if (c == '\n') lOut += '\r';
        lOut += c;
    }
    return lOut;
}

// One textured square in the plainest form, and the forms other programs
// write it in: each must read into the same scene.
TEST(ObjReaderDialects, OtherProgramsFormsReadAlike) {
    std::string const kBody =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
        "usemtl skin\nf 1/1/1 2/2/1 3/3/1 4/4/1\n";
    std::string const kLibrary = "newmtl skin\nKd 0.5 0.25 1\nmap_Kd maps/skin.png\n";
    struct Case {
        char const* mName;
        std::string mObj;
        std::string mLibraryName;
        std::string mLibrary;
    };
    Case const kCases[] = {
        {"plain", "mtllib skin.mtl\ng square\n" + kBody, "skin.mtl", kLibrary},
        {"CRLF line ends", CrLf("mtllib skin.mtl\ng square\n" + kBody), "skin.mtl", CrLf(kLibrary)},
        {"mtllib after g", "g square\nmtllib skin.mtl\n" + kBody, "skin.mtl", kLibrary},
        {"./ paths", "mtllib ./skin.mtl\ng square\n" + kBody, "skin.mtl",
         "newmtl skin\nKd 0.5 0.25 1\nmap_Kd ./maps/skin.png\n"},
        {"library in a subfolder naming its map from there", "mtllib lib/skin.mtl\ng square\n" + kBody,
         "lib/skin.mtl", "newmtl skin\nKd 0.5 0.25 1\nmap_Kd ../maps/skin.png\n"},
        {"tabs, blank runs and comments", "# exported\nmtllib\tskin.mtl  \ng  square\n" + kBody, "skin.mtl",
         "# library\n\nnewmtl skin\n\tKd 0.5  0.25 1\n\tmap_Kd maps/skin.png\n"},
    };
    std::string lFirst;
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        ASSERT_EQ(0, mkdir(lDir.File("lib").c_str(), 0700));
        ObjRead lRead;
        objtest::ReadText(lRead, lDir, c.mObj, {{c.mLibraryName, c.mLibrary}});
        ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
        EXPECT_EQ("", lRead.mMessage);
        EXPECT_EQ("", lRead.Check());
        KVynMesh* lMesh = lRead.Mesh("square");
        ASSERT_NE(nullptr, lMesh);
        ASSERT_EQ(1, lMesh->GetTextureCount(0));
        // The map named through the library's folder, wherever that is.
        EXPECT_EQ(lDir.File("maps/skin.png"), lMesh->GetTexture(0, 0)->GetFileName());
        std::string lDump = DumpWithout(lRead, lDir.Path());
        // The name as written differs from form to form.
        size_t const lRelative = lDump.find("relative \"");
        ASSERT_NE(std::string::npos, lRelative);
        lDump.erase(lRelative, lDump.find('\n', lRelative) - lRelative);
        if (lFirst.empty()) lFirst = lDump;
        EXPECT_EQ(lFirst, lDump);
    }
}

// Texture vertices that faces use are read whether or not a material is in
// use, and vertex colours come as a colour element by control point.
TEST(ObjReaderDialects, TextureVerticesAndVertexColoursAreKept) {
    struct Case {
        char const* mName;
        std::string mText;
        bool mUVs;
        std::vector<KVynColor> mColors;  // by control point; none: no element
    };
    KVynColor const kWhite(1, 1, 1, 1);
    Case const kCases[] = {
        {"vt without any material", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n", true, {}},
        {"vt before a material without texture",
         "mtllib none.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n", true, {}},
        {"colours on every vertex", "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nf 1 2 3\n", false,
         {KVynColor(1, 0, 0, 1), KVynColor(0, 1, 0, 1), KVynColor(0, 0, 1, 1)}},
        {"colours after w, and vertices without one white",
         "v 0 0 0\nv 1 0 0 1 0.5 0.25 0.125\nv 0 1 0 0.75 0.5 0.25\nf 1 2 3\n", false,
         {kWhite, KVynColor(0.5, 0.25, 0.125, 1), KVynColor(0.75, 0.5, 0.25, 1)}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        ObjRead lRead;
        objtest::ReadText(lRead, lDir, c.mText);
        ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
        EXPECT_EQ("", lRead.Check());
        KVynMesh* lMesh = lRead.Mesh("default");
        ASSERT_NE(nullptr, lMesh);
        ASSERT_EQ(3, lMesh->GetControlPointsCount());
        if (c.mUVs) {
            ASSERT_NE(nullptr, lMesh->GetTextureUV());
            EXPECT_EQ(KVynVector2(1, 0), lMesh->GetTextureUV()[1]);
            EXPECT_EQ(KVynVector2(0, 1), lMesh->GetTextureUV()[2]);
        } else {
            EXPECT_EQ(nullptr, lMesh->GetTextureUV());
        }
        KVynLayerElementVertexColor* lColors = lMesh->GetLayer(0)->GetVertexColors();
        if (c.mColors.empty()) {
            EXPECT_EQ(nullptr, lColors);
            continue;
        }
        ASSERT_NE(nullptr, lColors);
        EXPECT_EQ(KVynLayerElement::kByVertice, lColors->mappingMode);
        ASSERT_EQ(3, lColors->directArray.GetCount());
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.mColors[static_cast<size_t>(i)] == lColors->directArray[i]) << i;
        // The positions are the first three numbers still.
        EXPECT_EQ(KVynVector4(1, 0, 0, 0), lMesh->GetControlPoints()[1]);
    }
}

// "mtllib" and "map_Kd" names are resolved against the OBJ's and the
// library's folder: a library that only the working directory holds is not
// read, one up the tree or named absolutely is, and a map named absolutely
// keeps its name.
TEST(ObjReaderDialects, NamesAreResolvedAgainstTheFilesFolder) {
    vyntest::TempDir lWorking;
    vyntest::TempDir lTree;
    ASSERT_EQ(0, mkdir(lTree.File("shared").c_str(), 0700));
    ASSERT_EQ(0, mkdir(lTree.File("model").c_str(), 0700));
    ASSERT_TRUE(vyntest::WriteText(lWorking.File("cwd.mtl"), "newmtl m\nKd 0 1 0\nmap_Kd cwd.png\n"));
    ASSERT_TRUE(vyntest::WriteText(lTree.File("shared/up.mtl"), "newmtl u\nKd 1 0 0\nmap_Kd wood.png\n"));
    ASSERT_TRUE(vyntest::WriteText(lTree.File("abs.mtl"), "newmtl a\nmap_Kd /textures/a.png\n"));
    std::string const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    std::string const lObj = "mtllib cwd.mtl\nmtllib ../shared/up.mtl\nmtllib " + lTree.File("abs.mtl") + "\n" +
                             kTriangle + "g cwd\nusemtl m\nf 1 2 3\ng up\nusemtl u\nf 1 2 3\ng abs\nusemtl a\nf 1 2 3\n";
    std::string const lPath = lTree.File("model/model.obj");
    ASSERT_TRUE(vyntest::WriteText(lPath, lObj));

    char lCurrent[4096];
    ASSERT_NE(nullptr, getcwd(lCurrent, sizeof(lCurrent)));
    ASSERT_EQ(0, chdir(lWorking.Path().c_str()));
    ObjRead lRead;
    lRead.ReadFile(lPath);
    ASSERT_EQ(0, chdir(lCurrent));
    ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
    // The library named with the path tried: beside the OBJ file.
    EXPECT_EQ("Unable to load material library " + lTree.File("model/cwd.mtl") +
                  "\nUnable to read material \"m\" in .mtl file\n",
              lRead.mMessage);

    KVynMesh* lCwd = lRead.Mesh("cwd");
    ASSERT_NE(nullptr, lCwd);
    EXPECT_EQ(0, lCwd->GetTextureCount(0));
    KVynMesh* lUp = lRead.Mesh("up");
    ASSERT_NE(nullptr, lUp);
    ASSERT_EQ(1, lUp->GetTextureCount(0));
    EXPECT_EQ(lTree.File("shared/wood.png"), lUp->GetTexture(0, 0)->GetFileName());
    KVynMesh* lAbs = lRead.Mesh("abs");
    ASSERT_NE(nullptr, lAbs);
    ASSERT_EQ(1, lAbs->GetTextureCount(0));
    EXPECT_STREQ("/textures/a.png", lAbs->GetTexture(0, 0)->GetFileName());
}

// Thousands of one-face groups, or one group of thousands of one-face
// smoothing groups: the records kept while the file is parsed stay within
// a small multiple of the file's size (they were 128 KB a group), and every
// group or face arrives.
TEST(ObjReaderDialects, ManySmallGroupsCostInProportion) {
    int const kGroups = 4000;
    struct Case {
        char const* mName;
        char const* mKeyword;
        int mMeshes;
    };
    Case const kCases[] = {{"groups", "g", kGroups}, {"smoothing groups", "s", 1}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        std::string lText = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
        for (int i = 1; i <= kGroups; ++i) lText += std::string(c.mKeyword) + " " + std::to_string(i) + "\nf 1 2 3\n";
        vyntest::TempDir lDir;
        std::string const lPath = lDir.File("many.obj");
        ASSERT_TRUE(vyntest::WriteText(lPath, lText));
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynReaderObj lReader(lManager);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        KStreamOptionsObj* lOptions = static_cast<KStreamOptionsObj*>(lReader.GetReadOptions(false));
        lOptions->SetOption(KStreamOptionsBase::kOptionCreateReferenceNode, 0);
        ASSERT_TRUE(lReader.Read(*lScene, lOptions));
        lOptions->Destroy(0);
        EXPECT_GT(lReader.GetGroupRecordBytes(), 0);
        EXPECT_LT(lReader.GetGroupRecordBytes(), 20 * static_cast<int64_t>(lText.size()));
        ASSERT_EQ(c.mMeshes, lScene->GetRootNode()->GetChildCount());
        int lPolygons = 0;
        for (int i = 0; i < c.mMeshes; ++i) lPolygons += lScene->GetRootNode()->GetChild(i)->GetMesh()->GetPolygonCount();
        EXPECT_EQ(kGroups, lPolygons);
    }
}

// A read that fails part way (a surface already made, then a vertex line
// it cannot read) says where and in which file, and leaves the scene as a
// failed import does: cleared.
TEST(ObjReaderDialects, FailedReadSaysWhyAndLeavesTheSceneCleared) {
    std::string const lText =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ncstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\n"
        "parm u 0 0 1 1\nparm v 0 0 1 1\nend\ng tri\nf 1 2 3\nv 1\n";
    vyntest::TempDir lDir;
    ObjRead lRead;
    objtest::ReadText(lRead, lDir, lText, {}, true);
    EXPECT_FALSE(lRead.mResult);
    EXPECT_EQ(KVynReader::eFileCorrupted, lRead.mError);
    EXPECT_EQ(0, lRead.Root()->GetChildCount());
    KVynReaderObj lReader(lRead.mManager);
    ASSERT_TRUE(lReader.FileOpen(lDir.File("input.obj").c_str()));
    KStreamOptions* lOptions = lReader.GetReadOptions(false);
    EXPECT_FALSE(lReader.Read(*lRead.mScene, lOptions));
    lOptions->Destroy(0);
    EXPECT_EQ("Unable to read \"v\" statement at line 13: " + lDir.File("input.obj"), lReader.GetLastErrorString());
    EXPECT_EQ(0, lRead.Root()->GetChildCount());
}

}  // namespace
