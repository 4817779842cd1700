// The 3DS reader through the whole import: small files written with the
// toolkit, read into scenes, checked on the scene and its dump. Tables of
// edge cases for the scene, the tracks, the meshes and the materials, then
// the malformed files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "scene/kvyntakenode.h"
#include "tests/formats/geometry/3ds/kvynreader3dstest.h"
#include "tests/platform/ftk3ds/ftk3dstest.h"

using namespace vynsdk_400;
using vyn3dstest::File;
using vyn3dstest::Import;

namespace {

// Absolute tolerance for values that went through the file's 32-bit floats and a scale of about
// 2.54. It suits numbers of the size used here. Checks on larger results, such as a far plane of
// 2540, pass their own wider tolerance.
constexpr double kTol = 1e-5;

// Uses EXPECT rather than ASSERT so that a wrong point reports all three of its coordinates at
// once, each with pWhat, which makes a swapped axis or a lost sign easy to recognise. The fourth
// component of p is not compared.
void ExpectPoint(KVynVector4 const& p, double x, double y, double z, char const* pWhat) {
    EXPECT_NEAR(x, p[0], kTol) << pWhat;
    EXPECT_NEAR(y, p[1], kTol) << pWhat;
    EXPECT_NEAR(z, p[2], kTol) << pWhat;
}

// GetDefaultT needs a vector to fill, so this wrapper supplies one and returns the result by
// value, which lets a check stay on one line. The node must not be null: callers look it up and
// assert it first where it may be missing.
KVynVector4 DefaultT(KVynNode* n) {
    KVynVector4 v;
    return n->GetDefaultT(v);
}

KVynVector4 DefaultS(KVynNode* n) {
    KVynVector4 v;
    return n->GetDefaultS(v);
}

std::string ParentName(KVynNode* n) {
    KVynNode* p = n ? n->GetParent() : nullptr;
    return p ? p->GetNameWithoutNameSpacePrefix().ToChars() : "<none>";
}

// A file made by pBuild, saved to pPath.
bool SaveBuilt(std::function<void(File&)> const& pBuild, std::string const& pPath) {
    // The File lives only inside this call, so it is destroyed before the caller starts an import
    // from pPath. The result of Save goes back to the caller, which asserts it.
    File f;
    pBuild(f);
    return f.Save(pPath);
}

// One triangle with a vertex at (1, 2, 3).
void Triangle(File& f, char const* pName, std::function<void(mesh3ds&)> pMore = nullptr) {
    // The first vertex has three different coordinates on purpose. Turning Y-up maps (x, y, z) to
    // (x, z, -y), so (1, 2, 3) becomes (1, 3, -2), and any mix-up of axes, sign or scale gives a
    // different point. pMore can alter the mesh3ds, for example its matrix or its groups.
    f.Mesh(pName, {1, 2, 3, 0, 0, 0, 0, 1, 0}, {0, 1, 2}, pMore);
}

// One row of the scene table: what to write, how to set the import options, and what to check
// afterwards. Rows with a null mOptions ask for no option of their own. mCheck runs after the loop
// has already asserted that the read succeeded without faults.
struct SceneCase {
    char const* mName;
    std::function<void(File&)> mBuild;
    vyn3dstest::OptionsSetter mOptions;
    std::function<void(Import&)> mCheck;
};

// The reader's edge cases, each a small file read into its own scene.
TEST(KVynReader3DS, SceneEdgeCases) {
    // Rows do not depend on one another: the loop below gives each its own folder, file and
    // import, so they can be reordered or added to freely.
    std::vector<SceneCase> const lCases = {
        {"no key-frame section: one node per object under the root, static values",
         [](File& f) {
             Triangle(f, "Box");
             f.Omni("Omni");
             f.Spot("Spot");
             f.Camera("Cam");
         },
         nullptr,
         [](Import& i) {
             // An ASSERT inside one of these lambdas returns from the lambda, not from the test,
             // so the remaining rows still run. The && keeps GetParent from being called on a node
             // that was not found.
             for (char const* lName : {"Box", "Omni", "Spot", "Spot.Target", "Cam", "Cam.Target"})
                 ASSERT_TRUE(i.Node(lName) && i.Node(lName)->GetParent() == i.Scene().GetRootNode()) << lName;
             KVynMesh* m = i.Node("Box")->GetMesh();
             ASSERT_TRUE(m);
             // The default scale is 2.54 for a master scale of 1: (1, 2, 3) turns to (1, 3, -2),
             // and times 2.54 that is (2.54, 7.62, -5.08).
             ExpectPoint(m->GetControlPoints()[0], 2.54, 7.62, -5.08, "vertex (1, 2, 3) at 2.54");
             KVynLight* lOmni = i.Node("Omni")->GetLight();
             ASSERT_TRUE(lOmni);
             EXPECT_EQ(KVynLight::ePoint, lOmni->GetLightType());
             KVynColor c;
             lOmni->GetDefaultColor(c);
             EXPECT_EQ(1.0, c.mRed);
             KVynLight* lSpot = i.Node("Spot")->GetLight();
             ASSERT_TRUE(lSpot);
             EXPECT_EQ(KVynLight::eSpot, lSpot->GetLightType());
             EXPECT_NEAR(45.0, lSpot->GetDefaultConeAngle(), kTol);
             // A spot light makes two nodes. The light node must point at "Spot.Target" as its
             // target, and that second node must carry a marker, not be an empty node.
             EXPECT_EQ(i.Node("Spot.Target"), i.Node("Spot")->GetTarget());
             EXPECT_TRUE(i.Node("Spot.Target")->GetMarker());
             KVynCamera* lCamera = i.Node("Cam")->GetCamera();
             ASSERT_TRUE(lCamera);
             EXPECT_NEAR(45.0, lCamera->GetDefaultFieldOfView(), kTol);
             EXPECT_NEAR(0.0, lCamera->GetDefaultRoll(), kTol);
             EXPECT_EQ(KVynCamera::eHorizontal, lCamera->GetApertureMode());
             // Without a key-frame section there is no position or scale to read for the object,
             // so the node must end with the neutral values: 0 for translation and 1 for scale.
             ExpectPoint(DefaultT(i.Node("Box")), 0, 0, 0, "static position");
             ExpectPoint(DefaultS(i.Node("Box")), 1, 1, 1, "static scale");
         }},
        {"no animation keys: the take is the file's segment, the toolkit's 0 to 100 frames",
         [](File& f) {
             // The nodes get one key a track, which yields no transform curve keys, so the take's
             // length cannot come from the animation. It has to come from the segment: 100 frames
             // at 30 per second are 3.33333 seconds.
             Triangle(f, "Box");
             f.Omni("Omni");
             f.ObjectNode("Box", "", "", 1, 1, 1);
             f.OmniNode("Omni", "");
         },
         nullptr,
         [](Import& i) {
             EXPECT_NE(std::string::npos,
                       i.R().mDump.find("takeinfo \"default take\" description \"\" local 0s 3.33333s reference 0s "
                                        "3.33333s"))
                 << i.R().mDump;
             EXPECT_NE(std::string::npos, i.R().mDump.find("current take \"default take\""));
         }},
        {"keys from frame 90 to 180 in a segment of 300 frames: the take is the segment",
         [](File& f) {
             Triangle(f, "Box");
             // The two position keys lie at 3 and 6 seconds. A take measured from the keys would
             // run from 3s to 6s, while the segment of 300 frames gives 0s to 10s, so the dump
             // tells the two rules apart.
             f.ObjectNode("Box", "", "", 2, 1, 1, [](kfmesh3ds& n) {
                 n.pkeys[0].time = 90;
                 n.pkeys[1].time = 180;
                 n.pos[1] = {1, 2, 3};
             });
             // The settings record is allocated by InitKfSets3ds, filled, put into the database
             // and then released here. The release has to stay last, since the put still reads the
             // record.
             kfsets3ds* lSets = nullptr;
             InitKfSets3ds(&lSets);
             lSets->anim = 300;
             lSets->seguse = 1;
             lSets->segbegin = 0;
             lSets->segend = 300;
             PutKfSets3ds(f.Db(), lSets);
             ReleaseKfSets3ds(&lSets);
         },
         nullptr,
         [](Import& i) {
             EXPECT_NE(std::string::npos,
                       i.R().mDump.find("takeinfo \"default take\" description \"\" local 0s 10s reference 0s 10s"))
                 << i.R().mDump;
         }},
        {"rescale and a master scale of 0.5: scale 1.27",
         [](File& f) {
             // The scale is the master scale times 2.54, so 0.5 gives 1.27, and the turned vertex
             // (1, 3, -2) becomes (1.27, 3.81, -2.54).
             f.MasterScale(0.5f);
             Triangle(f, "Box");
         },
         nullptr,
         [](Import& i) { ExpectPoint(i.Node("Box")->GetMesh()->GetControlPoints()[0], 1.27, 3.81, -2.54, "1.27"); }},
        {"rescale off and a master scale of 0: scale 1",
         [](File& f) {
             // With rescale off the master scale must not be used at all. If the 0 were applied,
             // the whole mesh would collapse into the origin; the expected vertex is the file's
             // own, turned Y-up.
             f.MasterScale(0.0f);
             Triangle(f, "Box");
         },
         [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionRescale, 0); },
         [](Import& i) { ExpectPoint(i.Node("Box")->GetMesh()->GetControlPoints()[0], 1, 3, -2, "scale 1"); }},
        {"reference node: Vyn_Root carries the scale, positions stay in file units",
         [](File& f) {
             // The scale of 0.5 x 2.54 = 1.27 may be applied in one place only. Here it sits on
             // the reference node, so vertices and positions must stay unscaled: scaling them too
             // would size the scene by 1.27 twice.
             f.MasterScale(0.5f);
             Triangle(f, "Box");
             f.ObjectNode("Box", "", "", 1, 0, 0, [](kfmesh3ds& n) { n.pos[0] = {1, 2, 3}; });
         },
         [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionCreateReferenceNode, 1); },
         [](Import& i) {
             KVynNode* lRoot = i.Node("Vyn_Root");
             ASSERT_TRUE(lRoot);
             EXPECT_EQ(i.Scene().GetRootNode(), lRoot->GetParent());
             ExpectPoint(DefaultS(lRoot), 1.27, 1.27, 1.27, "reference scaling");
             // The file's node has no parent of its own, so it must hang under the reference node.
             // Left under the scene root, it would miss the scale that node carries.
             EXPECT_EQ("Vyn_Root", ParentName(i.Node("Box")));
             ExpectPoint(i.Node("Box")->GetMesh()->GetControlPoints()[0], 1, 3, -2, "unscaled vertex");
             ExpectPoint(DefaultT(i.Node("Box")), 1, 3, -2, "unscaled position");
         }},
        {"lights and cameras off: none of their nodes",
         [](File& f) {
             Triangle(f, "Box");
             f.Omni("Omni");
             f.Spot("Spot");
             f.Camera("Cam");
         },
         [](KStreamOptions3ds& o) {
             // Lights and cameras are separate options, so both are switched off. The target nodes
             // are checked as well, because they are nodes of their own and would otherwise stay
             // behind without the light or camera that aims at them.
             o.SetOption(KStreamOptionsBase::kOptionLights, 0);
             o.SetOption(KStreamOptionsBase::kOptionCamera, 0);
         },
         [](Import& i) {
             EXPECT_TRUE(i.Node("Box"));
             for (char const* lName : {"Omni", "Spot", "Spot.Target", "Cam", "Cam.Target"})
                 EXPECT_FALSE(i.Node(lName)) << lName;
         }},
        {"geometries off: the node is there, animated, without its mesh",
         [](File& f) {
             Triangle(f, "Box");
             // Two position keys are needed to get curve keys, as a single one is read as a static
             // value. The check then shows that leaving out the mesh does not leave out the node's
             // animation.
             f.ObjectNode("Box", "", "", 2, 0, 0, [](kfmesh3ds& n) { n.pos[1] = {1, 0, 0}; });
         },
         [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionGeometries, 0); },
         [](Import& i) {
             ASSERT_TRUE(i.Node("Box"));
             EXPECT_FALSE(i.Node("Box")->GetNodeAttribute());
             EXPECT_EQ(2, i.Node("Box")->GetCurrentTakeNode()->GetTranslationX()->KeyGetCount());
         }},
        {"two instances of one mesh: each its own copy, each only its own pivot",
         [](File& f) {
             Triangle(f, "Box");
             // The second argument is the instance name, and the resulting nodes are called
             // "Box.1" and "Box.2". Both refer to the one mesh "Box" in the file but have
             // different pivots.
             f.ObjectNode("Box", "1", "", 1, 0, 0, [](kfmesh3ds& n) { n.pivot = {1, 0, 0}; });
             f.ObjectNode("Box", "2", "", 1, 0, 0, [](kfmesh3ds& n) { n.pivot = {0, 1, 0}; });
         },
         [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionRescale, 0); },
         [](Import& i) {
             KVynMesh* a = i.Node("Box.1")->GetMesh();
             KVynMesh* b = i.Node("Box.2")->GetMesh();
             ASSERT_TRUE(a && b);
             // The pivot is taken off the vertices, so the instances cannot share a mesh: a shared
             // one would lose both pivots and show (0, 3, -1) in both nodes, instead of (0, 3, -2)
             // in the first and (1, 3, -1) in the second.
             EXPECT_NE(a, b);
             // (1, 2, 3) is (1, 3, -2); pivots (1, 0, 0) and (0, 1, 0) are (1, 0, 0) and (0, 0, -1).
             ExpectPoint(a->GetControlPoints()[0], 0, 3, -2, "first instance");
             ExpectPoint(b->GetControlPoints()[0], 1, 3, -1, "second instance");
             EXPECT_EQ(1, b->GetPolygonCount());
         }},
        {"a dummy parent: its nodes hang under $$$DUMMY.<instance>",
         [](File& f) {
             Triangle(f, "Box");
             // A child names an instanced parent by name and instance joined with a dot, as the
             // next line does with "$$$DUMMY.Group01". The dummy has no object in the file, so its
             // node must exist without an attribute.
             f.ObjectNode("$$$DUMMY", "Group01", "", 1, 0, 0);
             f.ObjectNode("Box", "", "$$$DUMMY.Group01", 1, 0, 0);
         },
         nullptr,
         [](Import& i) {
             ASSERT_TRUE(i.Node("$$$DUMMY.Group01"));
             EXPECT_FALSE(i.Node("$$$DUMMY.Group01")->GetNodeAttribute());
             EXPECT_EQ("$$$DUMMY.Group01", ParentName(i.Node("Box")));
         }},
        {"a camera of lens 50 (field of view 48): focal length 50",
         [](File& f) { f.Camera("Cam", [](camera3ds& c) { c.fov = 48; c.nearrange = 2; c.farrange = 100; }); },
         nullptr,
         [](Import& i) {
             KVynCamera* c = i.Node("Cam")->GetCamera();
             ASSERT_TRUE(c);
             // The toolkit's field of view is an angle and the focal length is derived back from
             // it: 2400 / 48 = 50. The tolerance is wider than kTol because of the rounding on the
             // way through the angle.
             EXPECT_NEAR(50.0, c->GetFocalLength(), 1e-3);
             EXPECT_NEAR(2 * 2.54, c->GetNearPlane(), kTol);
             // The far plane carries a further factor of 10 that the near plane does not: a near
             // range of 2 gives 5.08, a far range of 100 gives 2540. Floats near 2540 are about
             // 0.00024 apart, hence the tolerance of 1e-3.
             EXPECT_NEAR(100 * 2.54 * 10, c->GetFarPlane(), 1e-3);
         }},
        {"a projector spot light: a gobo named after the image",
         [](File& f) {
             // The spot data hangs off the light as a separate record, and projectorname is a
             // fixed-size field, so the name copied in has to be short. The multiplier of 0.5
             // becomes an intensity of 50, because the scene counts in percent.
             f.Spot("Spot", [](light3ds& l) {
                 l.spot->projector = 1;
                 strcpy(l.spot->projectorname, "slide.tga");
                 l.multiplier = 0.5f;
             });
         },
         nullptr,
         [](Import& i) {
             KVynLight* l = i.Node("Spot")->GetLight();
             ASSERT_TRUE(l && l->GetGobo());
             // The name is searched rather than compared, so the gobo's name may hold more than
             // the image name and still pass.
             EXPECT_NE(std::string::npos, std::string(l->GetGobo()->GetNameWithoutNameSpacePrefix().ToChars()).find("slide.tga"));
             EXPECT_NEAR(50.0, l->GetDefaultIntensity(), kTol);
             KVynVector4 const r = i.Node("Spot")->GetPostTargetRotation();
             EXPECT_EQ(90.0, r[2]);
         }},
        {"a spot light with a parent and no target parent: both under that parent",
         [](File& f) {
             Triangle(f, "Box");
             f.Spot("Spot");
             f.ObjectNode("Box", "", "", 1, 0, 0);
             // The arguments after the name are the light's parent and the target's parent. The
             // target's is left empty, and the check expects the target to follow the light to
             // "Box" instead of falling back to the scene root.
             f.SpotNode("Spot", "Box", "");
         },
         nullptr,
         [](Import& i) {
             EXPECT_EQ("Box", ParentName(i.Node("Spot")));
             EXPECT_EQ("Box", ParentName(i.Node("Spot.Target")));
         }},
        {"a light's intensity comes from the light the node carries",
         [](File& f) {
             // The nodes are written in the opposite order to the lights, B before A. A reader
             // that matched them by position would give A the intensity 300 and B 200; matched by
             // name, a multiplier of 2 gives 200 and one of 3 gives 300.
             f.Omni("A", [](light3ds& l) { l.multiplier = 2; });
             f.Omni("B", [](light3ds& l) { l.multiplier = 3; });
             f.OmniNode("B", "");
             f.OmniNode("A", "");
         },
         nullptr,
         [](Import& i) {
             EXPECT_NEAR(200.0, i.Node("A")->GetLight()->GetDefaultIntensity(), kTol);
             EXPECT_NEAR(300.0, i.Node("B")->GetLight()->GetDefaultIntensity(), kTol);
         }},
    };
    for (SceneCase const& c : lCases) {
        SCOPED_TRACE(c.mName);
        // The folder is declared before the Import, so it is destroyed after it and the file
        // outlives the reader using it. A new folder per row also keeps a file from one row out of
        // the next.
        vyntest::TempDir lDir;
        std::string const lPath = lDir.File("case.3ds");
        ASSERT_TRUE(SaveBuilt(c.mBuild, lPath));
        Import i(lPath, c.mOptions);
        // These asserts are in the test body, so a failed read ends the whole table, unlike a
        // failed assert inside mCheck. The error and message are printed since the check lambda
        // will not run to explain the failure.
        ASSERT_TRUE(i.R().mOk) << i.R().mError << " " << i.R().mMessage;
        EXPECT_EQ("", i.R().mFaults);
        c.mCheck(i);
    }
}


// A file of one triangle "Box" and one object node built by pNode, read
// with pOptions; the node's take node.
struct TrackCase {
    char const* mName;
    // Adds only what is special to the row. The loop has already put the triangle "Box" in the
    // file, so a row that built a mesh of that name would double it.
    std::function<void(File&)> mBuild;
    vyn3dstest::OptionsSetter mOptions;
    // Gets the take node of "Box" by reference: the loop asserts that both the node and its take
    // node exist before calling, so a row can read the curves directly.
    std::function<void(Import&, KVynTakeNode&)> mCheck;
};

// k has to be the index of an existing key, so callers assert the key count first where it
// matters. Frames are converted at 30 per second: frame 10 is expected at 0.33333 seconds.
double Seconds(KFCurve* c, int k) { return c->KeyGet(k).GetTime().GetSecondDouble(); }

// The rotation of Euler angles as a matrix, to compare rotations whatever
// angles stand for them.
KVynXMatrix RotationOf(double x, double y, double z) {
    // Translation stays 0 and scale 1, so the upper 3 x 3 part holds nothing but the rotation,
    // which is the part ExpectSameRotation compares.
    return KVynXMatrix(KVynVector4(0, 0, 0, 0), KVynVector4(x, y, z, 0), KVynVector4(1, 1, 1, 0));
}

// One orientation has many Euler triples, for example (0, 180, 0) and (180, 0, 180), so comparing
// angles would fail on correct results. The nine matrix elements are equal whenever the
// orientation is.
void ExpectSameRotation(KVynXMatrix const& a, KVynXMatrix const& b, char const* pWhat) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-4) << pWhat << " " << r << c;
}

// Reads the three curves by key index, not by time, so it relies on X, Y and Z having their keys
// at the same frames. k must be below the key count of all three.
KVynXMatrix KeyRotation(KVynTakeNode& t, int k) {
    return RotationOf(t.GetEulerRotationX()->KeyGet(k).GetValue(), t.GetEulerRotationY()->KeyGet(k).GetValue(),
                      t.GetEulerRotationZ()->KeyGet(k).GetValue());
}

// The toolkit's rotation keys take radians, whereas the curves and RotationOf work in degrees, so
// this appears only on the writing side.
float const kQuarter = static_cast<float>(M_PI / 2);

TEST(KVynReader3DS, Tracks) {
    std::vector<TrackCase> const lCases = {
        {"frames 0, 10, 10, 5, 20: keys at 0, 10 and 20",
         [](File& f) {
             // The three counts are position, rotation and scale keys. Frame times have to
             // increase: 0 and 10 are kept, the second 10 and the 5 are not later than 10 and are
             // dropped, and 20 is kept. Each position holds its key's number, so the expected
             // values 0, 1 and 4 times 2.54 also prove that the first of the two keys at frame 10
             // wins.
             f.ObjectNode("Box", "", "", 5, 0, 0, [](kfmesh3ds& n) {
                 vyn3dstest::Frames(n.pkeys, {0, 10, 10, 5, 20});
                 for (int i = 0; i < 5; ++i) n.pos[i] = {static_cast<float>(i), 0, 0};
             });
         },
         nullptr,
         [](Import&, KVynTakeNode& t) {
             KFCurve* x = t.GetTranslationX();
             // Asserted rather than expected, because the loop below reads keys 0 to 2 by index.
             ASSERT_EQ(3, x->KeyGetCount());
             double const lFrames[3] = {0, 10, 20};
             double const lValues[3] = {0, 2.54, 4 * 2.54};
             for (int k = 0; k < 3; ++k) {
                 EXPECT_NEAR(lFrames[k] / 30.0, Seconds(x, k), 1e-9) << k;
                 EXPECT_NEAR(lValues[k], x->KeyGet(k).GetValue(), 1e-5) << k;
                 EXPECT_EQ(KFCURVE_INTERPOLATION_CUBIC, x->KeyGet(k).GetInterpolation());
                 EXPECT_EQ(KFCURVE_TANGEANT_TCB, x->KeyGet(k).GetTangeantMode());
             }
             // Z stays at 0 throughout, yet it must have the same three keys: a constant axis is
             // still keyed along with the others.
             EXPECT_EQ(3, t.GetTranslationZ()->KeyGetCount());
         }},
        {"flags 5: tension and bias taken, continuity 0",
         [](File& f) {
             f.ObjectNode("Box", "", "", 2, 0, 0, [](kfmesh3ds& n) {
                 // A spline value counts only when its flag is set. Continuity is stored as 0.3
                 // but its flag is left out, so the key must show 0 for it, while tension 0.5 and
                 // bias -0.2 come through.
                 n.pkeys[1].rflags = KeyUsesTension3ds | KeyUsesBias3ds;
                 n.pkeys[1].tension = 0.5f, n.pkeys[1].continuity = 0.3f, n.pkeys[1].bias = -0.2f;
             });
         },
         nullptr,
         [](Import&, KVynTakeNode& t) {
             KFCurveKey const k = t.GetTranslationY()->KeyGet(1);
             EXPECT_FLOAT_EQ(0.5f, k.GetDataFloat(KFCURVEKEY_TCB_TENSION));
             EXPECT_FLOAT_EQ(0.0f, k.GetDataFloat(KFCURVEKEY_TCB_CONTINUITY));
             EXPECT_FLOAT_EQ(-0.2f, k.GetDataFloat(KFCURVEKEY_TCB_BIAS));
         }},
        {"two quarter turns about one axis: a half turn at the second key",
         [](File& f) {
             f.ObjectNode("Box", "", "", 0, 2, 0, [](kfmesh3ds& n) {
                 // A rotation key is an angle followed by an axis, here Z, and it is relative to
                 // the key before it. The two equal keys therefore stand for 90 and 180 degrees,
                 // not for the same pose twice.
                 n.rot[0] = {kQuarter, 0, 0, 1};
                 n.rot[1] = {kQuarter, 0, 0, 1};
             });
         },
         nullptr,
         [](Import&, KVynTakeNode& t) {
             ASSERT_EQ(2, t.GetEulerRotationX()->KeyGetCount());
             // 3DS Z is the scene's Y, and the angle turns sign.
             ExpectSameRotation(RotationOf(0, -90, 0), KeyRotation(t, 0), "first key");
             // Two turns of -90 degrees add up to -180, which is the same orientation as the +180
             // written here. This is why matrices are compared and not angles.
             ExpectSameRotation(RotationOf(0, 180, 0), KeyRotation(t, 1), "second key");
         }},
        {"a key skipped for a repeated frame loses its relative rotation",
         [](File& f) {
             f.ObjectNode("Box", "", "", 0, 3, 0, [](kfmesh3ds& n) {
                 // The second key repeats frame 0 and is dropped together with its turn. Keys 0
                 // and 2 remain and compose to -180 degrees about X, the same as 180; had the
                 // dropped turn been counted, the result would be -270, which is 90.
                 vyn3dstest::Frames(n.rkeys, {0, 0, 10});
                 for (int i = 0; i < 3; ++i) n.rot[i] = {kQuarter, 1, 0, 0};
             });
         },
         nullptr,
         [](Import&, KVynTakeNode& t) {
             ASSERT_EQ(2, t.GetEulerRotationX()->KeyGetCount());
             ExpectSameRotation(RotationOf(180, 0, 0), KeyRotation(t, 1), "two turns composed, not three");
         }},
        {"position (1, 2, 3) keyed at 2.54: (2.54, 7.62, -5.08); scale (x, z, y)",
         [](File& f) {
             f.ObjectNode("Box", "", "", 2, 0, 2, [](kfmesh3ds& n) {
                 // Positions are turned and scaled, (1, 2, 3) to (2.54, 7.62, -5.08). Scales only
                 // swap their last two axes, (4, 5, 6) to (4, 6, 5): a negative factor would
                 // mirror the object, and a unit scale has no place in a ratio.
                 n.pos[1] = {1, 2, 3};
                 n.scale[1] = {4, 5, 6};
             });
         },
         nullptr,
         [](Import&, KVynTakeNode& t) {
             EXPECT_NEAR(2.54, t.GetTranslationX()->KeyGet(1).GetValue(), 1e-5);
             EXPECT_NEAR(7.62, t.GetTranslationY()->KeyGet(1).GetValue(), 1e-5);
             EXPECT_NEAR(-5.08, t.GetTranslationZ()->KeyGet(1).GetValue(), 1e-5);
             EXPECT_NEAR(4, t.GetScaleX()->KeyGet(1).GetValue(), 1e-6);
             EXPECT_NEAR(6, t.GetScaleY()->KeyGet(1).GetValue(), 1e-6);
             EXPECT_NEAR(5, t.GetScaleZ()->KeyGet(1).GetValue(), 1e-6);
         }},
        {"one key with animation on: no curve key, the value is the default",
         [](File& f) { f.ObjectNode("Box", "", "", 1, 0, 0, [](kfmesh3ds& n) { n.pos[0] = {1, 2, 3}; }); },
         nullptr,
         [](Import& i, KVynTakeNode& t) {
             // A track of one key does not move, so no curve key is written. The value has to show
             // up in both places a static value is read from, the curve's own value and the node's
             // default translation.
             EXPECT_EQ(0, t.GetTranslationX()->KeyGetCount());
             EXPECT_NEAR(-5.08, t.GetTranslationZ()->GetValue(), 1e-5);
             ExpectPoint(DefaultT(i.Node("Box")), 2.54, 7.62, -5.08, "default translation");
         }},
        {"animation off: the first value of a keyed track is the static one",
         [](File& f) {
             // The second position is far from the first, so taking the last or an interpolated
             // key would be noticed. The first gives 1 x 2.54 = 2.54 on X.
             f.ObjectNode("Box", "", "", 3, 1, 0, [](kfmesh3ds& n) {
                 n.pos[0] = {1, 0, 0};
                 n.pos[1] = {9, 9, 9};
                 n.rot[0] = {kQuarter, 1, 0, 0};
             });
         },
         [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionAnim, 0); },
         [](Import& i, KVynTakeNode& t) {
             EXPECT_EQ(0, t.GetTranslationX()->KeyGetCount());
             ExpectPoint(DefaultT(i.Node("Box")), 2.54, 0, 0, "first position");
             KVynVector4 r;
             i.Node("Box")->GetDefaultR(r);
             // The X axis is the same before and after the Y-up turn, but the angle changes sign,
             // so a quarter turn in the file is -90 degrees in the scene.
             ExpectSameRotation(RotationOf(-90, 0, 0), RotationOf(r[0], r[1], r[2]), "static rotation");
         }},
        {"reduce keys: a straight run of keys thins out",
         [](File& f) {
             f.ObjectNode("Box", "", "", 50, 0, 0, [](kfmesh3ds& n) {
                 // The values rise by 1 a key, so the keys between the ends carry no information
                 // and can be removed.
                 for (int i = 0; i < 50; ++i) n.pos[i] = {static_cast<float>(i), 0, 0};
             });
         },
         [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionReduceKeys, 1); },
         [](Import&, KVynTakeNode& t) {
             // The check gives bounds, not a number: how many keys go depends on the filter, but
             // some must go, and two are the least that can still hold a start and an end.
             EXPECT_LT(t.GetTranslationX()->KeyGetCount(), 50);
             EXPECT_GE(t.GetTranslationX()->KeyGetCount(), 2);
         }},
    };
    for (TrackCase const& c : lCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        std::string const lPath = lDir.File("case.3ds");
        {
            // The block ends the File's life before the import opens the path. The triangle goes
            // in first, so the object that the row's node refers to is already in the database.
            File f;
            Triangle(f, "Box");
            c.mBuild(f);
            ASSERT_TRUE(f.Save(lPath));
        }
        Import i(lPath, c.mOptions);
        ASSERT_TRUE(i.R().mOk);
        EXPECT_EQ("", i.R().mFaults);
        // Guards the dereference of the take node in the call below.
        ASSERT_TRUE(i.Node("Box") && i.Node("Box")->GetCurrentTakeNode());
        c.mCheck(i, *i.Node("Box")->GetCurrentTakeNode());
    }
}

// Light and camera tracks: static forms on the attributes, keyed ones on
// their curves.
TEST(KVynReader3DS, LightAndCameraTracks) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("lights.3ds");
    {
        File f;
        f.Spot("Spot");
        f.Camera("Cam");
        // The node's one-key tracks hold different values from the light itself: a plain spot
        // light reads with a cone of 45 degrees, so finding 30 shows that the track overrides the
        // object. The camera below does the same with 60 for its field of view and 15 for its
        // roll.
        f.SpotNode("Spot", "", "", [](kfspot3ds& n) {
            n.color[0] = {0.5f, 0.25f, 1};
            n.hot[0] = 30;
        });
        // There is no spot light "Ghost" in the file, only this node, so the reader has nothing to
        // attach to it.
        f.SpotNode("Ghost", "", "");
        f.CameraNode("Cam", "", [](kfcamera3ds& n) {
            n.fov[0] = 60;
            n.roll[0] = 15;
            // The target's position is a track of the camera's node, but in the scene it belongs
            // to the separate node "Cam.Target", where it must arrive turned and scaled like any
            // other position.
            n.tpos[0] = {1, 2, 3};
        });
        ASSERT_TRUE(f.Save(lPath));
    }
    Import i(lPath);
    ASSERT_TRUE(i.R().mOk);
    EXPECT_EQ("", i.R().mFaults);
    KVynLight* l = i.Node("Spot")->GetLight();
    ASSERT_TRUE(l);
    KVynColor c;
    l->GetDefaultColor(c);
    EXPECT_NEAR(0.25, c.mGreen, 1e-6);
    EXPECT_NEAR(30, l->GetDefaultConeAngle(), 1e-6);
    KVynTakeNode* t = i.Node("Spot")->GetCurrentTakeNode();
    // Colour and cone angle differ from the transform tracks here: a single value is set as the
    // attribute's default and is also written as one curve key at time 0, where a single position
    // would leave its curve without keys.
    ASSERT_EQ(1, t->GetColorB()->KeyGetCount());
    EXPECT_EQ(0.0, Seconds(t->GetColorB(), 0));
    EXPECT_FLOAT_EQ(1.0f, t->GetColorB()->KeyGet(0).GetValue());
    EXPECT_FLOAT_EQ(30.0f, t->GetLightConeAngle()->KeyGet(0).GetValue());
    // A spot node without its light: a node and target without attribute.
    ASSERT_TRUE(i.Node("Ghost") && i.Node("Ghost.Target"));
    EXPECT_FALSE(i.Node("Ghost")->GetNodeAttribute());
    KVynCamera* lCamera = i.Node("Cam")->GetCamera();
    ASSERT_TRUE(lCamera);
    EXPECT_NEAR(60, lCamera->GetDefaultFieldOfView(), 1e-6);
    EXPECT_NEAR(15, lCamera->GetDefaultRoll(), 1e-6);
    ExpectPoint(DefaultT(i.Node("Cam.Target")), 2.54, 7.62, -5.08, "camera target");
}

// ---- Meshes

// A unit cube, two faces per side, side k of mask 1 << k.
void Cube(File& f, bool pMasks) {
    // Vertices 0 to 3 form the square at z = 0 and 4 to 7 the one above it at z = 1. The faces
    // come in pairs, two triangles for each side in turn, and the masks below rely on that order.
    std::vector<float> const v = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    std::vector<int> const faces = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                    1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    f.Mesh("Cube", v, faces, [pMasks](mesh3ds& m) {
        if (!pMasks) return;
        std::vector<uint32_t> lMasks;
        // Appends the mask twice per side, giving 1, 1, 2, 2, 4, 4 up to 32, 32: one entry for
        // each of the 12 faces. Triangles of one side share a bit and stay smooth with each other,
        // while no two sides share one.
        for (int side = 0; side < 6; ++side) lMasks.insert(lMasks.end(), 2, 1u << side);
        File::Smoothing(m, lMasks);
    });
}

struct MeshCase {
    char const* mName;
    std::function<void(File&)> mBuild;
    vyn3dstest::OptionsSetter mOptions;
    // The node whose mesh is handed to mCheck. The loop asserts that it exists and has a mesh; a
    // row with a second object reaches that one through the Import.
    char const* mNode;
    std::function<void(KVynMesh&, Import&)> mCheck;
};

TEST(KVynReader3DS, Meshes) {
    // Shared by the rows that compare coordinates or normals, so that the expected numbers are the
    // file's own after the Y-up turn, without the factor 2.54.
    auto lRescaleOff = [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionRescale, 0); };
    std::vector<MeshCase> const lCases = {
        {"cube of masks 1 to 32: 24 control points, flat normals",
         [](File& f) { Cube(f, true); }, lRescaleOff, "Cube",
         [](KVynMesh& m, Import&) {
             // Each of the 8 corners touches three sides whose masks have no bit in common, so it
             // is split into three control points: 8 x 3 = 24.
             EXPECT_EQ(24, m.GetControlPointsCount());
             KVynVector4 const* n = m.GetNormals();
             for (int i = 0; i < 24; ++i) {
                 // A vector of length 1 whose largest component is also 1 has to lie along an
                 // axis. Testing both avoids listing which of the 24 normals faces which way.
                 double const lMax = std::fmax(std::fabs(n[i][0]), std::fmax(std::fabs(n[i][1]), std::fabs(n[i][2])));
                 EXPECT_NEAR(1.0, lMax, 1e-9) << "normal " << i << " along an axis";
                 EXPECT_NEAR(1.0, n[i].Length(), 1e-9);
             }
         }},
        {"cube without smoothing groups: one control point per vertex, smooth normals",
         [](File& f) { Cube(f, false); }, lRescaleOff, "Cube",
         [](KVynMesh& m, Import&) {
             EXPECT_EQ(8, m.GetControlPointsCount());
             KVynVector4 const& n = m.GetNormals()[0];
             EXPECT_NEAR(1.0, n.Length(), 1e-9);
             // A flat normal would have a component of 1. One blended from the sides meeting at
             // the corner has no component that large, and a loose bound of 0.99 holds without
             // fixing how the sides are weighted.
             EXPECT_LT(std::fmax(std::fabs(n[0]), std::fmax(std::fabs(n[1]), std::fabs(n[2]))), 0.99);
         }},
        {"cube with the smoothing flag off: one control point per vertex",
         [](File& f) { Cube(f, true); },
         [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionSmoothGroup, 0); }, "Cube",
         [](KVynMesh& m, Import&) { EXPECT_EQ(8, m.GetControlPointsCount()); }},
        {"a vertex shared by masks 1 and 2: two control points; masks 1 and 3: one",
         [](File& f) {
             // The two triangles share vertices 0 and 2. In "A" the masks 1 and 2 have no common
             // bit, so both are split and 4 vertices become 6 points. In "B" the masks 1 and 3
             // share bit 1, so the count stays 4.
             f.Mesh("A", {0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0}, {0, 1, 2, 0, 2, 3},
                    [](mesh3ds& m) { File::Smoothing(m, {1, 2}); });
             f.Mesh("B", {0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0}, {0, 1, 2, 0, 2, 3},
                    [](mesh3ds& m) { File::Smoothing(m, {1, 3}); });
         },
         lRescaleOff, "A",
         [](KVynMesh& m, Import& i) {
             EXPECT_EQ(6, m.GetControlPointsCount());
             EXPECT_EQ(4, i.Node("B")->GetMesh()->GetControlPointsCount());
         }},
        {"faces of mask 0 sharing a vertex use its first entry; the extra points stay unused at 0",
         [](File& f) {
             // Three faces in a fan around vertex 0, which lies at (5, 5, 5) so that it cannot be
             // mistaken for an unused point left at the origin.
             f.Mesh("Z", {5, 5, 5, 1, 0, 0, 0, 1, 0, -1, 0, 0}, {0, 1, 2, 0, 2, 3, 0, 3, 1},
                    [](mesh3ds& m) { File::Smoothing(m, {0, 0, 0}); });
         },
         lRescaleOff, "Z",
         [](KVynMesh& m, Import&) {
             // 4 vertices, then 2 later mask-0 faces at each of their shared corners.
             EXPECT_GT(m.GetControlPointsCount(), 4);
             // Every face has the fan's centre as its first corner, so every polygon must start
             // with control point 0, not with one of the extra points.
             for (int p = 0; p < m.GetPolygonCount(); ++p) EXPECT_EQ(0, m.GetPolygonVertex(p, 0));
             ExpectPoint(m.GetControlPoints()[m.GetControlPointsCount() - 1], 0, 0, 0, "unused point");
         }},
        {"a local matrix with a zero axis: vertices only turned Y-up",
         [](File& f) {
             Triangle(f, "Box", [](mesh3ds& m) {
                 // The first nine floats are the three axes and the last three the origin. With
                 // the second axis zero the matrix has no inverse, so it must be skipped whole.
                 // Were the origin (7, 8, 9) still subtracted, the vertex would move to (-6, -6,
                 // -6) before the turn.
                 float const lM[12] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 7, 8, 9};
                 memcpy(m.locmatrix, lM, sizeof lM);
             });
         },
         lRescaleOff, "Box", [](KVynMesh& m, Import&) { ExpectPoint(m.GetControlPoints()[0], 1, 3, -2, "untransformed"); }},
        {"a local matrix of a turn and a move: vertices into the object's own space",
         [](File& f) {
             // Object axes X' = Y, Y' = -X, at (10, 0, 0): world (10, 1, 0) is local (1, 0, 0).
             f.Mesh("Box", {10, 1, 0, 10, 0, 0, 9, 0, 0}, {0, 1, 2}, [](mesh3ds& m) {
                 float const lM[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0};
                 memcpy(m.locmatrix, lM, sizeof lM);
             });
         },
         lRescaleOff, "Box",
         [](KVynMesh& m, Import&) {
             ExpectPoint(m.GetControlPoints()[0], 1, 0, 0, "local x");
             // The third vertex, (9, 0, 0), is (-1, 0, 0) from the origin. That is one unit along
             // the object's Y axis (-1, 0, 0), so it is (0, 1, 0) in local space, and turning Y-up
             // makes it (0, 0, -1).
             ExpectPoint(m.GetControlPoints()[2], 0, 0, -1, "local y turned Y-up");
         }},
        {"materials off: no material, no index naming one",
         [](File& f) {
             f.Material("Red");
             // The mesh does assign its face to "Red", so the checks show that the option removes
             // both the material and the reference to it. An index of 0 left behind would name a
             // material the node does not have.
             Triangle(f, "Box", [](mesh3ds& m) { File::Groups(m, {{"Red", {0}}}); });
         },
         [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionMaterials, 0); }, "Box",
         [](KVynMesh& m, Import&) {
             EXPECT_EQ(0, m.GetMaterialCount(0));
             EXPECT_EQ(-1, m.GetMaterialIndices()[0]);
         }},
        {"groups: each face its group's material, faces of no group material 0",
         [](File& f) {
             f.Material("Red");
             f.Material("Blue");
             f.Mesh("Box", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 1, 3, 2, 0, 2, 3}, [](mesh3ds& m) {
                 // The third group repeats "Blue" and has no faces, so it must not add a third
                 // material. Face 0 is in no group at all.
                 File::Groups(m, {{"Blue", {1}}, {"Red", {2}}, {"Blue", {}}});
             });
         },
         nullptr, "Box",
         [](KVynMesh& m, Import&) {
             ASSERT_EQ(2, m.GetMaterialCount(0));
             // Materials are numbered by the order of the mesh's groups, not of the file's
             // material list, where "Red" comes first. Blue is therefore 0 and Red 1, giving the
             // indices 0, 0, 1: face 0 falls back to material 0, face 1 is Blue and face 2 is Red.
             EXPECT_STREQ("Blue", m.GetMaterial(0, 0)->GetNameWithoutNameSpacePrefix().ToChars());
             int const* lIndexes = m.GetMaterialIndices();
             EXPECT_EQ(0, lIndexes[0]);
             EXPECT_EQ(0, lIndexes[1]);
             EXPECT_EQ(1, lIndexes[2]);
         }},
        {"a material with a second texture: layer 0 the second, layer 1 the first, layer 1 UVs as layer 0's",
         [](File& f) {
             f.Material("Two", [](material3ds& m) {
                 strcpy(m.texture.name, "base.png");
                 strcpy(m.texture2.name, "detail.png");
             });
             Triangle(f, "Box", [](mesh3ds& m) {
                 // Texture coordinates are needed for the maps to be applied at all, as the last
                 // row of this table shows. There is one per vertex, hence 3 for the triangle.
                 m.ntextverts = 3;
                 m.textarray[0] = {0.25f, 0.5f};
                 File::Groups(m, {{"Two", {0}}});
             });
         },
         nullptr, "Box",
         [](KVynMesh& m, Import& i) {
             KVynLayer* l0 = m.GetLayer(0);
             KVynLayer* l1 = m.GetLayer(1);
             ASSERT_TRUE(l0 && l1 && l1->GetTextures() && l1->GetUVs() && l1->GetMaterials());
             // A layer's textures are stored once and chosen per face through an index, so the
             // first face's texture is found by going through indexArray first.
             KVynTexture* lT0 = l0->GetTextures()->directArray[l0->GetTextures()->indexArray[0]];
             KVynTexture* lT1 = l1->GetTextures()->directArray[l1->GetTextures()->indexArray[0]];
             EXPECT_STREQ("detail.png", lT0->GetRelativeFileName());
             EXPECT_STREQ("base.png", lT1->GetRelativeFileName());
             // The first map lies in the upper layer and is set to add to the one below. The order
             // matters: swapped layers would put the blend mode on the other map.
             EXPECT_EQ(KVynLayerElementTexture::kAdd, l1->GetTextures()->blendMode);
             EXPECT_EQ(l0->GetUVs()->indexArray.GetCount(), l1->GetUVs()->indexArray.GetCount());
             // Exact comparison is fine here, since 0.25 is represented exactly as a float and as
             // a double.
             EXPECT_EQ(0.25, l1->GetUVs()->directArray[0][0]);
             EXPECT_EQ(KVynNode::eTextureShading, i.Node("Box")->GetShadingMode());
         }},
        {"no texture vertices: no UVs made up, no texture",
         [](File& f) {
             // The material names a map, but the mesh has no texture coordinates to place it with.
             // The reader must then leave out the texture and the UVs instead of inventing some,
             // and must not switch the node to textured shading.
             f.Material("Wood", [](material3ds& m) { strcpy(m.texture.name, "wood.jpg"); });
             Triangle(f, "Box", [](mesh3ds& m) { File::Groups(m, {{"Wood", {0}}}); });
         },
         nullptr, "Box",
         [](KVynMesh& m, Import& i) {
             EXPECT_EQ(0, m.GetTextureCount(0));
             EXPECT_EQ(nullptr, m.GetTextureUV());
             EXPECT_EQ(0, m.GetTextureUVCount());
             KVynLayer* const l0 = m.GetLayer(0);
             EXPECT_TRUE(l0 && !l0->GetUVs());
             EXPECT_NE(KVynNode::eTextureShading, i.Node("Box")->GetShadingMode());
         }},
    };
    for (MeshCase const& c : lCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        std::string const lPath = lDir.File("case.3ds");
        ASSERT_TRUE(SaveBuilt(c.mBuild, lPath));
        Import i(lPath, c.mOptions);
        ASSERT_TRUE(i.R().mOk);
        EXPECT_EQ("", i.R().mFaults);
        // Checked before the call because mCheck takes the mesh by reference. Of the two, the node
        // is tested first, so a missing node does not get dereferenced.
        ASSERT_TRUE(i.Node(c.mNode) && i.Node(c.mNode)->GetMesh());
        c.mCheck(*i.Node(c.mNode)->GetMesh(), i);
    }
}

// ---- Materials

struct MaterialCase {
    char const* mName;
    // Fills the toolkit's material before it is written. A row that wants its map checked has to
    // name it "a.png", the name the loop looks up.
    std::function<void(material3ds&)> mMaterial;
    std::function<void(KVynMaterial&, KVynTexture*, KVynTexture*)> mCheck;
};

TEST(KVynReader3DS, Materials) {
    std::vector<MaterialCase> const lCases = {
        {"shininess 0.7: 1; specular x strength / 0.75; opacity 1 - transparency; emissive diffuse x self-illumination",
         [](material3ds& m) {
             // Shininess is doubled and held at 1: 0.7 would be 1.4 and gives 1. The strength of
             // 0.75 cancels against the divisor, leaving the specular colour at 0.9. Opacity is 1
             // - 0.25 = 0.75, and the emissive green is 0.6 x 0.5 = 0.3.
             m.shininess = 0.7f, m.shinstrength = 0.75f, m.transparency = 0.25f, m.selfillum = 0.5f;
             m.specular = {0.9f, 0.9f, 0.9f};
             m.diffuse = {0.4f, 0.6f, 0.8f};
         },
         [](KVynMaterial& m, KVynTexture*, KVynTexture*) {
             EXPECT_NEAR(1.0, m.GetShininess(), 1e-6);
             EXPECT_NEAR(0.9, m.GetSpecular().mRed, 1e-6);
             EXPECT_NEAR(0.75, m.GetOpacity(), 1e-6);
             EXPECT_NEAR(0.3, m.GetEmissive().mGreen, 1e-6);
         }},
        {"shininess 0.3: 0.6; strength 0: black specular",
         [](material3ds& m) {
             // Below the limit the doubling shows plainly, 0.3 to 0.6. A strength of 0 multiplies
             // the specular colour away, whatever colour was set.
             m.shininess = 0.3f, m.shinstrength = 0;
             m.specular = {0.9f, 0.9f, 0.9f};
         },
         [](KVynMaterial& m, KVynTexture*, KVynTexture*) {
             EXPECT_NEAR(0.6, m.GetShininess(), 1e-6);
             EXPECT_EQ(0.0, m.GetSpecular().mBlue);
         }},
        {"a map of scale 1, offsets 0, rotation 0: translation 0, scale 1, repeat; strength 0.5",
         [](material3ds& m) {
             strcpy(m.texture.name, "a.png");
             // A strength below 1 has two effects: it becomes the texture's alpha, and the
             // material use changes to the model's material. The clamp row below has strength 1
             // and expects the default use instead.
             m.texture.percent = 0.5f, m.texture.uscale = 1, m.texture.vscale = 1, m.texture.tiling = 1;
         },
         [](KVynMaterial&, KVynTexture* t, KVynTexture*) {
             ASSERT_TRUE(t);
             EXPECT_NEAR(0, t->GetTranslationU(), 1e-9);
             EXPECT_NEAR(0, t->GetTranslationV(), 1e-9);
             EXPECT_EQ(1.0, t->GetScaleU());
             EXPECT_EQ(KVynTexture::eRepeat, t->GetWrapModeU());
             EXPECT_NEAR(0.5, t->GetDefaultAlpha(), 1e-6);
             EXPECT_EQ(KVynTexture::eModelMaterial, t->GetMaterialUse());
         }},
        {"U scale 2: U translation -0.5",
         [](material3ds& m) {
             strcpy(m.texture.name, "a.png");
             // The map is scaled about its centre, so the translation is -0.5 x scale + 0.5. For a
             // scale of 2 that is -0.5, and for the scale of 1 in the row above it is 0.
             m.texture.uscale = 2, m.texture.vscale = 1;
         },
         [](KVynMaterial&, KVynTexture* t, KVynTexture*) { EXPECT_NEAR(-0.5, t->GetTranslationU(), 1e-9); }},
        {"rotation 90: the turned point and rotation (0, 0, -90)",
         [](material3ds& m) {
             strcpy(m.texture.name, "a.png");
             m.texture.uscale = 1, m.texture.vscale = 1, m.texture.rotation = 90;
         },
         [](KVynMaterial&, KVynTexture* t, KVynTexture*) {
             // (-0.5, -0.5) turned by -90 degrees is (-0.5, 0.5), then + 0.5.
             EXPECT_NEAR(0.0, t->GetTranslationU(), 1e-9);
             EXPECT_NEAR(1.0, t->GetTranslationV(), 1e-9);
             EXPECT_NEAR(-90.0, t->GetRotationW(), 1e-9);
         }},
        {"tiling flags with 0x10 (decal): clamp; strength 1: material use 1",
         [](material3ds& m) {
             strcpy(m.texture.name, "a.png");
             m.texture.tiling = 2, m.texture.percent = 1, m.texture.uscale = 1, m.texture.vscale = 1;
         },
         [](KVynMaterial&, KVynTexture* t, KVynTexture*) {
             EXPECT_EQ(KVynTexture::eClamp, t->GetWrapModeU());
             EXPECT_EQ(KVynTexture::eDefaultMaterial, t->GetMaterialUse());
         }},
        {"map scale 0 counts as 1",
         [](material3ds& m) {
             strcpy(m.texture.name, "a.png");
             // A scale of 0 is read as 1, so the centre formula gives -0.5 + 0.5 = 0, and the
             // offset of 0.25 is then subtracted to give -0.25. The finite check on V catches a 0
             // that slipped into a division.
             m.texture.uscale = 0, m.texture.vscale = 0, m.texture.uoffset = 0.25f;
         },
         [](KVynMaterial&, KVynTexture* t, KVynTexture*) {
             EXPECT_EQ(1.0, t->GetScaleU());
             EXPECT_EQ(1.0, t->GetScaleV());
             EXPECT_NEAR(-0.25, t->GetTranslationU(), 1e-9);
             EXPECT_TRUE(std::isfinite(t->GetTranslationV()));
         }},
    };
    for (MaterialCase const& c : lCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        std::string const lPath = lDir.File("case.3ds");
        {
            File f;
            // The material is written without any object that uses it, and it must still be made,
            // since the checks find it through the manager and not through a node.
            f.Material("M", c.mMaterial);
            ASSERT_TRUE(f.Save(lPath));
        }
        Import i(lPath);
        ASSERT_TRUE(i.R().mOk);
        EXPECT_EQ("", i.R().mFaults);
        KVynMaterial* m = i.Manager().FindKVynMaterial("M");
        ASSERT_TRUE(m);
        // Rows without a map pass a null texture here and do not look at it; the rows with a map
        // are expected to find "a.png".
        c.mCheck(*m, i.Manager().FindKVynTexture("a.png"), nullptr);
    }
}

// Texture names: a file already used gets "-<material index>" (".2" for a
// second map); texture mapping off makes none. A map's file is the one
// beside the 3DS file, whatever the working folder.
TEST(KVynReader3DS, TextureNames) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("textures.3ds");
    {
        File f;
        // Three materials use the same image. M0 comes first and keeps the plain name, M1 has
        // index 1 and gets "wood.jpg-1". In M2, index 2, the image is the second map, which gives
        // "wood.jpg-2.2", while its first map "other.jpg" is new and stays plain.
        f.Material("M0", [](material3ds& m) { strcpy(m.texture.name, "wood.jpg"); });
        f.Material("M1", [](material3ds& m) { strcpy(m.texture.name, "wood.jpg"); });
        f.Material("M2", [](material3ds& m) {
            strcpy(m.texture.name, "other.jpg");
            strcpy(m.texture2.name, "wood.jpg");
        });
        ASSERT_TRUE(f.Save(lPath));
    }
    {
        Import i(lPath);
        ASSERT_TRUE(i.R().mOk);
        for (char const* lName : {"wood.jpg", "wood.jpg-1", "other.jpg", "wood.jpg-2.2"}) {
            KVynTexture* t = i.Manager().FindKVynTexture(lName);
            ASSERT_TRUE(t) << lName;
            // The suffixes belong to the texture's name in the scene only. This recovers the image
            // file expected behind it, so "wood.jpg-2.2" must still refer to "wood.jpg".
            std::string const lFile = std::string(lName).substr(0, 5) == "other" ? "other.jpg" : "wood.jpg";
            EXPECT_EQ(lFile, std::string(t->GetRelativeFileName()));
            // No image is written to the folder, so the full path cannot come from finding the
            // file: it has to be built from the folder of the 3DS file.
            EXPECT_EQ(lDir.File(lFile), std::string(t->GetFileName()));
        }
    }
    // Reads the same file again, into a fresh Import. Switching off the textures must leave the
    // three materials in place.
    Import i(lPath, [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionTextureMapping, 0); });
    ASSERT_TRUE(i.R().mOk);
    EXPECT_EQ(0, i.Manager().GetKVynTextureCount());
    EXPECT_EQ(3, i.Manager().GetKVynMaterialCount());
}

// ---- Options, files and failures

TEST(KVynReader3DS, OpeningAndFailing) {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    {
        KVynReader3DS r(lManager);
        // A failed open must leave the reader closed, and a Read after it must fail with the same
        // error instead of touching the scene. The options are created here because Read takes
        // them, and are destroyed by this test.
        EXPECT_FALSE(r.FileOpen(lDir.File("missing.3ds").c_str()));
        EXPECT_EQ(KVynReader::eFileNotOpened, r.GetLastErrorID());
        EXPECT_FALSE(r.IsFileOpen());
        KVynScene* s = lManager.CreateKVynScene();
        KStreamOptions* o = r.GetReadOptions(false);
        EXPECT_FALSE(r.Read(*s, o));
        EXPECT_EQ(KVynReader::eFileNotOpened, r.GetLastErrorID());
        o->Destroy(0);
    }
    struct Row {
        char const* mName;
        std::vector<uint8_t> mBytes;
    };
    ftk3dstest::Bytes lCut;
    // The object chunk really takes 10 bytes, a header of 6 and "Box" with its terminator, but
    // EndAs writes a length of 400, which reaches far past both enclosing chunks. Those two are
    // closed with their true lengths.
    lCut.Begin(0x4D4D).Begin(0x3D3D).Begin(0x4000).Text("Box").EndAs(400).End().End();
    std::vector<Row> const lRows = {
        {"not a 3DS file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"a chunk past its parent", lCut.Data()},
        {"empty", {}},
    };
    // The three files fail for different reasons, and even the empty one must be reported as
    // corrupted, not as a file that could not be opened. The same path is reused, as each import
    // is finished before the next write.
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mName);
        std::string const lPath = lDir.File("bad.3ds");
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lRow.mBytes));
        vyn3dstest::Import i(lPath);
        EXPECT_FALSE(i.R().mOk);
        EXPECT_EQ(KVynReader::eFileCorrupted, i.R().mError);
        EXPECT_EQ("", i.R().mFaults);
        // Reading never damages the file read.
        EXPECT_EQ(lRow.mBytes, vyntest::ReadBytes(lPath));
    }
    // Options of another class: error 6, the read goes on with the defaults.
    std::string const lPath = lDir.File("good.3ds");
    {
        File f;
        Triangle(f, "Box");
        ASSERT_TRUE(f.Save(lPath));
    }
    KVynScene* s = lManager.CreateKVynScene();
    KVynReader3DS r(lManager);
    ASSERT_TRUE(r.FileOpen(lPath.c_str()));
    // Read returns true and still leaves an error behind: missing options are reported but do not
    // stop the import. A caller that looks only at the error would take this for a failure, so the
    // scale and the node are checked to show the scene was filled.
    EXPECT_TRUE(r.Read(*s, nullptr));
    EXPECT_EQ(KVynReader::eStreamOptionsNotSet, r.GetLastErrorID());
    EXPECT_NEAR(2.54, r.GetScale(), 1e-12);
    // Searches the whole tree below the root, using the full name with its "Model::" prefix, which
    // the other checks leave out.
    EXPECT_TRUE(s->GetRootNode()->FindChild("Model::Box", true));
    KStreamOptions3ds* lOptions = KStreamOptions3dsCreate();
    lOptions->SetTakeName("x");
    KVynReader3DS r2(lManager);
    ASSERT_TRUE(r2.FileOpen(lPath.c_str()));
    EXPECT_TRUE(r2.Read(*lManager.CreateKVynScene(), lOptions));
    // The options are written to as well as read: the take name set by the caller is replaced with
    // the name of the take that was made. They must outlive this check, so they are destroyed
    // after it.
    EXPECT_STREQ("default take", lOptions->GetTakeName());
    lOptions->Destroy(0);
}

// ---- Malformed files through the whole import

// Key-frame object nodes by hand: id, name, parent id.
std::vector<uint8_t> HandNodes(std::vector<std::pair<uint16_t, std::pair<char const*, uint16_t>>> const& pNodes) {
    // The File helper names parents by text, so chains of ids that contradict the names have to be
    // written as raw chunks. Each node holds an id chunk and a header with name, two zero words
    // and the parent's id. Ids may point to nodes that come later in the file.
    ftk3dstest::Bytes b;
    b.Begin(0x4D4D).Begin(0xB000);
    for (auto const& n : pNodes) {
        b.Begin(0xB002).Begin(0xB030).U16(n.first).End();
        b.Begin(0xB010).Text(n.second.first).U16(0).U16(0).U16(n.second.second).End().End();
    }
    b.End().End();
    return b.Data();
}

TEST(KVynReader3DS, MalformedFiles) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("bad.3ds");

    // A face naming vertex 60000 of 3: dropped, the good face kept.
    {
        File f;
        // The change is made after the mesh has its faces, so the file is well formed except for
        // one index. The mesh has vertices 0 to 2, and only the face that names 60000 may be lost.
        f.Mesh("Box", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 1, 2}, [](mesh3ds& m) { m.facearray[1].v3 = 60000; });
        ASSERT_TRUE(f.Save(lPath));
        Import i(lPath);
        ASSERT_TRUE(i.R().mOk);
        EXPECT_EQ("", i.R().mFaults);
        EXPECT_EQ(1, i.Node("Box")->GetMesh()->GetPolygonCount());
    }
    // Self-parent, and a cycle that names make out of a chain of ids: A (0)
    // under B (1) under the second A (2).
    {
        // By id, the first S hangs under the second. By name, the parent "S" also matches the node
        // itself, so looking it up that way could make the node its own parent.
        ASSERT_TRUE(vyntest::WriteBytes(lPath, HandNodes({{0, {"S", 1}}, {1, {"S", NoParent3ds}}})));
        Import i(lPath);
        ASSERT_TRUE(i.R().mOk);
        EXPECT_EQ("", i.R().mFaults);
        // By id this is a plain chain without a loop. By name, the parent of B is "A", which also
        // fits the first A, and that one is already under B, so following names closes a circle.
        ASSERT_TRUE(vyntest::WriteBytes(lPath, HandNodes({{0, {"A", 1}}, {1, {"B", 2}}, {2, {"A", NoParent3ds}}})));
        Import j(lPath);
        ASSERT_TRUE(j.R().mOk);
        EXPECT_EQ("", j.R().mFaults);
        // Every node once in the tree: B under the root, the first A under B.
        EXPECT_EQ(2, j.Scene().GetRootNode()->GetChildCount());
        EXPECT_EQ("B", ParentName(j.Node("A")));
        EXPECT_EQ("<root>", j.Node("B")->GetParent() == j.Scene().GetRootNode() ? std::string("<root>") : ParentName(j.Node("B")));
        // The broken link must be reported, since the resulting tree differs from what the file
        // asked for.
        EXPECT_NE(std::string::npos, j.R().mMessage.find("below itself"));
    }
    // A parent named like a node of an earlier import: the node stays in its
    // own scene.
    {
        // One manager holds both scenes, so a search by name through the manager could find "Base"
        // from the first import. The second file does not contain that node, so "Child" must end
        // under its own root, and the old "Base" must have gained no child.
        KVynSdkManager lManager;
        File f1;
        Triangle(f1, "Base");
        ASSERT_TRUE(f1.Save(lPath));
        KVynScene* s1 = lManager.CreateKVynScene();
        ASSERT_TRUE(vyn3dstest::ReadInto(lManager, *s1, lPath).mOk);
        File f2;
        Triangle(f2, "Child");
        f2.ObjectNode("Child", "", "Base", 1, 0, 0);
        ASSERT_TRUE(f2.Save(lPath));
        KVynScene* s2 = lManager.CreateKVynScene();
        vyn3dstest::Result const r = vyn3dstest::ReadInto(lManager, *s2, lPath);
        ASSERT_TRUE(r.mOk);
        EXPECT_EQ("", r.mFaults);
        KVynNode* lChild = s2->GetRootNode()->FindChild("Model::Child", true);
        ASSERT_TRUE(lChild);
        EXPECT_EQ(s2->GetRootNode(), lChild->GetParent());
        EXPECT_EQ(0, s1->GetRootNode()->FindChild("Model::Base", true)->GetChildCount());
    }
    // Lens 0, and a lens so small that no angle is finite: the camera keeps
    // a finite focal length.
    for (float lLens : {0.0f, 1e-44f}) {
        ftk3dstest::Bytes b;
        b.Begin(0x4D4D).Begin(0x3D3D).Begin(0x4000).Text("Cam").Begin(0x4700);
        // The camera chunk is eight floats: position, target, roll and lens. The target differs
        // from the position, so the lens is the only extreme value in the file.
        b.F32(0).F32(0).F32(0).F32(1).F32(1).F32(1).F32(0).F32(lLens).End().End().End().End();
        ASSERT_TRUE(vyntest::WriteBytes(lPath, b.Data()));
        Import i(lPath);
        ASSERT_TRUE(i.R().mOk);
        EXPECT_EQ("", i.R().mFaults);
        KVynCamera* c = i.Node("Cam")->GetCamera();
        ASSERT_TRUE(c);
        EXPECT_TRUE(std::isfinite(c->GetFocalLength()) && c->GetFocalLength() > 0) << lLens;
    }
    // Values that are not finite read as 0, with a warning.
    {
        File f;
        float const lNan = std::nanf("");
        f.Mesh("Box", {lNan, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
        // Covers both kinds of data, vertices above and tracks here. The rotation is a different
        // case: 1e30 is finite but huge as an angle, and its axis has no length. The read has to
        // get through all of it without faults.
        f.ObjectNode("Box", "", "", 2, 2, 0, [lNan](kfmesh3ds& n) {
            n.pos[1] = {lNan, 1, 1};
            n.rot[1] = {1e30f, 0, 0, 0};
        });
        ASSERT_TRUE(f.Save(lPath));
        Import i(lPath);
        ASSERT_TRUE(i.R().mOk);
        EXPECT_EQ("", i.R().mFaults);
        EXPECT_NE(std::string::npos, i.R().mMessage.find("not finite")) << i.R().mMessage;
    }
}

// A chain of parents, hung without recursion and without a walk up the
// chain per node (the benchmark reads deeper ones).
TEST(KVynReader3DS, DeepChain) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("chain.3ds");
    int const kDepth = 2000;
    {
        File f;
        for (int k = 0; k < kDepth; ++k) {
            std::string const lName = "N" + std::to_string(k);
            // The first node has an empty parent, and every later one names the node before it,
            // which makes a single line of 2000 nodes.
            std::string const lParent = k ? "N" + std::to_string(k - 1) : "";
            f.ObjectNode(lName.c_str(), "", lParent.c_str(), 0, 0, 0);
        }
        ASSERT_TRUE(f.Save(lPath));
    }
    Import i(lPath, [](KStreamOptions3ds& o) { o.SetOption(KStreamOptionsBase::kOptionAnim, 0); });
    ASSERT_TRUE(i.R().mOk);
    KVynNode* n = i.Scene().GetRootNode();
    int lDepth = 0;
    // Goes down while there is exactly one child, so a fork, a node hung in the wrong place or a
    // cut chain ends the walk early and the count falls short of kDepth.
    while (n->GetChildCount() == 1) {
        n = n->GetChild(0);
        ++lDepth;
    }
    EXPECT_EQ(kDepth, lDepth);
}

// Keys on the transform curves of every node of the scene.
int64_t SceneKeys3ds(KVynScene& pScene) {
    int64_t lKeys = 0;
    // The walk yields pairs of a node and its depth. Nodes without a take node are skipped, and so
    // is any curve that is missing, so the sum counts keys that really exist. The nine curves
    // cover translation, rotation and scale, not colours or angles of lights and cameras.
    for (auto const& lEntry : vyntest::scenedump_detail::WalkNodes(pScene.GetRootNode(), nullptr)) {
        KVynTakeNode* lTake = lEntry.first->GetCurrentTakeNode();
        if (!lTake) continue;
        for (KFCurve* lCurve : {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ(),
                                lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                                lTake->GetScaleX(), lTake->GetScaleY(), lTake->GetScaleZ()})
            if (lCurve) lKeys += lCurve->KeyGetCount();
    }
    return lKeys;
}

// Files that hold much for few bytes: a chain of key-frame nodes with a key
// in each track, and many one-triangle objects. The read makes the nodes,
// meshes and keys the file holds and nothing per node beyond them.
TEST(KVynReader3DS, ChainsAndSmallObjectsMakeWhatTheFileHolds) {
    vyntest::TempDir lDir;
    int const kCount = 1500;
    std::string const lChain = lDir.File("chain.3ds");
    std::string const lObjects = lDir.File("objects.3ds");
    {
        File f;
        for (int k = 0; k < kCount; ++k) {
            std::string const lName = "N" + std::to_string(k);
            std::string const lParent = k ? "N" + std::to_string(k - 1) : "";
            // One key in each track is the most economical way to write an animated node, and
            // tests that the read does not turn each of them into nine curve keys.
            f.ObjectNode(lName.c_str(), "", lParent.c_str(), 1, 1, 1);
        }
        ASSERT_TRUE(f.Save(lChain));
    }
    {
        File f;
        for (int k = 0; k < kCount; ++k) {
            float const x = static_cast<float>(k);
            // Each triangle has its own object and its own three vertices, so the totals below
            // follow directly: 1500 meshes, 4500 control points and 1500 polygons.
            f.Mesh(("M" + std::to_string(k)).c_str(), {x, 0, 0, x + 1, 0, 0, x, 1, 0}, {0, 1, 2});
        }
        ASSERT_TRUE(f.Save(lObjects));
    }
    {
        Import i(lChain);
        ASSERT_TRUE(i.R().mOk);
        auto const lNodes = vyntest::scenedump_detail::WalkNodes(i.Scene().GetRootNode(), nullptr);
        // The extra node is the scene's root, which the walk also returns. In a single chain the
        // last node returned is the deepest one, so its depth must equal the number of nodes in
        // the file.
        EXPECT_EQ(static_cast<size_t>(kCount + 1), lNodes.size());
        EXPECT_EQ(kCount, lNodes.back().second);  // one chain, as deep as the file
        // One key a track is a static value: no keys at all.
        EXPECT_EQ(0, SceneKeys3ds(i.Scene()));
    }
    {
        Import i(lObjects);
        ASSERT_TRUE(i.R().mOk);
        EXPECT_EQ(kCount, i.Scene().GetRootNode()->GetChildCount());
        int64_t lPoints = 0, lPolygons = 0;
        for (int k = 0; k < i.Scene().GetRootNode()->GetChildCount(); ++k) {
            KVynMesh* lMesh = i.Scene().GetRootNode()->GetChild(k)->GetMesh();
            ASSERT_NE(nullptr, lMesh);
            lPoints += lMesh->GetControlPointsCount();
            lPolygons += lMesh->GetPolygonCount();
        }
        EXPECT_EQ(3 * kCount, lPoints);
        EXPECT_EQ(kCount, lPolygons);
        EXPECT_EQ(0, SceneKeys3ds(i.Scene()));
    }
}

}  // namespace

namespace {

// An object of one triangle from x pX to pX + 1, its chunks byte by byte so
// that its name can be longer than the toolkit's fields.
void LongNamedTriangle(ftk3dstest::Bytes& b, char const* pName, float pX) {
    // Expects an open 0x3D3D chunk in b. The object chunk holds the name and a mesh chunk, which
    // in turn holds a list of 3 vertices and a list of 1 face. The two lists are closed one by
    // one, and the last line closes mesh and object.
    b.Begin(0x4000).Text(pName).Begin(0x4100);
    b.Begin(0x4110).U16(3);
    for (float const v : {pX, 0.0f, 0.0f, pX + 1.0f, 0.0f, 0.0f, pX, 1.0f, 0.0f}) b.F32(v);
    b.End();
    b.Begin(0x4120).U16(1).U16(0).U16(1).U16(2).U16(7).End();
    b.End().End();
}

// Writes the same layout as HandNodes but into a chunk the caller has opened, so it can follow the
// objects in one file. Both of its own chunks are closed on return.
void LongNamedNode(ftk3dstest::Bytes& b, uint16_t pId, char const* pName, uint16_t pParent) {
    b.Begin(0xB002).Begin(0xB030).U16(pId).End();
    b.Begin(0xB010).Text(pName).U16(0).U16(0).U16(pParent).End().End();
}

// The x extent of a node's mesh, in the scene's units.
std::pair<double, double> ExtentX(KVynNode* pNode) {
    KVynMesh* lMesh = pNode ? pNode->GetMesh() : nullptr;
    // A missing or empty mesh gives a maximum below the minimum, which no real mesh can produce.
    if (!lMesh || lMesh->GetControlPointsCount() == 0) return {0.0, -1.0};
    // Starts from the first point instead of from 0, because a mesh that lies wholly on one side
    // of the origin would otherwise have its extent stretched to include it.
    double lMin = lMesh->GetControlPoints()[0][0], lMax = lMin;
    for (int i = 1; i < lMesh->GetControlPointsCount(); ++i) {
        lMin = std::min(lMin, lMesh->GetControlPoints()[i][0]);
        lMax = std::max(lMax, lMesh->GetControlPoints()[i][0]);
    }
    return {lMin, lMax};
}

}  // namespace

// Names longer than the toolkit's fields, as other software writes them:
// each object keeps its whole name and its own geometry, a parent is found
// by its whole name, a map keeps its whole file name.
TEST(KVynReader3DS, WholeNamesFromTheFile) {
    struct Row {
        char const* mName;
        bool mKeyframes;
    } const kRows[] = {{"objects only", false}, {"with key-frame nodes, the second under the first", true}};
    for (Row const& lRow : kRows) {
        SCOPED_TRACE(lRow.mName);
        vyntest::TempDir lDir;
        std::string const lPath = lDir.File("blender.3ds");
        ftk3dstest::Bytes b;
        b.Begin(0x4D4D).Begin(0x3D3D);
        // The chunks are nested as material, then its name, then the map with the file name
        // inside. The three closing calls on the next line end the file name, the map and the
        // material.
        b.Begin(0xAFFF).Begin(0xA000).Text("Wood").End();
        b.Begin(0xA200).Begin(0xA300).Text("wood_diffuse_texture.png").End().End().End();
        // The two names agree in their first ten characters and differ only in the last of 13. A
        // reader that cut them to "Icosphere." could not tell the objects apart, and the places 0
        // and 10 along x show which geometry each node received.
        LongNamedTriangle(b, "Icosphere.001", 0.0f);
        LongNamedTriangle(b, "Icosphere.002", 10.0f);
        b.End();
        if (lRow.mKeyframes) {
            b.Begin(0xB000);
            // The first node has 0xFFFF for no parent, the second gives id 0. Turning that id into
            // a parent needs the full name, since both names are alike where they would be cut.
            LongNamedNode(b, 0, "Icosphere.001", 0xFFFF);
            LongNamedNode(b, 1, "Icosphere.002", 0);
            b.End();
        }
        b.End();
        ASSERT_TRUE(vyntest::WriteBytes(lPath, b.Data()));

        Import i(lPath);
        ASSERT_TRUE(i.R().mOk) << i.R().mMessage;
        EXPECT_EQ("", i.R().mFaults);
        // Whole names need no renaming, so the import must not leave any message at all.
        EXPECT_EQ("", i.R().mMessage);
        KVynNode* lFirst = i.Node("Icosphere.001");
        KVynNode* lSecond = i.Node("Icosphere.002");
        ASSERT_TRUE(lFirst && lSecond);
        EXPECT_NEAR(0.0, ExtentX(lFirst).first, 1e-5);
        EXPECT_NEAR(2.54, ExtentX(lFirst).second, 1e-5);
        // The second triangle runs from x = 10 to 11, which at 2.54 is 25.4 to 27.94. The first
        // ends at 2.54, so exchanged meshes would fail here.
        EXPECT_NEAR(25.4, ExtentX(lSecond).first, 1e-5);
        EXPECT_NEAR(27.94, ExtentX(lSecond).second, 1e-5);
        EXPECT_EQ(lRow.mKeyframes ? lFirst : i.Scene().GetRootNode(), lSecond->GetParent());
        KVynTexture* lMap = i.Manager().FindKVynTexture("wood_diffuse_texture.png");
        ASSERT_TRUE(lMap);
        EXPECT_STREQ("wood_diffuse_texture.png", lMap->GetRelativeFileName());
        EXPECT_EQ(lDir.File("wood_diffuse_texture.png"), lMap->GetFileName());
    }
}

// Names the file holds cut to the same text (as a writer that cuts them
// leaves them): each object still gets its own geometry, under a name made unique, and one warning counts them.
TEST(KVynReader3DS, CutNamesMadeUnique) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("cut.3ds");
    ftk3dstest::Bytes b;
    b.Begin(0x4D4D).Begin(0x3D3D);
    // Three objects with exactly the same name, told apart only by where they start along x.
    for (float const x : {0.0f, 10.0f, 20.0f}) LongNamedTriangle(b, "Icosphere.", x);
    b.End().End();
    ASSERT_TRUE(vyntest::WriteBytes(lPath, b.Data()));
    Import i(lPath);
    ASSERT_TRUE(i.R().mOk) << i.R().mMessage;
    // The first object keeps its name, so only two were changed. The whole message is compared,
    // line break included, which rules out a separate warning for each object.
    EXPECT_EQ("Object names the file repeats or cuts made unique: 2\n", i.R().mMessage);
    char const* const kNames[] = {"Icosphere.", "Icosphere.1", "Icosphere.2"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(kNames[k]);
        KVynNode* lNode = i.Node(kNames[k]);
        ASSERT_TRUE(lNode);
        // Ties each made-up name to its geometry in file order: the starts 0, 10 and 20 become 0,
        // 25.4 and 50.8. If one mesh were used for all three nodes, the names alone would still
        // look right.
        EXPECT_NEAR(25.4 * k, ExtentX(lNode).first, 1e-5);
    }
}
