// Files from anywhere: bad chunk lengths, cut files, counts past their
// chunks, bad indexes and parents, deep nesting, mutated copies of a good
// file. Each gives a toolkit error or a clean drop; fetched records only
// hold indexes within their arrays. And the error flags across files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "tests/platform/ftk3ds/ftk3dstest.h"

namespace {

using ftk3dstest::Bytes;
using ftk3dstest::FetchAll;
using ftk3dstest::Load;
using ftk3dstest::LoadBytes;
using ftk3dstest::Save;

// A database with one of everything, written to pPath.
void WriteFixture(std::string const& pPath) {
    database3ds* db = nullptr;
    InitDatabase3ds(&db);
    CreateNewDatabase3ds(db, 1);
    mesh3ds* m = nullptr;
    InitMeshObj3ds(&m, 3, 1, 0xFFFF);
    strcpy(m->name, "Tri");
    m->vertexarray[1] = {1, 0, 0}, m->vertexarray[2] = {0, 1, 0};
    m->ntextverts = 3;
    m->facearray[0] = {0, 1, 2, 7};
    m->smootharray[0] = 1;
    m->nmats = 1;
    InitMeshObjField3ds(m, 0x0FFF);
    strcpy(m->matarray[0].name, "Mat");
    InitMatArrayIndex3ds(m, 0, 1);
    PutMesh3ds(db, m);
    RelMeshObj3ds(&m);
    material3ds* lMaterial = nullptr;
    InitMaterial3ds(&lMaterial);
    strcpy(lMaterial->name, "Mat");
    strcpy(lMaterial->texture.name, "a.png");
    PutMaterial3ds(db, lMaterial);
    ReleaseMaterial3ds(&lMaterial);
    light3ds* l = nullptr;
    InitSpotlight3ds(&l);
    strcpy(l->name, "Spot");
    PutSpotlight3ds(db, l);
    ReleaseLight3ds(&l);
    camera3ds* c = nullptr;
    InitCamera3ds(&c);
    strcpy(c->name, "Cam");
    PutCamera3ds(db, c);
    ReleaseCamera3ds(&c);
    kfmesh3ds* n = nullptr;
    InitObjectMotion3ds(&n, 2, 2, 1, 0, 0);
    strcpy(n->name, "Tri");
    n->pkeys[1].rflags = 31;
    n->pkeys[1].time = 5;
    PutObjectMotion3ds(db, n);
    ReleaseObjectMotion3ds(&n);
    kfcamera3ds* k = nullptr;
    InitCameraMotion3ds(&k, 1, 1, 1, 1);
    strcpy(k->name, "Cam");
    strcpy(k->parent, "Tri");
    PutCameraMotion3ds(db, k);
    ReleaseCameraMotion3ds(&k);
    ASSERT_TRUE(Save(db, pPath));
    ReleaseDatabase3ds(&db);
}

// The main chunk around an editor chunk holding pEditor's children.
std::vector<uint8_t> Editor(std::function<void(Bytes&)> pBody) {
    Bytes b;
    b.Begin(0x4D4D).Begin(0x3D3D);
    pBody(b);
    b.End().End();
    return b.Data();
}

std::vector<uint8_t> Keyframer(std::function<void(Bytes&)> pBody) {
    Bytes b;
    b.Begin(0x4D4D).Begin(0xB000);
    pBody(b);
    b.End().End();
    return b.Data();
}

void ObjectNode(Bytes& b, uint16_t pId, char const* pName, uint16_t pParent) {
    b.Begin(0xB002).Begin(0xB030).U16(pId).End();
    b.Begin(0xB010).Text(pName).U16(0).U16(0).U16(pParent).End().End();
}

TEST(Ftk3dsMalformed, BadChunksGiveAToolkitError) {
    vyntest::TempDir lDir;
    struct Row {
        char const* mName;
        std::vector<uint8_t> mBytes;
        ftkerror3ds mError;
    };
    std::vector<Row> const lRows = {
        {"empty file", {}, ErrNotA3dsFile3ds},
        {"not a main chunk", Bytes().Begin(0x1234).End().Data(), ErrNotA3dsFile3ds},
        {"length 0", Editor([](Bytes& b) { b.Begin(0x0100).EndAs(0); }), ErrCorrupt3ds},
        {"length 5", Editor([](Bytes& b) { b.Begin(0x0100).F32(1).EndAs(5); }), ErrCorrupt3ds},
        {"past the parent", Editor([](Bytes& b) { b.Begin(0x0100).F32(1).EndAs(1000); }), ErrCorrupt3ds},
        {"main past the file", Bytes().Begin(0x4D4D).U32(0).EndAs(100).Data(), ErrCorrupt3ds},
        {"points x 12 past the chunk",
         Editor([](Bytes& b) {
             b.Begin(0x4000).Text("M").Begin(0x4100).Begin(0x4110).U16(1000).F32(0).F32(0).F32(0).End().End().End();
         }),
         ErrCorrupt3ds},
        {"faces past the chunk",
         Editor([](Bytes& b) { b.Begin(0x4000).Text("M").Begin(0x4100).Begin(0x4120).U16(9).End().End().End(); }),
         ErrCorrupt3ds},
        {"track keys past the chunk",
         Keyframer([](Bytes& b) {
             b.Begin(0xB002).Begin(0xB020).U16(0).U32(0).U32(0).U32(0x7FFFFFFF).End().End();
         }),
         ErrCorrupt3ds},
        {"a name without terminator",
         Editor([](Bytes& b) { b.Begin(0x4000).U8('A').U8('B').End(); }), ErrCorrupt3ds},
    };
    for (Row const& r : lRows) {
        SCOPED_TRACE(r.mName);
        database3ds* db = LoadBytes(lDir, r.mBytes);
        EXPECT_FALSE(db);
        EXPECT_TRUE(ftkerr3ds);
        EXPECT_EQ(r.mError, GetFtkError3ds()) << GetFtkErrorText3ds();
        ReleaseDatabase3ds(&db);
    }
}

// What a file gets wrong inside a record is dropped, and the rest loads.
TEST(Ftk3dsMalformed, BadIndexesAndShortArraysAreDropped) {
    vyntest::TempDir lDir;
    std::vector<uint8_t> const lBytes = Editor([](Bytes& b) {
        b.Begin(0x4000).Text("M").Begin(0x4100);
        b.Begin(0x4110).U16(3);
        for (int i = 0; i < 9; ++i) b.F32(static_cast<float>(i));
        b.End();
        b.Begin(0x4140).U16(2).F32(0).F32(0).F32(1).F32(1).End();  // fewer UVs than vertices
        b.Begin(0x4120).U16(3);
        b.U16(0).U16(1).U16(2).U16(0);
        b.U16(0).U16(1).U16(3).U16(0);  // vertex 3 of 3
        b.U16(2).U16(1).U16(0).U16(0);
        b.Begin(0x4130).Text("G").U16(4).U16(2).U16(1).U16(0).U16(7).End();  // 1 dropped, 2 -> 1, 7 past
        b.Begin(0x4150).U32(1).U32(2).End();  // shorter than the faces
        b.End();
        b.End().End();
        b.Begin(0x4000).Text("Cam").Begin(0x4700);
        for (int i = 0; i < 7; ++i) b.F32(0);
        b.F32(-50).End().End();  // a lens of -50
    });
    database3ds* db = LoadBytes(lDir, lBytes);
    ASSERT_TRUE(db) << GetFtkErrorText3ds();
    mesh3ds* m = nullptr;
    GetMeshByIndex3ds(db, 0, &m);
    ASSERT_TRUE(m);
    EXPECT_EQ(3, m->nvertices);
    EXPECT_EQ(0, m->ntextverts);
    EXPECT_FALSE(m->textarray);
    ASSERT_EQ(2, m->nfaces);
    EXPECT_EQ(2, m->facearray[1].v1);
    EXPECT_FALSE(m->smootharray);
    ASSERT_EQ(1, m->nmats);
    ASSERT_EQ(2, m->matarray[0].nfaces);
    EXPECT_EQ(1, m->matarray[0].faceindex[0]);
    EXPECT_EQ(0, m->matarray[0].faceindex[1]);
    RelMeshObj3ds(&m);
    camera3ds* c = nullptr;
    GetCameraByIndex3ds(db, 0, &c);
    ASSERT_TRUE(c);
    EXPECT_EQ(45.0f, c->fov);
    ReleaseCamera3ds(&c);
    EXPECT_FALSE(ftkerr3ds);
    ReleaseDatabase3ds(&db);
}

// A parent id no node has, the node itself, or one closing a cycle: no parent.
TEST(Ftk3dsMalformed, BadParentsMeanNoParent) {
    vyntest::TempDir lDir;
    std::vector<uint8_t> const lBytes = Keyframer([](Bytes& b) {
        ObjectNode(b, 0, "Self", 0);
        ObjectNode(b, 1, "Far", 999);
        ObjectNode(b, 2, "A", 3);
        ObjectNode(b, 3, "B", 4);
        ObjectNode(b, 4, "C", 2);  // closes A -> B -> C -> A
        ObjectNode(b, 5, "D", 2);
    });
    database3ds* db = LoadBytes(lDir, lBytes);
    ASSERT_TRUE(db) << GetFtkErrorText3ds();
    ASSERT_EQ(6u, GetObjectNodeCount3ds(db));
    std::vector<std::string> lParents;
    for (ulong3ds i = 0; i < 6; ++i) {
        kfmesh3ds* n = nullptr;
        GetObjectMotionByIndex3ds(db, i, &n);
        ASSERT_TRUE(n);
        lParents.push_back(n->parent);
        ReleaseObjectMotion3ds(&n);
    }
    EXPECT_EQ("", lParents[0]);
    EXPECT_EQ("", lParents[1]);
    // The cycle is cut at one link: exactly one of A, B, C has no parent.
    int lRoots = 0;
    for (int i = 2; i <= 4; ++i) lRoots += lParents[static_cast<size_t>(i)].empty();
    EXPECT_EQ(1, lRoots);
    EXPECT_EQ("A", lParents[5]);
    ReleaseDatabase3ds(&db);
}

// 10k chunks nested in each other are skipped (unknown within the main
// chunk), and the same depth of editor chunks is refused: no recursion
// follows the file's depth.
TEST(Ftk3dsMalformed, DeepNesting) {
    vyntest::TempDir lDir;
    for (uint16_t lId : {uint16_t(0x4D4D), uint16_t(0x1234)}) {
        Bytes b;
        b.Begin(0x4D4D);
        for (int i = 0; i < 10000; ++i) b.Begin(lId);
        for (int i = 0; i < 10000; ++i) b.End();
        b.End();
        database3ds* db = LoadBytes(lDir, b.Data());
        ASSERT_TRUE(db) << GetFtkErrorText3ds();
        EXPECT_EQ(0u, FetchAll(db));
        ReleaseDatabase3ds(&db);
    }
    // Material maps in maps: the known chunks stop at their own depth.
    Bytes b;
    b.Begin(0x4D4D).Begin(0x3D3D).Begin(0xAFFF);
    for (int i = 0; i < 10000; ++i) b.Begin(0xA200);
    for (int i = 0; i < 10000; ++i) b.End();
    b.End().End().End();
    database3ds* db = LoadBytes(lDir, b.Data());
    ASSERT_TRUE(db) << GetFtkErrorText3ds();
    EXPECT_EQ(1u, GetMaterialCount3ds(db));
    ReleaseDatabase3ds(&db);
}

// A small good file (a mesh with a group and smoothing, a node with a
// flagged key) cut at every byte: an error, never a read past the bytes.
TEST(Ftk3dsMalformed, CutAtEveryByte) {
    vyntest::TempDir lDir;
    Bytes b;
    b.Begin(0x4D4D).Begin(0x3D3D).Begin(0x4000).Text("T").Begin(0x4100);
    b.Begin(0x4110).U16(3).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).End();
    b.Begin(0x4120).U16(1).U16(0).U16(1).U16(2).U16(7);
    b.Begin(0x4130).Text("M").U16(1).U16(0).End().Begin(0x4150).U32(1).End().End();
    b.End().End().End();
    b.Begin(0xB000).Begin(0xB002).Begin(0xB010).Text("T").U16(0).U16(0).U16(NoParent3ds).End();
    b.Begin(0xB020).U16(0).U32(0).U32(0).U32(1).U32(2).U16(5).F32(0.5f).F32(0.1f).F32(1).F32(2).F32(3).End();
    b.End().End().End();
    std::vector<uint8_t> const& lGood = b.Data();
    database3ds* lWhole = LoadBytes(lDir, lGood);
    ASSERT_TRUE(lWhole) << GetFtkErrorText3ds();
    EXPECT_EQ(2u, FetchAll(lWhole));
    ReleaseDatabase3ds(&lWhole);
    for (size_t n = 0; n < lGood.size(); ++n) {
        std::vector<uint8_t> const lCut(lGood.begin(), lGood.begin() + static_cast<std::ptrdiff_t>(n));
        database3ds* db = LoadBytes(lDir, lCut);
        EXPECT_FALSE(db) << n;  // the main chunk's length always runs past a cut
        EXPECT_TRUE(ftkerr3ds) << n;
        ReleaseDatabase3ds(&db);
    }
}

// Mutated copies of a good file, fixed seed: every load ends in an error or
// records whose indexes all lie within their arrays.
TEST(Ftk3dsMalformed, SeededMutations) {
    vyntest::TempDir lDir;
    WriteFixture(lDir.File("good.3ds"));
    std::vector<uint8_t> const lGood = vyntest::ReadBytes(lDir.File("good.3ds"));
    std::mt19937 lRandom(3);
    int lLoaded = 0;
    for (int lRound = 0; lRound < 400; ++lRound) {
        std::vector<uint8_t> lBytes = lGood;
        int const lChanges = 1 + static_cast<int>(lRandom() % 6);
        for (int c = 0; c < lChanges; ++c) {
            size_t const lAt = lRandom() % lBytes.size();
            switch (lRandom() % 3) {
                case 0: lBytes[lAt] = static_cast<uint8_t>(lRandom()); break;
                case 1: lBytes[lAt] ^= static_cast<uint8_t>(1u << (lRandom() % 8)); break;
                default: lBytes[lAt] = lRandom() % 2 ? 0xFF : 0x00; break;
            }
        }
        database3ds* db = LoadBytes(lDir, lBytes);
        if (db) {
            ++lLoaded;
            FetchAll(db);
            ReleaseDatabase3ds(&db);
        }
    }
    EXPECT_GT(lLoaded, 0);
}

// The flags are sticky within one read or write and cleared by the next
// open or database, so one failure never fails the next file.
TEST(Ftk3dsErrors, FlagsAcrossFiles) {
    vyntest::TempDir lDir;
    WriteFixture(lDir.File("good.3ds"));
    // An open failure, then a good file.
    EXPECT_FALSE(OpenFile3ds(lDir.File("missing/x.3ds").c_str(), "rb"));
    EXPECT_TRUE(ftkerr3ds);
    EXPECT_EQ(ErrOpenFile3ds, GetFtkError3ds());
    database3ds* db = Load(lDir.File("good.3ds"));
    EXPECT_TRUE(db);
    EXPECT_FALSE(ftkerr3ds);
    ReleaseDatabase3ds(&db);
    // A failed load (a null file), then a write of a new database.
    InitDatabase3ds(&db);
    CreateDatabase3ds(nullptr, db);
    EXPECT_TRUE(ftkerr3ds);
    EXPECT_EQ(ErrBadArgument3ds, GetFtkError3ds());
    WriteDatabase3ds(nullptr, db);
    EXPECT_TRUE(ftkerr3ds);  // still pending
    ReleaseDatabase3ds(&db);
    InitDatabase3ds(&db);
    EXPECT_FALSE(ftkerr3ds);
    EXPECT_TRUE(Save(db, lDir.File("empty.3ds")));
    ReleaseDatabase3ds(&db);
    // A failed load of a corrupt file leaves nothing behind; ReleaseDatabase3ds frees it.
    std::vector<uint8_t> lBad = vyntest::ReadBytes(lDir.File("good.3ds"));
    lBad.resize(lBad.size() / 2);
    ASSERT_TRUE(vyntest::WriteBytes(lDir.File("bad.3ds"), lBad));
    file3ds* f = OpenFile3ds(lDir.File("bad.3ds").c_str(), "rb");
    ASSERT_TRUE(f);
    InitDatabase3ds(&db);
    CreateDatabase3ds(f, db);
    EXPECT_TRUE(ftkerr3ds);
    EXPECT_EQ(0u, GetMeshCount3ds(db));
    ReleaseDatabase3ds(&db);
    // ignoreftkerr3ds is the caller's: the toolkit neither sets nor clears it.
    ignoreftkerr3ds = 1;
    CloseAllFiles3ds();
    EXPECT_FALSE(OpenFile3ds(lDir.File("missing/y.3ds").c_str(), "wb"));
    EXPECT_TRUE(ftkerr3ds);
    EXPECT_EQ(1, ignoreftkerr3ds);
    ignoreftkerr3ds = 0;
    // A mode other than "rb" or "wb" is refused.
    EXPECT_FALSE(OpenFile3ds(lDir.File("good.3ds").c_str(), "r+"));
    EXPECT_EQ(ErrOpenFile3ds, GetFtkError3ds());
    // Files left open are closed by CloseAllFiles3ds.
    EXPECT_TRUE(OpenFile3ds(lDir.File("good.3ds").c_str(), "rb"));
    EXPECT_TRUE(OpenFile3ds(lDir.File("good.3ds").c_str(), "rb"));
    CloseAllFiles3ds();
    EXPECT_FALSE(ftkerr3ds);
}

}  // namespace

namespace {

// A file built byte by byte from the chunk layouts loads into the records:
// colours as bytes or floats, whole and float percents, tiling flags, a lens
// of 50 (fov 48), a camera's target node and a parent by node id.
TEST(Ftk3dsLayout, HandBuiltFileLoads) {
    vyntest::TempDir lDir;
    Bytes b;
    b.Begin(0x4D4D).Begin(0x0002).U32(3).End().Begin(0x3D3D);
    b.Begin(0xAFFF).Begin(0xA000).Text("Mat").End();
    b.Begin(0xA010).Begin(0x0011).U8(255).U8(0).U8(51).End().End();
    b.Begin(0xA040).Begin(0x0030).U16(70).End().End();
    b.Begin(0xA050).Begin(0x0031).F32(0.25f).End().End();
    b.Begin(0xA200).Begin(0xA300).Text("wood.jpg").End().Begin(0xA351).U16(0x10).End().End();
    b.Begin(0xA33A).Begin(0xA300).Text("b.tga").End().Begin(0xA351).U16(0x1).End().End();
    b.End();
    b.Begin(0x0100).F32(0.5f).End();
    b.Begin(0x2100).Begin(0x0010).F32(0.1f).F32(0.2f).F32(0.3f).End().End();
    b.Begin(0x4000).Text("Cam").Begin(0x4700);
    b.F32(1).F32(2).F32(3).F32(0).F32(0).F32(0).F32(10).F32(50);
    b.Begin(0x4720).F32(2).F32(500).End().End().End();
    b.Begin(0x4000).Text("Omni").Begin(0x4600).F32(0).F32(0).F32(5);
    b.Begin(0x0011).U8(0).U8(255).U8(0).End().Begin(0x465B).F32(2).End().End().End();
    b.End();
    b.Begin(0xB000).Begin(0xB00A).U16(5).Text("").U32(90).End();
    b.Begin(0xB002).Begin(0xB030).U16(7).End().Begin(0xB010).Text("Box").U16(0).U16(0).U16(NoParent3ds).End();
    b.Begin(0xB011).Text("1").End().End();
    b.Begin(0xB003).Begin(0xB030).U16(8).End().Begin(0xB010).Text("Cam").U16(0).U16(0).U16(7).End();
    b.Begin(0xB023).U16(0).U32(0).U32(0).U32(1).U32(4).U16(KeyUsesTension3ds | KeyUsesEaseFrom3ds).F32(0.5f).F32(0.25f).F32(60).End();
    b.End();
    b.Begin(0xB004).Begin(0xB030).U16(9).End().Begin(0xB010).Text("Cam").U16(0).U16(0).U16(NoParent3ds).End();
    b.Begin(0xB020).U16(0).U32(0).U32(0).U32(1).U32(0).U16(0).F32(4).F32(5).F32(6).End();
    b.End();
    b.End().End();
    database3ds* db = ftk3dstest::LoadBytes(lDir, b.Data());
    ASSERT_TRUE(db) << GetFtkErrorText3ds();
    material3ds* m = nullptr;
    GetMaterialByIndex3ds(db, 0, &m);
    ASSERT_TRUE(m);
    EXPECT_EQ(1.0f, m->ambient.r);
    EXPECT_NEAR(0.2, m->ambient.b, 1e-6);
    EXPECT_NEAR(0.7, m->shininess, 1e-6);
    EXPECT_EQ(0.25f, m->transparency);
    EXPECT_STREQ("wood.jpg", m->texture.name);
    EXPECT_EQ(2, m->texture.tiling);
    EXPECT_EQ(3, m->texture2.tiling);
    ReleaseMaterial3ds(&m);
    meshset3ds* s = nullptr;
    GetMeshSet3ds(db, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(0.5f, s->masterscale);
    EXPECT_EQ(0.2f, s->ambientlight.g);
    ReleaseMeshSet3ds(&s);
    camera3ds* c = nullptr;
    GetCameraByIndex3ds(db, 0, &c);
    ASSERT_TRUE(c);
    EXPECT_EQ(48.0f, c->fov);
    EXPECT_EQ(10.0f, c->roll);
    EXPECT_EQ(500.0f, c->farrange);
    ReleaseCamera3ds(&c);
    light3ds* l = nullptr;
    GetOmnilightByIndex3ds(db, 0, &l);
    ASSERT_TRUE(l);
    EXPECT_EQ(1.0f, l->color.g);
    EXPECT_EQ(2.0f, l->multiplier);
    ReleaseLight3ds(&l);
    kfcamera3ds* k = nullptr;
    GetCameraMotionByIndex3ds(db, 0, &k);
    ASSERT_TRUE(k);
    EXPECT_STREQ("Box.1", k->parent);
    EXPECT_STREQ("", k->tparent);
    ASSERT_EQ(1u, k->nfkeys);
    EXPECT_EQ(4, k->fkeys[0].time);
    EXPECT_EQ(0.5f, k->fkeys[0].tension);
    EXPECT_EQ(0.25f, k->fkeys[0].easefrom);
    EXPECT_EQ(60.0f, k->fov[0]);
    ASSERT_EQ(1u, k->ntkeys);
    EXPECT_EQ(6.0f, k->tpos[0].z);
    ReleaseCameraMotion3ds(&k);
    kfsets3ds* f = nullptr;
    GetKfSets3ds(db, &f);
    ASSERT_TRUE(f);
    EXPECT_EQ(90u, f->anim);
    ReleaseKfSets3ds(&f);
    EXPECT_FALSE(ftkerr3ds);
    ReleaseDatabase3ds(&db);
}

}  // namespace
