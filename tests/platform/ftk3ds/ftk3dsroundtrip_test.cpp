// Records put into a new database, written, loaded and fetched come back
// equal, one case per kind; parents resolve by name whatever the order of
// the nodes; the records' own Init values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/ftk3ds/ftk3dstest.h"

namespace {

using ftk3dstest::Load;
using ftk3dstest::Save;

// Compares for exact equality, which holds as long as the file stores the same 32-bit floats.
// EXPECT lets a mismatch in x still report y and z.
void ExpectPoint(point3ds const& a, point3ds const& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

void ExpectColour(fcolor3ds const& a, fcolor3ds const& b) {
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.g, b.g);
    EXPECT_EQ(a.b, b.b);
}

// Keys 0..n-1 cycling through every flag combination, each flagged value
// distinct.
void FillKeys(keyheader3ds* k, ulong3ds n) {
    // Key 5 gets time 15 and flags 5, and the flags start over at key 32. Tension grows with the
    // index, while the other four values are constants that differ from one another, so two of
    // those swapped would show.
    for (ulong3ds i = 0; i < n; ++i) {
        // Clears the whole key first. ExpectKeys compares the unflagged values too, and the
        // caller's array may be an uninitialised local.
        k[i] = keyheader3ds{};
        k[i].time = static_cast<long3ds>(3 * i);
        k[i].rflags = static_cast<ushort3ds>(i % 32);
        if (k[i].rflags & KeyUsesTension3ds) k[i].tension = 0.1f * static_cast<float>(i + 1);
        if (k[i].rflags & KeyUsesCont3ds) k[i].continuity = -0.2f;
        if (k[i].rflags & KeyUsesBias3ds) k[i].bias = 0.3f;
        if (k[i].rflags & KeyUsesEaseTo3ds) k[i].easeto = 0.4f;
        if (k[i].rflags & KeyUsesEaseFrom3ds) k[i].easefrom = 0.5f;
    }
}

// Checks the unflagged values as well, which must come back as 0. Since FillKeys depends on the
// index alone, one expected array of 32 keys also serves for shorter tracks, by its first n
// entries.
void ExpectKeys(keyheader3ds const* a, keyheader3ds const* b, ulong3ds n) {
    for (ulong3ds i = 0; i < n; ++i) {
        EXPECT_EQ(a[i].time, b[i].time) << i;
        EXPECT_EQ(a[i].rflags, b[i].rflags) << i;
        EXPECT_EQ(a[i].tension, b[i].tension) << i;
        EXPECT_EQ(a[i].continuity, b[i].continuity) << i;
        EXPECT_EQ(a[i].bias, b[i].bias) << i;
        EXPECT_EQ(a[i].easeto, b[i].easeto) << i;
        EXPECT_EQ(a[i].easefrom, b[i].easefrom) << i;
    }
}

// The result depends on the base and index alone, so a check can rebuild what a put wrote by
// passing the same base. Base 5 gives (6, -5, 0.25) at index 1.
void FillPoints(point3ds* p, ulong3ds n, float pBase) {
    for (ulong3ds i = 0; i < n; ++i) p[i] = {pBase + static_cast<float>(i), -pBase, 0.25f * static_cast<float>(i)};
}

// Steps by 0.5 from the base: 30 gives 30, 30.5, 31. The checks write such results out as plain
// numbers.
void FillFloats(float* p, ulong3ds n, float pBase) {
    for (ulong3ds i = 0; i < n; ++i) p[i] = pBase + 0.5f * static_cast<float>(i);
}

void ExpectPoints(point3ds const* a, point3ds const* b, ulong3ds n) {
    for (ulong3ds i = 0; i < n; ++i) ExpectPoint(a[i], b[i]);
}

// One row of the round-trip table. mPut fills a new database and mCheck gets a different one,
// loaded from the file, so the two share nothing but the constants they build from. A failed
// ASSERT inside either function leaves that function, not the test around it.
struct Case {
    char const* mName;
    std::function<void(database3ds*)> mPut;
    std::function<void(database3ds*)> mCheck;
};

// Gives the same mesh on each call: one copy is put into the database, another serves as the
// expected record. The caller owns the result and frees it with RelMeshObj3ds.
mesh3ds* MakeMesh() {
    mesh3ds* m = nullptr;
    InitMeshObj3ds(&m, 4, 3, 0xFFFF);
    strcpy(m->name, "Box01");
    for (ushort3ds i = 0; i < 4; ++i) {
        m->vertexarray[i] = {static_cast<float>(i), 2.0f * i, -1.5f};
        m->textarray[i] = {0.25f * i, 1.0f - 0.25f * i};
    }
    // The count of texture vertices is a field of its own, set here by hand beside the filled
    // textarray.
    m->ntextverts = 4;
    m->facearray[0] = {0, 1, 2, 7};
    m->facearray[1] = {1, 2, 3, 3};
    m->facearray[2] = {3, 2, 0, 0};
    // Smoothing values are 32-bit masks. 6 has two groups set and 0x80000000 has just the top bit,
    // which a signed or 16-bit path on the way to the file could spoil.
    m->smootharray[0] = 1, m->smootharray[1] = 6, m->smootharray[2] = 0x80000000u;
    // Read in threes, the upper part is not symmetric and the last row is (5, -3, 2), so a
    // transposed or shifted matrix could not compare equal.
    float const lMatrix[12] = {0, 1, 0, -1, 0, 0, 0, 0, 2, 5, -3, 2};
    memcpy(m->locmatrix, lMatrix, sizeof lMatrix);
    // nmats has to be set before InitMeshObjField3ds, and matarray is filled after it. Between
    // them the two groups cover the three faces once: 0 and 2 are Red, 1 is Blue.
    m->nmats = 2;
    InitMeshObjField3ds(m, 0x0FFF);
    strcpy(m->matarray[0].name, "Red");
    InitMatArrayIndex3ds(m, 0, 2);
    m->matarray[0].faceindex[0] = 0, m->matarray[0].faceindex[1] = 2;
    strcpy(m->matarray[1].name, "Blue");
    InitMatArrayIndex3ds(m, 1, 1);
    m->matarray[1].faceindex[0] = 1;
    m->usefastdisplay = 1;
    return m;
}

// Gives the same material on each call, for the put and for the expected side. The caller frees it
// with ReleaseMaterial3ds.
material3ds* MakeMaterial() {
    material3ds* m = nullptr;
    InitMaterial3ds(&m);
    strcpy(m->name, "3.Mat0T1T2");
    m->ambient = {0.1f, 0.2f, 0.3f};
    m->diffuse = {0.4f, 0.5f, 0.6f};
    m->specular = {0.7f, 0.8f, 0.9f};
    // 0.375 is 37.5 percent, so a writer that rounded to whole percents would fail the exact
    // comparison.
    m->shininess = 0.4f, m->shinstrength = 0.375f, m->transparency = 0.75f, m->selfillum = 0.25f;
    m->twosided = 1;
    strcpy(m->texture.name, "wood.jpg");
    m->texture.percent = 0.5f, m->texture.tiling = 2;
    m->texture.uscale = 2, m->texture.vscale = 3, m->texture.uoffset = -0.25f, m->texture.voffset = 0.5f;
    m->texture.rotation = 90;
    strcpy(m->texture2.name, "Tex2");
    // The second map differs from the first in name, percent, tiling, scale and rotation, so maps
    // that were swapped, or one read twice, would show. Its offsets stay as initialised.
    m->texture2.percent = 0.4f, m->texture2.tiling = 3;
    m->texture2.uscale = 1, m->texture2.vscale = 0.5f, m->texture2.rotation = -30;
    return m;
}

TEST(Ftk3dsRoundTrip, EveryKindComesBackEqual) {
    vyntest::TempDir lDir;
    std::vector<Case> const lCases = {
        {"mesh with UVs, smoothing, two groups and a matrix",
         [](database3ds* db) {
             mesh3ds* m = MakeMesh();
             PutMesh3ds(db, m);
             RelMeshObj3ds(&m);
         },
         [](database3ds* db) {
             ASSERT_EQ(1u, GetMeshCount3ds(db));
             // The expected mesh is built afresh, since the one that was put has been released
             // along with its database.
             mesh3ds* e = MakeMesh();
             mesh3ds* m = nullptr;
             GetMeshByIndex3ds(db, 0, &m);
             ASSERT_TRUE(m);
             EXPECT_STREQ("Box01", m->name);
             ASSERT_EQ(4, m->nvertices);
             ExpectPoints(e->vertexarray, m->vertexarray, 4);
             ASSERT_EQ(4, m->ntextverts);
             for (int i = 0; i < 4; ++i) {
                 EXPECT_EQ(e->textarray[i].u, m->textarray[i].u);
                 EXPECT_EQ(e->textarray[i].v, m->textarray[i].v);
             }
             ASSERT_EQ(3, m->nfaces);
             for (int i = 0; i < 3; ++i) {
                 // Compares the whole face, so the flags beside the three vertex indexes are
                 // covered too.
                 EXPECT_EQ(0, memcmp(&e->facearray[i], &m->facearray[i], sizeof(face3ds))) << i;
                 EXPECT_EQ(e->smootharray[i], m->smootharray[i]) << i;
             }
             EXPECT_EQ(0, memcmp(e->locmatrix, m->locmatrix, sizeof m->locmatrix));
             ASSERT_EQ(2, m->nmats);
             EXPECT_STREQ("Red", m->matarray[0].name);
             ASSERT_EQ(2, m->matarray[0].nfaces);
             EXPECT_EQ(2, m->matarray[0].faceindex[1]);
             EXPECT_STREQ("Blue", m->matarray[1].name);
             ASSERT_EQ(1, m->matarray[1].nfaces);
             EXPECT_EQ(1, m->matarray[1].faceindex[0]);
             EXPECT_EQ(1, m->usefastdisplay);
             RelMeshObj3ds(&m);
             RelMeshObj3ds(&e);
         }},
        {"material with both maps",
         [](database3ds* db) {
             material3ds* m = MakeMaterial();
             PutMaterial3ds(db, m);
             PutMaterial3ds(db, m);  // the same name replaces
             ReleaseMaterial3ds(&m);
         },
         [](database3ds* db) {
             ASSERT_EQ(1u, GetMaterialCount3ds(db));
             material3ds* e = MakeMaterial();
             material3ds* m = nullptr;
             GetMaterialByIndex3ds(db, 0, &m);
             ASSERT_TRUE(m);
             EXPECT_STREQ(e->name, m->name);
             ExpectColour(e->ambient, m->ambient);
             ExpectColour(e->diffuse, m->diffuse);
             ExpectColour(e->specular, m->specular);
             EXPECT_EQ(e->shininess, m->shininess);
             EXPECT_EQ(e->shinstrength, m->shinstrength);
             EXPECT_EQ(e->transparency, m->transparency);
             EXPECT_EQ(e->selfillum, m->selfillum);
             EXPECT_EQ(1, m->twosided);
             // Runs the same checks on both maps: t is 0 for texture and 1 for texture2.
             for (int t = 0; t < 2; ++t) {
                 bitmap3ds const& a = t ? e->texture2 : e->texture;
                 bitmap3ds const& b = t ? m->texture2 : m->texture;
                 EXPECT_STREQ(a.name, b.name);
                 EXPECT_EQ(a.percent, b.percent) << t;
                 EXPECT_EQ(a.tiling, b.tiling);
                 EXPECT_EQ(a.uscale, b.uscale);
                 EXPECT_EQ(a.vscale, b.vscale);
                 EXPECT_EQ(a.uoffset, b.uoffset);
                 EXPECT_EQ(a.voffset, b.voffset);
                 EXPECT_EQ(a.rotation, b.rotation);
             }
             ReleaseMaterial3ds(&m);
             ReleaseMaterial3ds(&e);
         }},
        {"omni light, spot with projector, camera with ranges",
         [](database3ds* db) {
             light3ds* l = nullptr;
             InitLight3ds(&l);
             strcpy(l->name, "Omni01");
             l->pos = {1, 2, 3}, l->color = {1, 0.5f, 0}, l->multiplier = 2.5f;
             PutOmnilight3ds(db, l);
             ReleaseLight3ds(&l);
             // falloff is not set below, so the check for 45 shows that an initial value goes
             // through the file as well.
             InitSpotlight3ds(&l);
             strcpy(l->name, "Spot01");
             l->pos = {-1, 0, 4}, l->spot->target = {0, 0, 0}, l->spot->hotspot = 30;
             l->spot->projector = 1;
             strcpy(l->spot->projectorname, "gobo.png");
             PutSpotlight3ds(db, l);
             ReleaseLight3ds(&l);
             camera3ds* c = nullptr;
             InitCamera3ds(&c);
             strcpy(c->name, "Camera01");
             c->position = {0, -10, 2}, c->fov = 48, c->roll = 5, c->nearrange = 1, c->farrange = 900;
             PutCamera3ds(db, c);
             ReleaseCamera3ds(&c);
         },
         [](database3ds* db) {
             ASSERT_EQ(1u, GetOmnilightCount3ds(db));
             ASSERT_EQ(1u, GetSpotlightCount3ds(db));
             ASSERT_EQ(1u, GetCameraCount3ds(db));
             light3ds* l = nullptr;
             GetOmnilightByIndex3ds(db, 0, &l);
             ASSERT_TRUE(l);
             EXPECT_STREQ("Omni01", l->name);
             ExpectPoint({1, 2, 3}, l->pos);
             ExpectColour({1, 0.5f, 0}, l->color);
             EXPECT_EQ(2.5f, l->multiplier);
             // A null spot part is what marks an omni light; a spot light must have one, as the
             // next fetch asserts.
             EXPECT_FALSE(l->spot);
             ReleaseLight3ds(&l);
             GetSpotlightByIndex3ds(db, 0, &l);
             ASSERT_TRUE(l && l->spot);
             ExpectPoint({-1, 0, 4}, l->pos);
             EXPECT_EQ(30.0f, l->spot->hotspot);
             EXPECT_EQ(45.0f, l->spot->falloff);
             EXPECT_EQ(1, l->spot->projector);
             EXPECT_STREQ("gobo.png", l->spot->projectorname);
             ReleaseLight3ds(&l);
             camera3ds* c = nullptr;
             GetCameraByIndex3ds(db, 0, &c);
             ASSERT_TRUE(c);
             EXPECT_STREQ("Camera01", c->name);
             ExpectPoint({0, -10, 2}, c->position);
             // The put left the target alone, so this is the camera's initial target after the
             // trip.
             ExpectPoint({1, 1, 1}, c->target);
             EXPECT_NEAR(48.0, c->fov, 1e-4);  // through the lens, 2400 / 48 = 50
             EXPECT_EQ(5.0f, c->roll);
             EXPECT_EQ(1.0f, c->nearrange);
             EXPECT_EQ(900.0f, c->farrange);
             ReleaseCamera3ds(&c);
         }},
        {"object, omni, spot and camera nodes with every track",
         [](database3ds* db) {
             kfmesh3ds* n = nullptr;
             // The counts are for position, rotation, scale, morph and hide keys. 32 position keys
             // take FillKeys once through its flag combinations.
             InitObjectMotion3ds(&n, 32, 5, 3, 2, 2);
             strcpy(n->name, "Box01");
             n->pivot = {1, 2, 3}, n->boundmin = {-1, -1, -1}, n->boundmax = {1, 2, 3};
             FillKeys(n->pkeys, 32);
             FillPoints(n->pos, 32, 1);
             FillKeys(n->rkeys, 5);
             // A rotation is the angle followed by the axis. Key 4 has angle 0.5 x 4 = 2 about z,
             // and the check wants just that, so angles are not summed from key to key.
             for (int i = 0; i < 5; ++i) n->rot[i] = {0.5f * i, 0, 0, 1};
             FillKeys(n->skeys, 3);
             FillPoints(n->scale, 3, 2);
             FillKeys(n->mkeys, 2);
             // morph[0] keeps its initial name. The name set here is on the second key, so the
             // check also proves the key order.
             strcpy(n->morph[1].name, "Box02");
             FillKeys(n->hkeys, 2);
             PutObjectMotion3ds(db, n);
             ReleaseObjectMotion3ds(&n);
             kfomni3ds* o = nullptr;
             InitOmnilightMotion3ds(&o, 2, 3);
             strcpy(o->name, "Omni01");
             FillKeys(o->pkeys, 2);
             FillPoints(o->pos, 2, 5);
             FillKeys(o->ckeys, 3);
             for (int i = 0; i < 3; ++i) o->color[i] = {0.1f * i, 0.2f, 0.3f};
             PutOmnilightMotion3ds(db, o);
             ReleaseOmnilightMotion3ds(&o);
             kfspot3ds* s = nullptr;
             // The counts follow the fills below: position, colour, hotspot, falloff, roll,
             // target. Hotspot and falloff have equal counts, so their different bases, 30 and 45,
             // tell the two tracks apart.
             InitSpotlightMotion3ds(&s, 2, 1, 3, 3, 1, 4);
             strcpy(s->name, "Spot01");
             FillKeys(s->pkeys, 2), FillPoints(s->pos, 2, 7);
             FillKeys(s->ckeys, 1), s->color[0] = {1, 1, 0};
             FillKeys(s->hkeys, 3), FillFloats(s->hot, 3, 30);
             FillKeys(s->fkeys, 3), FillFloats(s->fall, 3, 45);
             FillKeys(s->rkeys, 1), s->roll[0] = 0;
             FillKeys(s->tkeys, 4), FillPoints(s->tpos, 4, -2);
             PutSpotlightMotion3ds(db, s);
             ReleaseSpotlightMotion3ds(&s);
             kfcamera3ds* c = nullptr;
             // The counts are for position, fov, roll and target keys. The target track belongs to
             // this record, though in the file it sits in a node of its own.
             InitCameraMotion3ds(&c, 3, 2, 2, 1);
             strcpy(c->name, "Camera01");
             FillKeys(c->pkeys, 3), FillPoints(c->pos, 3, 9);
             FillKeys(c->fkeys, 2), FillFloats(c->fov, 2, 40);
             FillKeys(c->rkeys, 2), FillFloats(c->roll, 2, -5);
             FillKeys(c->tkeys, 1), FillPoints(c->tpos, 1, 3);
             PutCameraMotion3ds(db, c);
             ReleaseCameraMotion3ds(&c);
         },
         [](database3ds* db) {
             // One expected key array serves the tracks below, because their keys all came from
             // FillKeys starting at index 0. lPoints is refilled with the matching base before
             // each use.
             keyheader3ds lKeys[32];
             FillKeys(lKeys, 32);
             point3ds lPoints[32];
             ASSERT_EQ(1u, GetObjectNodeCount3ds(db));
             kfmesh3ds* n = nullptr;
             GetObjectMotionByIndex3ds(db, 0, &n);
             ASSERT_TRUE(n);
             EXPECT_STREQ("Box01", n->name);
             EXPECT_STREQ("", n->parent);
             ExpectPoint({1, 2, 3}, n->pivot);
             ExpectPoint({1, 2, 3}, n->boundmax);
             ASSERT_EQ(32u, n->npkeys);
             ExpectKeys(lKeys, n->pkeys, 32);
             FillPoints(lPoints, 32, 1);
             ExpectPoints(lPoints, n->pos, 32);
             ASSERT_EQ(5u, n->nrkeys);
             ExpectKeys(lKeys, n->rkeys, 5);
             EXPECT_EQ(2.0f, n->rot[4].angle);
             EXPECT_EQ(1.0f, n->rot[4].z);
             ASSERT_EQ(3u, n->nskeys);
             FillPoints(lPoints, 3, 2);
             ExpectPoints(lPoints, n->scale, 3);
             ASSERT_EQ(2u, n->nmkeys);
             EXPECT_STREQ("Box02", n->morph[1].name);
             ASSERT_EQ(2u, n->nhkeys);
             ExpectKeys(lKeys, n->hkeys, 2);
             ReleaseObjectMotion3ds(&n);
             kfomni3ds* o = nullptr;
             GetOmnilightMotionByIndex3ds(db, 0, &o);
             ASSERT_TRUE(o);
             ASSERT_EQ(2u, o->npkeys);
             ASSERT_EQ(3u, o->nckeys);
             // Key 2 has red 0.1f * 2. Doubling a float is exact, so it equals 0.2f and needs no
             // tolerance.
             ExpectColour({0.2f, 0.2f, 0.3f}, o->color[2]);
             ReleaseOmnilightMotion3ds(&o);
             kfspot3ds* s = nullptr;
             GetSpotlightMotionByIndex3ds(db, 0, &s);
             ASSERT_TRUE(s);
             EXPECT_EQ(2u, s->npkeys);
             ASSERT_EQ(3u, s->nhkeys);
             EXPECT_EQ(31.0f, s->hot[2]);
             ASSERT_EQ(3u, s->nfkeys);
             EXPECT_EQ(46.0f, s->fall[2]);
             EXPECT_EQ(1u, s->nrkeys);
             ASSERT_EQ(4u, s->ntkeys);
             FillPoints(lPoints, 4, -2);
             ExpectPoints(lPoints, s->tpos, 4);
             ExpectKeys(lKeys, s->tkeys, 4);
             ReleaseSpotlightMotion3ds(&s);
             kfcamera3ds* c = nullptr;
             GetCameraMotionByIndex3ds(db, 0, &c);
             ASSERT_TRUE(c);
             ASSERT_EQ(3u, c->npkeys);
             ASSERT_EQ(2u, c->nfkeys);
             // A fov track keeps its angle as it is, 40 + 0.5, and so compares exactly, unlike the
             // camera record above, which goes through the lens.
             EXPECT_EQ(40.5f, c->fov[1]);
             ASSERT_EQ(2u, c->nrkeys);
             EXPECT_EQ(-4.5f, c->roll[1]);
             ASSERT_EQ(1u, c->ntkeys);
             ReleaseCameraMotion3ds(&c);
         }},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        database3ds* db = nullptr;
        InitDatabase3ds(&db);
        CreateNewDatabase3ds(db, 1);
        lCase.mPut(db);
        // The error flag is sticky, so a single check after mPut catches a failure in any of its
        // calls.
        ASSERT_FALSE(ftkerr3ds) << GetFtkErrorText3ds();
        std::string const lPath = lDir.File("kind.3ds");
        ASSERT_TRUE(Save(db, lPath)) << GetFtkErrorText3ds();
        // The written database is gone before the load, so what mCheck sees can come from the file
        // alone.
        ReleaseDatabase3ds(&db);
        database3ds* lBack = Load(lPath);
        ASSERT_TRUE(lBack) << GetFtkErrorText3ds();
        lCase.mCheck(lBack);
        // Catches a getter that set the error flag although the values looked right.
        EXPECT_FALSE(ftkerr3ds) << GetFtkErrorText3ds();
        ReleaseDatabase3ds(&lBack);
    }
}

// Written parents resolve by name once every node is put: a child put
// before its parent, an instance named "%s.%s", a dummy, a camera and a
// spot target's parents, and a name no node has.
TEST(Ftk3dsRoundTrip, ParentsResolveByNameInAnyOrder) {
    vyntest::TempDir lDir;
    database3ds* db = nullptr;
    InitDatabase3ds(&db);
    CreateNewDatabase3ds(db, 1);
    struct Object {
        char const* mName;
        char const* mInstance;
        char const* mParent;
    };
    // A parent is named by the node's name, or by name and instance joined with a dot: "Box01.2"
    // means the second Box01 row, not the first. The links run Child to Box01.2, and Box01.1 to
    // the dummy.
    Object const lObjects[] = {
        {"Child", "", "Box01.2"},     // before its parent
        {"Box01", "1", "$$$DUMMY.Group01"},
        {"Box01", "2", ""},
        {"$$$DUMMY", "Group01", ""},
        {"Orphan", "", "NoSuchNode"},
    };
    for (Object const& o : lObjects) {
        kfmesh3ds* n = nullptr;
        // No keys in any track: the test is about the hierarchy alone.
        InitObjectMotion3ds(&n, 0, 0, 0, 0, 0);
        strcpy(n->name, o.mName);
        strcpy(n->instance, o.mInstance);
        strcpy(n->parent, o.mParent);
        PutObjectMotion3ds(db, n);
        ReleaseObjectMotion3ds(&n);
    }
    kfcamera3ds* c = nullptr;
    InitCameraMotion3ds(&c, 1, 1, 1, 1);
    strcpy(c->name, "Camera01");
    strcpy(c->parent, "Child");
    // A camera's own node and its target have separate parents, so each is given a different one
    // here and checked on its own.
    strcpy(c->tparent, "$$$DUMMY.Group01");
    PutCameraMotion3ds(db, c);
    ReleaseCameraMotion3ds(&c);
    kfspot3ds* s = nullptr;
    InitSpotlightMotion3ds(&s, 1, 1, 1, 1, 1, 1);
    strcpy(s->name, "Spot01");
    // The parent is a camera node, so the name has to be found across node kinds. tparent is left
    // empty and must stay empty.
    strcpy(s->parent, "Camera01");
    PutSpotlightMotion3ds(db, s);
    ReleaseSpotlightMotion3ds(&s);
    std::string const lPath = lDir.File("parents.3ds");
    ASSERT_TRUE(Save(db, lPath));
    ReleaseDatabase3ds(&db);

    database3ds* lBack = Load(lPath);
    ASSERT_TRUE(lBack);
    ASSERT_EQ(5u, GetObjectNodeCount3ds(lBack));
    // Expected parents in the order the nodes were put, which the file keeps. The last is empty
    // because no node is called "NoSuchNode": the link is dropped and the node itself stays.
    char const* const lParents[] = {"Box01.2", "$$$DUMMY.Group01", "", "", ""};
    for (ulong3ds i = 0; i < 5; ++i) {
        kfmesh3ds* n = nullptr;
        GetObjectMotionByIndex3ds(lBack, i, &n);
        ASSERT_TRUE(n);
        EXPECT_STREQ(lObjects[i].mName, n->name) << i;
        EXPECT_STREQ(lObjects[i].mInstance, n->instance) << i;
        EXPECT_STREQ(lParents[i], n->parent) << i;
        ReleaseObjectMotion3ds(&n);
    }
    GetCameraMotionByIndex3ds(lBack, 0, &c);
    ASSERT_TRUE(c);
    EXPECT_STREQ("Child", c->parent);
    EXPECT_STREQ("$$$DUMMY.Group01", c->tparent);
    ReleaseCameraMotion3ds(&c);
    GetSpotlightMotionByIndex3ds(lBack, 0, &s);
    ASSERT_TRUE(s);
    EXPECT_STREQ("Camera01", s->parent);
    EXPECT_STREQ("", s->tparent);
    ReleaseSpotlightMotion3ds(&s);
    ReleaseDatabase3ds(&lBack);
}

TEST(Ftk3dsRecords, InitValuesAndReleases) {
    light3ds* l = nullptr;
    InitSpotlight3ds(&l);
    ASSERT_TRUE(l && l->spot);
    ExpectPoint({1, 1, 1}, l->spot->target);
    EXPECT_EQ(45.0f, l->spot->falloff);
    ReleaseLight3ds(&l);
    // Release also sets the caller's pointer to null, which the tests rely on when they use the
    // same variable for the next Init or Get.
    EXPECT_FALSE(l);
    camera3ds* c = nullptr;
    InitCamera3ds(&c);
    ASSERT_TRUE(c);
    ExpectPoint({1, 1, 1}, c->target);
    EXPECT_EQ(0.0f, c->roll);
    EXPECT_EQ(45.0f, c->fov);
    ReleaseCamera3ds(&c);
    // Zero track counts: an empty record, no arrays.
    kfmesh3ds* n = nullptr;
    InitObjectMotion3ds(&n, 0, 0, 0, 0, 0);
    ASSERT_TRUE(n);
    EXPECT_STREQ("", n->name);
    EXPECT_EQ(0u, n->npkeys);
    EXPECT_FALSE(n->pkeys || n->pos || n->rot || n->scale);
    ReleaseObjectMotion3ds(&n);
    // Every Release takes null and a pointer to null.
    ReleaseObjectMotion3ds(nullptr);
    // n became null in the release above, so this is the pointer-to-null case.
    ReleaseObjectMotion3ds(&n);
    RelMeshObj3ds(nullptr);
    mesh3ds* m = nullptr;
    RelMeshObj3ds(&m);
    // Zero counts still make a record; a null result would mean failure.
    InitMeshObj3ds(&m, 0, 0, 0);
    ASSERT_TRUE(m);
    RelMeshObj3ds(&m);
    ReleaseDatabase3ds(nullptr);
    ReleaseMaterial3ds(nullptr);
    ReleaseLight3ds(nullptr);
    ReleaseCamera3ds(nullptr);
    ReleaseMeshSet3ds(nullptr);
    ReleaseBackground3ds(nullptr);
    ReleaseKfSets3ds(nullptr);
    ReleaseOmnilightMotion3ds(nullptr);
    ReleaseSpotlightMotion3ds(nullptr);
    ReleaseCameraMotion3ds(nullptr);
    EXPECT_FALSE(ftkerr3ds);
}

// Counts past the 16-bit fields are refused, never cut; names are cut to
// their fields when put.
TEST(Ftk3dsRecords, CountsAndNamesAtTheirLimits) {
    // The flags are sticky and may be left over from an earlier test, so they are cleared before
    // the first check on them.
    ClearFtkError3ds();
    mesh3ds* m = nullptr;
    // 65536 is one more than a 16-bit count can hold and would be cut to 0. The call must leave m
    // null instead of making an empty mesh.
    InitMeshObj3ds(&m, 65536, 1, 0xFFFF);
    EXPECT_FALSE(m);
    EXPECT_TRUE(ftkerr3ds);
    EXPECT_EQ(ErrCountTooLarge3ds, GetFtkError3ds());
    ClearFtkError3ds();
    // The largest counts that fit, for vertices and faces alike, are still accepted.
    InitMeshObj3ds(&m, 65535, 65535, 0xFFFF);
    ASSERT_TRUE(m);
    EXPECT_EQ(65535, m->nvertices);
    m->nmats = 1;
    InitMeshObjField3ds(m, 0x0FFF);
    // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464. The group must instead keep 0 faces
    // and the error be set.
    InitMatArrayIndex3ds(m, 0, 70000);
    EXPECT_EQ(ErrCountTooLarge3ds, GetFtkError3ds());
    EXPECT_EQ(0, m->matarray[0].nfaces);
    RelMeshObj3ds(&m);

    vyntest::TempDir lDir;
    database3ds* db = nullptr;
    // Also clears the error left pending by the refused count above; otherwise it would still be
    // set at the save below.
    InitDatabase3ds(&db);
    material3ds* lMaterial = nullptr;
    InitMaterial3ds(&lMaterial);
    // Fills the whole field, so the put has to stop at the field's end by itself and cannot look
    // for a terminator.
    memset(lMaterial->name, 'M', sizeof lMaterial->name);  // no terminator
    PutMaterial3ds(db, lMaterial);
    ReleaseMaterial3ds(&lMaterial);
    ASSERT_TRUE(Save(db, lDir.File("names.3ds")));
    ReleaseDatabase3ds(&db);
    db = Load(lDir.File("names.3ds"));
    ASSERT_TRUE(db);
    GetMaterialByIndex3ds(db, 0, &lMaterial);
    ASSERT_TRUE(lMaterial);
    // Fifteen characters are kept and a terminator follows them.
    EXPECT_EQ(std::string(15, 'M'), lMaterial->name);
    ReleaseMaterial3ds(&lMaterial);
    // A getter past the records, or given a record in use, fails.
    GetMaterialByIndex3ds(db, 1, &lMaterial);
    EXPECT_FALSE(lMaterial);
    EXPECT_EQ(ErrIndexRange3ds, GetFtkError3ds());
    ReleaseDatabase3ds(&db);
}

// Settings records: Get fills the record, Put stores it; the mesh section
// writes them, the key-frame section its length and segment.
TEST(Ftk3dsRecords, SettingsRoundTrip) {
    vyntest::TempDir lDir;
    database3ds* db = nullptr;
    InitDatabase3ds(&db);
    CreateNewDatabase3ds(db, 1);
    meshset3ds* s = nullptr;
    InitMeshSet3ds(&s);
    s->masterscale = 0.3937007874015748f, s->shadowbias = 0, s->raytracebias = 3, s->shadowsize = 500;
    s->shadowfilter = 3, s->ambientlight = {0.1f, 0.2f, 0.3f};
    PutMeshSet3ds(db, s);
    background3ds* b = nullptr;
    InitBackground3ds(&b);
    b->solid = {0.5f, 0.25f, 1};
    PutBackground3ds(db, b);
    kfsets3ds* k = nullptr;
    InitKfSets3ds(&k);
    // The segment 10 to 200 lies within the length of 240, and the three numbers differ, so
    // mixed-up fields would show.
    k->anim = 240, k->seguse = 1, k->segbegin = 10, k->segend = 200;
    PutKfSets3ds(db, k);
    ReleaseMeshSet3ds(&s);
    ReleaseBackground3ds(&b);
    ReleaseKfSets3ds(&k);
    ASSERT_TRUE(Save(db, lDir.File("settings.3ds")));
    ReleaseDatabase3ds(&db);
    db = Load(lDir.File("settings.3ds"));
    ASSERT_TRUE(db);
    // GetMeshSet3ds is given a record that already exists, while b and k below are null when
    // passed. Both ways must end with a filled record.
    InitMeshSet3ds(&s);
    GetMeshSet3ds(db, &s);
    EXPECT_EQ(0.3937007874015748f, s->masterscale);
    EXPECT_EQ(3.0f, s->raytracebias);
    EXPECT_EQ(500, s->shadowsize);
    EXPECT_EQ(3.0f, s->shadowfilter);
    ExpectColour({0.1f, 0.2f, 0.3f}, s->ambientlight);
    GetBackground3ds(db, &b);
    ASSERT_TRUE(b);
    ExpectColour({0.5f, 0.25f, 1}, b->solid);
    GetKfSets3ds(db, &k);
    ASSERT_TRUE(k);
    EXPECT_EQ(240u, k->anim);
    EXPECT_EQ(10, k->segbegin);
    EXPECT_EQ(200, k->segend);
    ReleaseMeshSet3ds(&s);
    ReleaseBackground3ds(&b);
    ReleaseKfSets3ds(&k);
    ReleaseDatabase3ds(&db);
    EXPECT_FALSE(ftkerr3ds);
}

// Textured materials take more bytes than the writer sizes its buffer for up
// front: the buffer grows, nothing is lost, and a second save of the loaded
// database gives the same bytes.
TEST(Ftk3dsRoundTrip, WritingPastTheFirstBufferKeepsEveryByte) {
    vyntest::TempDir lDir;
    database3ds* db = nullptr;
    InitDatabase3ds(&db);
    CreateNewDatabase3ds(db, 1);
    // Enough textured materials to outgrow the first buffer; the size check near the end confirms
    // that they did.
    ulong3ds const lCount = 400;
    for (ulong3ds i = 0; i < lCount; ++i) {
        material3ds* m = MakeMaterial();
        // The names must differ, because a material put under an existing name replaces it.
        // "Material399" has 11 characters, so none is cut to the same 15.
        snprintf(m->name, sizeof m->name, "Material%u", static_cast<unsigned>(i));
        // Marks the material with its own index, so a record lost or moved where the buffer grew
        // shows in the samples below.
        m->texture.uscale = static_cast<float>(i);
        PutMaterial3ds(db, m);
        ReleaseMaterial3ds(&m);
    }
    ASSERT_TRUE(Save(db, lDir.File("first.3ds")));
    ReleaseDatabase3ds(&db);
    db = Load(lDir.File("first.3ds"));
    ASSERT_TRUE(db);
    ASSERT_EQ(lCount, GetMaterialCount3ds(db));
    // Samples the first, the middle and the last material: 0, 200 and 399.
    for (ulong3ds i : {ulong3ds{0}, lCount / 2, lCount - 1}) {
        material3ds* m = nullptr;
        GetMaterialByIndex3ds(db, i, &m);
        ASSERT_TRUE(m);
        EXPECT_EQ("Material" + std::to_string(i), m->name);
        EXPECT_EQ(static_cast<float>(i), m->texture.uscale);
        EXPECT_STREQ("Tex2", m->texture2.name);
        ReleaseMaterial3ds(&m);
    }
    // Saves the database that was loaded, not the one first built, so the bytes have been through
    // a read as well as a write.
    ASSERT_TRUE(Save(db, lDir.File("second.3ds")));
    ReleaseDatabase3ds(&db);
    std::vector<uint8_t> const lFirst = vyntest::ReadBytes(lDir.File("first.3ds"));
    // Guards the test itself: 4096 + 400 x 256 = 106496 bytes. A smaller file would not have made
    // the buffer grow, and the other checks would then prove nothing about it.
    EXPECT_GT(lFirst.size(), size_t{4096} + 400 * 256);  // past what was sized up front
    // Equal bytes mean that record order, names and converted values are unchanged by a load and a
    // second save.
    EXPECT_EQ(lFirst, vyntest::ReadBytes(lDir.File("second.3ds")));
    EXPECT_FALSE(ftkerr3ds);
}

}  // namespace
