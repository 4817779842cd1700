// Transform values: rotation orders, quaternions, the composed local
// matrix, pivots, joint orient and limits.
#include <gtest/gtest.h>

#include <cmath>

#include "vesk/mfnikjoint.h"
#include "vesk/mfntransform.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;

// The fixture adds nothing of its own; tests that create nodes through commands use it, while the
// pure rotation and matrix tests below run as plain TEST without a scene.
class MFnTransformTest : public vesktest::VeskTest {};

// Results are compared as matrices, not as angles, because several angle triples describe the same
// rotation and decompose may return another one than it was given.
TEST(MEulerRotation, EveryOrderRoundTrips) {
    // The second and third triples turn Y by +-90 degrees, which is gimbal lock for the orders
    // with Y in the middle; the last puts X just 0.01 short of a half turn.
    const double lAngles[][3] = {{0.3, -0.7, 1.1}, {0.0, M_PI / 2.0, 0.4}, {0.2, -M_PI / 2.0, -0.9}, {M_PI - 0.01, 0.2, -2.5}};
    for (int o = 0; o < 6; ++o) {
        MEulerRotation::RotationOrder lOrder = static_cast<MEulerRotation::RotationOrder>(o);
        for (const auto& a : lAngles) {
            MEulerRotation e(a[0], a[1], a[2], lOrder);
            MEulerRotation back = MEulerRotation::decompose(e.asMatrix(), lOrder);
            EXPECT_TRUE(back.asMatrix().isEquivalent(e.asMatrix(), 1e-9)) << "order " << o;
            EXPECT_TRUE(e.asQuaternion().asMatrix().isEquivalent(e.asMatrix(), 1e-9)) << "order " << o;
            for (int p = 0; p < 6; ++p)
                EXPECT_TRUE(e.reorder(static_cast<MEulerRotation::RotationOrder>(p)).asMatrix().isEquivalent(e.asMatrix(), 1e-9));
        }
    }
    // Gimbal lock in every order: the middle axis at +-90 degrees.
    const int kMiddle[6] = {1, 2, 0, 2, 0, 1};
    for (int o = 0; o < 6; ++o)
        for (double lSign : {1.0, -1.0}) {
            double a[3] = {0.3, -0.6, 0.9};
            // Order 1 has Z in the middle, so its angles become {0.3, -0.6, +-pi/2}; the outer two
            // axes then coincide and the angles are no longer unique.
            a[kMiddle[o]] = lSign * M_PI / 2.0;
            MEulerRotation e(a[0], a[1], a[2], static_cast<MEulerRotation::RotationOrder>(o));
            EXPECT_TRUE(MEulerRotation::decompose(e.asMatrix(), e.order).asMatrix().isEquivalent(e.asMatrix(), 1e-9)) << "order " << o;
        }
    // XYZ for row vectors: X turns first.
    MMatrix m = MEulerRotation(0.0, 0.0, M_PI / 2.0).asMatrix();
    // The point stands on the left of the matrix, so a quarter turn about Z takes (1,0,0) to
    // (0,1,0); a transposed matrix would give y = -1.
    MPoint p = MPoint(1, 0, 0) * m;
    EXPECT_NEAR(p.y, 1.0, 1e-12);
    MQuaternion q(M_PI / 2.0, MVector(0, 0, 1));
    EXPECT_TRUE(q.asMatrix().isEquivalent(m, 1e-12));
}

// Only the recomposed matrix and the translation are compared, so the test does not fix which
// scale, shear and angles come out. The negative Z scale makes the determinant 2 * 3 * -0.5 = -3,
// a mirroring that a rotation alone cannot express.
TEST(MTransformationMatrix, TakesMatricesApart) {
    MTransformationMatrix lIn;
    double s[3] = {2.0, 3.0, -0.5};
    double sh[3] = {0.1, 0.2, 0.3};
    double r[3] = {0.4, -0.2, 1.3};
    lIn.setScale(s);
    lIn.setShear(sh);
    lIn.setRotation(r, MTransformationMatrix::kZXY);
    lIn.setTranslation(MVector(5, 6, 7));
    MMatrix m = lIn.asMatrix();
    MTransformationMatrix lOut;
    lOut.reorderRotation(MTransformationMatrix::kZXY);
    lOut = m;
    EXPECT_TRUE(lOut.asMatrix().isEquivalent(m, 1e-9));
    EXPECT_EQ(lOut.getTranslation(), MVector(5, 6, 7));
    MStatus lStatus;
    // The second row is all zero, so the determinant is zero and no inverse exists; inverse must
    // say so through its status.
    double z[4][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    MMatrix(z).inverse(&lStatus);
    EXPECT_FALSE(lStatus);
}

TEST_F(MFnTransformTest, LocalMatrixFromPlugs) {
    // Rotation order 3 reads back as kXZY below. setAttr takes degrees, while the function set
    // answers radians: 10 becomes about 0.1745.
    Cmd("createNode joint -n j; setAttr j.t 1 2 3; setAttr j.r 10 20 30; setAttr j.ro 3; setAttr j.jo 0 90 0; setAttr j.rp 1 0 0");
    MSelectionList lList;
    lList.add("j");
    MObject lJoint;
    lList.getDependNode(0, lJoint);
    MFnIkJoint lFn(lJoint);
    EXPECT_EQ(lFn.rotationOrder(), MTransformationMatrix::kXZY);
    MEulerRotation e;
    lFn.getRotation(e);
    EXPECT_EQ(e.order, MEulerRotation::kXZY);
    EXPECT_NEAR(e.x, 10.0 * M_PI / 180.0, 1e-12);
    MEulerRotation o;
    lFn.getOrientation(o);
    EXPECT_NEAR(o.y, M_PI / 2.0, 1e-12);
    // -Rp * R * Jo * Rp * T for row vectors.
    MMatrix lRp;
    // With row vectors the translation sits in the bottom row, so this matrix moves by the pivot
    // (1,0,0).
    lRp(3, 0) = 1.0;
    MMatrix lExpected = lRp.inverse() * e.asMatrix() * o.asMatrix() * lRp;
    // Adding to the bottom row equals multiplying by T on the right, since the last column is 0,
    // 0, 0, 1.
    lExpected(3, 0) += 1.0;
    lExpected(3, 1) += 2.0;
    lExpected(3, 2) += 3.0;
    EXPECT_TRUE(lFn.transformationMatrix().isEquivalent(lExpected, 1e-12));
    // Setting the rotation as a quaternion keeps the node's order.
    MQuaternion q(0.7, MVector(1, 2, 3));
    EXPECT_TRUE(lFn.setRotationQuaternion(q.x, q.y, q.z, q.w));
    lFn.getRotation(e);
    EXPECT_TRUE(e.asMatrix().isEquivalent(q.asMatrix(), 1e-9));
    // Reordering keeps the orientation.
    EXPECT_TRUE(lFn.setRotationOrder(MTransformationMatrix::kZYX, true));
    MEulerRotation f;
    lFn.getRotation(f);
    EXPECT_EQ(f.order, MEulerRotation::kZYX);
    EXPECT_TRUE(f.asMatrix().isEquivalent(q.asMatrix(), 1e-9));
}

TEST_F(MFnTransformTest, LimitsAndSpaces) {
    Cmd("createNode transform -n t");
    MSelectionList lList;
    lList.add("t");
    MDagPath lPath;
    lList.getDagPath(0, lPath);
    MFnTransform lFn(lPath);
    EXPECT_FALSE(lFn.isLimited(MFnTransform::kRotateMaxY));
    // The value and its enable flag are separate, so both calls are needed before the limit reads
    // back as on.
    EXPECT_TRUE(lFn.setLimit(MFnTransform::kRotateMaxY, 1.5));
    EXPECT_TRUE(lFn.enableLimit(MFnTransform::kRotateMaxY, true));
    EXPECT_TRUE(lFn.isLimited(MFnTransform::kRotateMaxY));
    EXPECT_EQ(lFn.limitValue(MFnTransform::kRotateMaxY), 1.5);
    EXPECT_EQ(Cmd("getAttr t.maxRotateLimitEnableY"), "1");
    MStatus lStatus;
    lFn.limitValue(MFnTransform::kShearMaxXY, &lStatus);
    EXPECT_EQ(lStatus.statusCode(), MStatus::kInvalidParameter);
    // Setting in world space is refused, though reading in world space works below: t has no
    // parent, so its world translation equals its local one.
    EXPECT_EQ(lFn.setTranslation(MVector(1, 0, 0), MSpace::kWorld).statusCode(), MStatus::kInvalidParameter);
    lFn.setTranslation(MVector(4, 0, 0), MSpace::kTransform);
    EXPECT_EQ(lFn.getTranslation(MSpace::kWorld), MVector(4, 0, 0));
    lFn.setRotateOrientation(MEulerRotation(0.5, 0, 0).asQuaternion(), MSpace::kTransform);
    // The quaternion carries 0.5 radians and getAttr answers degrees, about 28.65.
    EXPECT_NEAR(std::stod(Cmd("getAttr t.rotateAxisX")), 0.5 * 180.0 / M_PI, 1e-9);
}

}  // namespace
