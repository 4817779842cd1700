/*
 * Carries values between the host's transforms, plugs and dependency graph and the toolkit's
 * matrices, curves and strings. Helpers in the unnamed namespaces do the shared work: matrices are
 * copied into plain 4x4 arrays, where products and inverses are computed, and other helpers read
 * or write angle plugs and look for keyed curves. The bind pose methods build on these and on
 * SetPlugMatrix, and the writing one calls the reading one for the parent's matrix. A host write
 * to a transform that fails is handed to DebugCheckStatus, and the writes after it still run.
 */
#include "host/vynveskutility.h"

#include <cstring>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "host/vynveskdebug.h"
#include "host/vynveskgraph.h"
#include "host/vynveskmatrixops.h"
#include "host/vynvesknode.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnmatrixdata.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace {

// 180 / pi and its inverse pi / 180. The angle plugs hold radians while callers of this class work
// in degrees, so 90 degrees is written as 90 * 0.01745... = 1.5708.
double const kRadiansToDegrees = 57.29577951308232;
double const kDegreesToRadians = 0.017453292519943295;

// The order X, Y, Z matters: GetDegrees and SetDegrees pair entry i with component i of the point.
char const* const kRotateAxisPlugs[3] = {"rotateAxisX", "rotateAxisY", "rotateAxisZ"};
char const* const kJointOrientPlugs[3] = {"jointOrientX", "jointOrientY", "jointOrientZ"};
char const* const kTransformPlugs[9] = {"translateX", "translateY", "translateZ", "rotateX", "rotateY",
                                        "rotateZ",    "scaleX",     "scaleY",     "scaleZ"};

void ToArray(KVynMatrix const& pMatrix, double pOut[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pOut[i][j] = pMatrix.Get(i, j);
}

void FromArray(double const pValues[4][4], KVynMatrix& pMatrix) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pMatrix.Set(i, j, pValues[i][j]);
}

// Fills a KgeAMatrix cell by cell and assigns it over. The KVynXMatrix is needed because callers
// take the rotation, translation and scale apart with its GetQ, GetT and GetS.
KVynXMatrix ToXMatrix(double const pValues[4][4]) {
    KgeAMatrix lAffine;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) lAffine.m[i][j] = pValues[i][j];
    KVynXMatrix lMatrix;
    lMatrix = lAffine;
    return lMatrix;
}

// Radians of the three plugs found, as degrees.
void GetDegrees(MFnTransform const& pTransform, char const* const* pNames, MPoint& pPoint) {
    pPoint = MPoint(0.0, 0.0, 0.0, 1.0);
    // Pointers into pPoint let the loop store by index. A plug that is missing or cannot be read
    // leaves the 0 set above, and the other two are still read.
    double* lComponents[3] = {&pPoint.x, &pPoint.y, &pPoint.z};
    for (int i = 0; i < 3; ++i) {
        MStatus lStatus;
        MPlug lPlug = pTransform.findPlug(pNames[i], &lStatus);
        double lValue = 0.0;
        if (lStatus && lPlug.getValue(lValue)) *lComponents[i] = lValue;
    }
    pPoint *= kRadiansToDegrees;
}

// Each plug found takes its value once: whether an angle plug takes a
// value never depends on the value, so no zero is written first.
void SetDegrees(MFnTransform const& pTransform, char const* const* pNames, MPoint const& pPoint) {
    double const lComponents[3] = {pPoint.x, pPoint.y, pPoint.z};
    for (int i = 0; i < 3; ++i) {
        MStatus lStatus;
        MPlug lPlug = pTransform.findPlug(pNames[i], &lStatus);
        // A plug that refuses its value is reported and the loop goes on, so the point may end up
        // only partly written.
        if (lStatus) DebugCheckStatus(lPlug.setValue(lComponents[i] * kDegreesToRadians));
    }
}

bool HasKeyedCurve(MPlug const& pPlug) {
    MStatus lStatus;
    // Attaching to the plug fails when no animation curve is found for it, which counts as not
    // animated rather than as an error.
    MFnAnimCurve lCurve(pPlug, &lStatus);
    if (!lStatus) return false;
    unsigned const lKeys = lCurve.numKeys(&lStatus);
    // A curve without keys does not count as animation, and neither does one whose key count
    // cannot be read.
    return lStatus && lKeys >= 1;
}

// A matrix plug's value through its matrix data; false unless it holds a
// finite matrix.
bool ReadMatrixPlug(MPlug const& pPlug, KVynMatrix& pMatrix) {
    // The value of a matrix plug is a data object, so it is fetched as an MObject and opened with
    // MFnMatrixData. Each step can fail when the plug holds another kind of data.
    MObject lData;
    if (!pPlug.getValue(lData)) return false;
    MStatus lStatus;
    MFnMatrixData lMatrixData(lData, &lStatus);
    if (!lStatus) return false;
    MMatrix const lMatrix = lMatrixData.matrix(&lStatus);
    if (!lStatus) return false;
    double lValues[4][4];
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j) lValues[i][j] = lMatrix(i, j);
    // Tested before the copy, so pMatrix keeps its old content on every false return.
    if (!VynVeskMatrixIsFinite(lValues)) return false;
    FromArray(lValues, pMatrix);
    return true;
}

// Tells whether the array plug already has an element at this logical index. Logical indices can
// have gaps: with elements 0, 2 and 5, index 2 is found and index 1 is not, although the array has
// three elements.
bool HasElement(MPlug const& pArray, unsigned pIndex) {
    std::vector<int> lIndices;
    MStatus lStatus;
    pArray.getExistingArrayAttributeIndices(lIndices, &lStatus);
    if (!lStatus) return false;
    // The sign is tested before the cast, since a negative index would turn into a large unsigned
    // one.
    for (int lIndex : lIndices)
        if (lIndex >= 0 && static_cast<unsigned>(lIndex) == pIndex) return true;
    return false;
}

std::string ReplaceAll(char const* pText, char const* pFind, char const* pReplacement) {
    std::string lText(pText ? pText : "");
    // An empty search text is found at every position without moving lFrom forward, so the loop
    // below would not end.
    if (!pFind || !*pFind) return lText;
    std::string const lFind(pFind);
    std::string const lReplacement(pReplacement ? pReplacement : "");
    std::string lResult;
    lResult.reserve(lText.size());
    size_t lFrom = 0;
    // Copies the text before each match, then the replacement, and goes on behind the match.
    // Replacing "aa" by "b" in "aaa" matches at 0, continues at 2 and finds no more; the rest "a"
    // is appended below, giving "ba".
    for (;;) {
        size_t const lAt = lText.find(lFind, lFrom);
        if (lAt == std::string::npos) break;
        lResult.append(lText, lFrom, lAt - lFrom);
        lResult += lReplacement;
        lFrom = lAt + lFind.size();
    }
    lResult.append(lText, lFrom, std::string::npos);
    return lResult;
}

}  // namespace

// ---- Unit ratios -------------------------------------------------------------------------

double VynVeskUtility::DistanceUnitRatio() { return DistanceUnitRatio(static_cast<int>(MDistance::uiUnit())); }

// Multiply a length in host units by this to get centimetres, or divide centimetres by it to go
// back: code 8 gives 100, so 2.5 units are 250 cm.
double VynVeskUtility::DistanceUnitRatio(int pHostDistanceUnit) {
    switch (pHostDistanceUnit) {
        case 1: return 2.54;
        case 2: return 30.48;
        case 3: return 91.44;
        case 4: return 160934.4;
        case 5: return 0.1;
        case 6: return 1.0;
        case 7: return 100000.0;
        case 8: return 100.0;
        default: return 1.0;
    }
}

// Reads the user-interface unit on each call, so a ratio kept by a caller goes stale when the user
// changes the unit.
double VynVeskUtility::TimeUnitRatio() { return TimeUnitRatio(static_cast<int>(MTime::uiUnit())); }

// Divide a time in host units by this to get seconds: code 6 gives 24, so 48 units are 48 / 24 = 2
// seconds. Code 1 gives 1/3600, so 2 units are 7200 seconds.
double VynVeskUtility::TimeUnitRatio(int pHostTimeUnit) {
    switch (pHostTimeUnit) {
        case 1: return 1.0 / 3600.0;
        case 2: return 1.0 / 60.0;
        case 3: return 1.0;
        case 4: return 1000.0;
        case 5: return 15.0;
        case 6: return 24.0;
        case 7:
        case 8: return 30.0;
        case 9: return 48.0;
        case 10: return 50.0;
        case 11: return 60.0;
        default: return 1.0;
    }
}

// ---- Rotate axis, joint orient, rotation order --------------------------------------------

void VynVeskUtility::GetRotateAxis(MFnTransform const& pTransform, MPoint& pPoint) {
    GetDegrees(pTransform, kRotateAxisPlugs, pPoint);
}

void VynVeskUtility::GetJointOrient(MFnTransform const& pTransform, MPoint& pPoint) {
    GetDegrees(pTransform, kJointOrientPlugs, pPoint);
}

void VynVeskUtility::SetRotateAxis(MFnTransform const& pTransform, MPoint const& pPoint) {
    SetDegrees(pTransform, kRotateAxisPlugs, pPoint);
}

void VynVeskUtility::SetJointOrient(MFnTransform const& pTransform, MPoint const& pPoint) {
    SetDegrees(pTransform, kJointOrientPlugs, pPoint);
}

// The codes do not follow a regular pattern against the toolkit's names, so the pairs are spelled
// out instead of cast.
bool VynVeskUtility::RotationOrderFromHost(int pHostOrder, ERotationOrder& pOrder) {
    switch (pHostOrder) {
        case 1: pOrder = kEulerXYZ; return true;
        case 2: pOrder = kEulerYZX; return true;
        case 3: pOrder = kEulerZXY; return true;
        case 4: pOrder = kEulerXZY; return true;
        case 5: pOrder = kEulerYXZ; return true;
        case 6: pOrder = kEulerZYX; return true;
        default: return false;
    }
}

ERotationOrder VynVeskUtility::GetRotationOrder(MFnTransform const& pTransform) {
    ERotationOrder lOrder = kEulerXYZ;
    MStatus lStatus;
    int const lHostOrder = static_cast<int>(pTransform.rotationOrder(&lStatus));
    // The result can be ignored because lOrder is left at XYZ when the code is not listed. A
    // failed query ends in XYZ as well.
    if (lStatus) RotationOrderFromHost(lHostOrder, lOrder);
    return lOrder;
}

// ---- Transform matrices ------------------------------------------------------------------

void VynVeskUtility::SetMFnTransformNode(MFnTransform& pTransform, KVynMatrix& pMatrix) {
    double lValues[4][4];
    ToArray(pMatrix, lValues);
    // Splits the matrix into quaternion, translation and scale, which are written one after the
    // other in transform space. Shear has no setter here, so a sheared matrix is not reproduced
    // exactly.
    KVynXMatrix const lMatrix = ToXMatrix(lValues);
    KVynQuaternion const lQ = lMatrix.GetQ();
    KVynVector4 const lT = lMatrix.GetT();
    KVynVector4 const lS = lMatrix.GetS();
    DebugCheckStatus(pTransform.setRotationQuaternion(lQ[0], lQ[1], lQ[2], lQ[3], MSpace::kTransform));
    DebugCheckStatus(pTransform.setTranslation(MVector(lT[0], lT[1], lT[2]), MSpace::kTransform));
    double const lScale[3] = {lS[0], lS[1], lS[2]};
    DebugCheckStatus(pTransform.setScale(lScale));
}

namespace {

// Whether the plug or one of its children receives a connection.
bool IsDriven(MFnTransform const& pTransform, char const* pName) {
    MStatus lStatus;
    MPlug const lPlug = pTransform.findPlug(pName, &lStatus);
    if (!lStatus) return false;
    // A connection can enter at the compound plug or at one axis, and the compound is not itself a
    // destination when only a child such as translateX is connected. Both levels have to be asked.
    if (lPlug.isDestination()) return true;
    unsigned const lCount = lPlug.numChildren();
    for (unsigned i = 0; i < lCount; ++i)
        if (lPlug.child(i).isDestination()) return true;
    return false;
}

}  // namespace

int VynVeskUtility::SetMFnTransformNodeUndriven(MFnTransform& pTransform, KVynMatrix& pMatrix) {
    // The three answers are taken before anything is written and decide for a whole part at a
    // time. With only rotateX connected, the rotation is skipped on all three axes, translation
    // and scale are set, and 1 is returned.
    bool const lT = IsDriven(pTransform, "translate");
    bool const lR = IsDriven(pTransform, "rotate");
    bool const lS = IsDriven(pTransform, "scale");
    if (!lT && !lR && !lS) {
        SetMFnTransformNode(pTransform, pMatrix);
        return 0;
    }
    double lValues[4][4];
    ToArray(pMatrix, lValues);
    KVynXMatrix const lMatrix = ToXMatrix(lValues);
    if (!lR) {
        KVynQuaternion const lQ = lMatrix.GetQ();
        DebugCheckStatus(pTransform.setRotationQuaternion(lQ[0], lQ[1], lQ[2], lQ[3], MSpace::kTransform));
    }
    if (!lT) {
        KVynVector4 const lV = lMatrix.GetT();
        DebugCheckStatus(pTransform.setTranslation(MVector(lV[0], lV[1], lV[2]), MSpace::kTransform));
    }
    if (!lS) {
        KVynVector4 const lV = lMatrix.GetS();
        double const lScale[3] = {lV[0], lV[1], lV[2]};
        DebugCheckStatus(pTransform.setScale(lScale));
    }
    return (lT ? 1 : 0) + (lR ? 1 : 0) + (lS ? 1 : 0);
}

void VynVeskUtility::GetMFnTransformNode(MFnTransform& pTransform, KVynMatrix& pMatrix) {
    // Starts from unit scale and the identity quaternion (0, 0, 0, 1), so a getter that fails
    // without writing still leaves usable values for SetTQS.
    double lScale[3] = {1.0, 1.0, 1.0};
    DebugCheckStatus(pTransform.getScale(lScale));
    double lX = 0.0, lY = 0.0, lZ = 0.0, lW = 1.0;
    DebugCheckStatus(pTransform.getRotationQuaternion(lX, lY, lZ, lW, MSpace::kTransform));
    MStatus lStatus;
    MVector const lT = pTransform.getTranslation(MSpace::kTransform, &lStatus);
    DebugCheckStatus(lStatus);
    pMatrix.SetTQS(KVynVector4(lT.x, lT.y, lT.z, 1.0), KVynQuaternion(lX, lY, lZ, lW),
                   KVynVector4(lScale[0], lScale[1], lScale[2], 1.0));
}

void VynVeskUtility::RemovePreAndPostFromRotation(KVynNode* pNode, KVynMatrix& pMatrix) {
    if (!pNode) return;
    KVynVector4 const lZero(0.0, 0.0, 0.0, 1.0);
    KVynVector4 const lUnit(1.0, 1.0, 1.0, 1.0);
    double lPre[4][4], lPost[4][4], lM[4][4];
    // Pre- and post-rotation become pure rotation matrices, with zero translation and unit scale,
    // so that they can be multiplied with the node's matrix.
    ToArray(KVynMatrix(lZero, pNode->ReadPivotSet(KVynNode::kSourcePivotSet).mPreRotation, lUnit), lPre);
    ToArray(KVynMatrix(lZero, pNode->ReadPivotSet(KVynNode::kSourcePivotSet).mPostRotation, lUnit), lPost);
    ToArray(pMatrix, lM);
    // Pure rotations: always invertible.
    VynVeskMatrixInverse(lPre, lPre);
    // The inverse overwrites its own input here, and the second product below reads and writes
    // lProduct. Both matrix helpers must therefore go on accepting an output that is also an
    // input.
    VynVeskMatrixInverse(lPost, lPost);
    double lProduct[4][4];
    VynVeskMatrixProduct(lPost, lM, lProduct);
    VynVeskMatrixProduct(lProduct, lPre, lProduct);
    // Only the rotation comes from the product. Translation and scale are taken from the matrix as
    // given, because multiplying by the inverse rotations also turns the translation.
    KVynQuaternion const lRotation = ToXMatrix(lProduct).GetQ();
    KVynXMatrix const lGiven = ToXMatrix(lM);
    KVynVector4 lT = lGiven.GetT();
    // The fourth components are set to 1, the same form that GetMFnTransformNode passes to SetTQS.
    lT[3] = 1.0;
    KVynVector4 lS = lGiven.GetS();
    lS[3] = 1.0;
    pMatrix.SetTQS(lT, lRotation, lS);
}

// ---- Animation tests ---------------------------------------------------------------------

bool VynVeskUtility::IsAnimated(MFnTransform& pTransform) { return IsTransformAnimated(pTransform); }

// Looks at the nine single-axis plugs and stops at the first with a keyed curve. Curves on other
// attributes, such as visibility, have no effect on the answer.
bool VynVeskUtility::IsTransformAnimated(MFnTransform& pTransform) {
    for (char const* lName : kTransformPlugs) {
        MStatus lStatus;
        MPlug lPlug = pTransform.findPlug(lName, &lStatus);
        if (lStatus && HasKeyedCurve(lPlug)) return true;
    }
    return false;
}

bool VynVeskUtility::IsUserPropertiesAnimated(MFnTransform& pTransform) {
    MStatus lStatus;
    unsigned const lCount = pTransform.attributeCount(&lStatus);
    if (!lStatus) return false;
    for (unsigned i = 0; i < lCount; ++i) {
        MObject const lAttribute = pTransform.attribute(i, &lStatus);
        // Attributes of another API type are passed over, even when they have keys. An attribute
        // that cannot be read is skipped too, without ending the search.
        if (!lStatus || lAttribute.apiType() != MFn::kNumericAttribute) continue;
        // Leaves the attributes added to this node itself. Those that belong to its node type
        // would otherwise count as user properties.
        if (pTransform.attributeClass(lAttribute) != MFnDependencyNode::kLocalDynamicAttr) continue;
        MPlug lPlug = pTransform.findPlug(lAttribute, &lStatus);
        if (lStatus && HasKeyedCurve(lPlug)) return true;
    }
    return false;
}

// ---- Dependency graph --------------------------------------------------------------------

bool VynVeskUtility::GetDependencyOfThisType(MObject* pStart, unsigned pType, MObject* pFound,
                                             MItDependencyGraph::Direction pDirection, MFn::Type pFilter) {
    if (!pStart || !pFound) return false;
    MStatus lStatus;
    MItDependencyGraph lWalk(*pStart, pFilter, pDirection, MItDependencyGraph::kDepthFirst,
                             MItDependencyGraph::kNodeLevel, &lStatus);
    if (!lStatus) return false;
    while (!lWalk.isDone()) {
        MObject const lItem = lWalk.currentItem(&lStatus);
        // pFilter limits what the iterator visits, while pType decides what is accepted. A filter
        // that shuts out nodes of pType makes the search fail even when such nodes are connected.
        if (lStatus && lItem.hasFn(static_cast<MFn::Type>(pType))) {
            *pFound = lItem;
            return true;
        }
        if (!lWalk.next()) return false;
    }
    return false;
}

bool VynVeskUtility::GetDependencyOfThisTypeAndName(MObject* pStart, unsigned pType, char const* pName, MObject* pFound,
                                                    MItDependencyGraph::Direction pDirection, MFn::Type pFilter) {
    if (!pName || !pFound) return false;
    // A local holder keeps *pFound untouched when the type matches but the name does not. The
    // search is not resumed after a wrong name, so a later node with the right type and name is
    // not reported.
    MObject lFound;
    if (!GetDependencyOfThisType(pStart, pType, &lFound, pDirection, pFilter)) return false;
    MStatus lStatus;
    MFnDependencyNode lNode(lFound, &lStatus);
    if (!lStatus || lNode.name() != pName) return false;
    *pFound = lFound;
    return true;
}

// ---- Bind poses --------------------------------------------------------------------------

bool VynVeskUtility::GetBindPoseMatrix(VynVeskNode* pNode, KVynMatrix& pMatrix) {
    MDagPath* lPath = pNode ? pNode->GetDagPath() : nullptr;
    if (!lPath) return false;
    MStatus lStatus;
    MObject lObject = lPath->node(&lStatus);
    if (!lStatus) return false;
    MFnDependencyNode lNode(lObject, &lStatus);
    if (!lStatus) return false;
    MPlug lPlug = lNode.findPlug("bindPose", &lStatus);
    // Without a plug of its own, the node's matrix is looked up in the pose it belongs to. lIndex
    // is the node's place there, and a negative value means that no pose lists it.
    if (!lStatus) {
        MObject lPose;
        int const lIndex = GetIndexOfPlugInDagPose(lObject, lPose, true);
        if (lIndex < 0) return false;
        MPlug lMatrices = MFnDependencyNode(lPose).findPlug("worldMatrix", &lStatus);
        // The element that pairs with the member, by logical index.
        if (!lStatus || !HasElement(lMatrices, static_cast<unsigned>(lIndex))) return false;
        lPlug = lMatrices.elementByLogicalIndex(static_cast<unsigned>(lIndex), &lStatus);
        if (!lStatus) return false;
    }
    return ReadMatrixPlug(lPlug, pMatrix);
}

bool VynVeskUtility::SetBindPoseMatrix(VynVeskNode* pNode, KVynMatrix& pMatrix) {
    MDagPath* lPath = pNode ? pNode->GetDagPath() : nullptr;
    if (!lPath) return false;
    double lM[4][4];
    ToArray(pMatrix, lM);
    double lInverse[4][4];
    // Serves only as a test that the matrix can be inverted; the result is not used. It comes
    // before any plug is touched, so a refused matrix leaves the scene as it was.
    if (!VynVeskMatrixInverse(lM, lInverse)) return false;
    MStatus lStatus;
    MObject lObject = lPath->node(&lStatus);
    if (!lStatus) return false;
    MFnDependencyNode lNode(lObject, &lStatus);
    if (!lStatus) return false;
    double lFlat[16];
    MPlug lPlug = lNode.findPlug("bindPose", &lStatus);
    // The node's own plug takes the global matrix as it is. Only the pose's "xformMatrix" needs
    // the local one worked out below.
    if (lStatus) {
        VynVeskMatrixToFlat(lM, lFlat);
        return SetPlugMatrix(lPlug, lFlat, false);
    }
    MObject lPose;
    int const lIndex = GetIndexOfPlugInDagPose(lObject, lPose, true);
    if (lIndex < 0) return false;
    // Local = global x (parent's global)^-1 for row vectors.
    double lLocal[4][4];
    // Starts as the global matrix, which stays in force when no bind matrix can be read for the
    // parent.
    ToArray(pMatrix, lLocal);
    KVynMatrix lParentMatrix;
    // The cast gives null for a missing parent or one of another class, and GetBindPoseMatrix
    // answers false for null. The parent's matrix is read as it stands now, so parents should be
    // set before their children.
    if (GetBindPoseMatrix(dynamic_cast<VynVeskNode*>(pNode->GetParent()), lParentMatrix)) {
        double lParent[4][4];
        ToArray(lParentMatrix, lParent);
        if (!VynVeskMatrixInverse(lParent, lParent)) return false;
        // With pure translations, a global x of 5 under a parent at 3 gives a local x of 5 - 3 =
        // 2.
        VynVeskMatrixProduct(lM, lParent, lLocal);
    }
    MPlug lMatrices = MFnDependencyNode(lPose).findPlug("xformMatrix", &lStatus);
    if (!lStatus) return false;
    MPlug lElement = lMatrices.elementByLogicalIndex(static_cast<unsigned>(lIndex), &lStatus);
    if (!lStatus) return false;
    VynVeskMatrixToFlat(lLocal, lFlat);
    return SetPlugMatrix(lElement, lFlat, false);
}

// ---- Plugs -------------------------------------------------------------------------------

MStatus VynVeskUtility::FindPlug(VynVeskNode& pNode, MPlug& pPlug, char const* pName) {
    return FindPlug(pNode.GetDagPath(), pPlug, pName);
}

MStatus VynVeskUtility::FindPlug(MDagPath* pPath, MPlug& pPlug, char const* pName) {
    if (!pPath || !pName) return MStatus(MStatus::kFailure);
    MStatus lStatus;
    MObject const lObject = pPath->node(&lStatus);
    if (!lStatus) return lStatus;
    MFnDependencyNode lNode(lObject, &lStatus);
    if (!lStatus) return lStatus;
    MPlug const lPlug = lNode.findPlug(pName, &lStatus);
    // The caller's plug is assigned only on success, so an earlier value survives a failed search.
    if (lStatus) pPlug = lPlug;
    return lStatus;
}

bool VynVeskUtility::GetPlug(MFnDependencyNode& pNode, char const* pName, MPlug& pPlug) {
    MStatus lStatus;
    MPlug const lPlug = pNode.findPlug(pName ? pName : "", &lStatus);
    if (!lStatus) {
        lStatus.perror(MString("Plug not found : ") + (pName ? pName : ""));
        return false;
    }
    pPlug = lPlug;
    return true;
}

MStatus VynVeskUtility::GetPlugUniqueName(MPlug& pPlug, MString& pName) {
    MStatus lStatus;
    MObject const lNode = pPlug.node(&lStatus);
    if (!lStatus) return lStatus;
    // Two DAG nodes under different parents can share a short name, so these get their full path.
    // Other nodes have no path, and the plug's own info text is used.
    if (!lNode.hasFn(MFn::kDagNode)) {
        MString const lInfo = pPlug.info(&lStatus);
        if (lStatus) pName = lInfo;
        return lStatus;
    }
    MDagPath lPath;
    // An instanced node has several paths; this takes one of them, so the name stands for the node
    // and not for a given instance.
    lStatus = MDagPath::getAPathTo(lNode, lPath);
    if (!lStatus) return lStatus;
    MString lName = lPath.fullPathName(&lStatus);
    if (!lStatus) return lStatus;
    MString const lPartial = pPlug.partialName(false, false, false, false, false, true, &lStatus);
    if (!lStatus) return lStatus;
    lName += ".";
    lName += lPartial;
    // Assigned last, so pName is unchanged when an earlier step fails.
    pName = lName;
    return lStatus;
}

// pValues must point to 16 doubles, since the cell in row i and column j is read from i * 4 + j.
// The translation row is thus entries 12 to 14.
bool VynVeskUtility::SetPlugMatrix(MPlug& pPlug, double const* pValues, bool) {
    if (!pValues) return false;
    MMatrix lMatrix;
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j) lMatrix(i, j) = pValues[i * 4 + j];
    MStatus lStatus;
    MFnMatrixData lMatrixData;
    MObject const lData = lMatrixData.create(lMatrix, &lStatus);
    DebugCheckStatus(lStatus);
    if (!lStatus) return false;
    lStatus = pPlug.setValue(lData);
    DebugCheckStatus(lStatus);
    return static_cast<bool>(lStatus);
}

// ---- Strings -----------------------------------------------------------------------------

char const* VynVeskUtility::Replace(char const* pText, char const* pFind, char const* pReplacement) {
    static KString sBuffer;
    // ReplaceAll has finished its own copy before the buffer is assigned, so the result of an
    // earlier call can be passed in as pText.
    sBuffer = ReplaceAll(pText, pFind, pReplacement).c_str();
    return sBuffer.ToChars();
}

KString& VynVeskUtility::Replace(KString& pText, char const* pFind, char const* pReplacement) {
    pText = ReplaceAll(pText.ToChars(), pFind, pReplacement).c_str();
    return pText;
}

bool VynVeskUtility::GetStringBetweenToken(KString& pText, char pOpen, char pClose) {
    int const lOpen = pText.Find(pOpen);
    if (lOpen < 0) return false;
    // Searching starts one past the opening character, so pOpen and pClose may be the same. For
    // "a[bc]d" with '[' and ']' the positions are 1 and 4, and the three characters from 1 give
    // "[bc".
    int const lClose = pText.Find(pClose, static_cast<unsigned int>(lOpen) + 1);
    pText = lClose < 0 ? pText.Mid(static_cast<unsigned int>(lOpen))
                       : pText.Mid(static_cast<unsigned int>(lOpen), static_cast<unsigned int>(lClose - lOpen));
    return true;
}

bool VynVeskUtility::IsCameraNameReserved(char const* pName) {
    static char const* const kReserved[] = {"persp",     "top",      "front",      "side",
                                            "perspShape", "topShape", "frontShape", "sideShape",
                                            "Producer Perspective", "Producer Top", "Producer Front", "Producer Right"};
    if (!pName) return false;
    // Compares whole names, so "persp1" or a name with a path in front, such as "|persp", is not
    // reserved.
    for (char const* lName : kReserved)
        if (std::strcmp(lName, pName) == 0) return true;
    return false;
}

KString VynVeskUtility::MakeItReadable(KString const& pText) { return KString(ReplaceAll(pText.ToChars(), "|", " / ").c_str()); }

KString VynVeskUtility::MakeReadablePath(MDagPath* pPath) {
    if (!pPath) return KString("");
    KString const lText = MakeItReadable(KString(pPath->fullPathName().asChar()));
    // Measured after the separators have grown from one character to three. A shortened text has
    // 87 + 5 + 88 = 180 characters, exactly the limit.
    if (lText.GetLen() <= 180) return lText;
    KString lShort = lText.Left(87);
    lShort += " ... ";
    lShort += lText.Right(88);
    return lShort;
}

// Splits at the space character only, so tabs and line breaks stay. "a b" adds "ab" to what pOut
// already holds; pass an empty string to get the text alone.
void SpaceRemover(MString const& pIn, MString& pOut) {
    MStringArray lPieces;
    pIn.split(' ', lPieces);
    for (unsigned i = 0; i < lPieces.length(); ++i) pOut += lPieces[i];
}

// ---- Other -------------------------------------------------------------------------------

void VynVeskUtility::SetShapeCurveColor(KFCurve& pCurve, int pIndex) {
    static float const kColors[20][3] = {
        {1.0f, 0.0f, 0.0f},   {0.0f, 1.0f, 0.0f},    {0.0f, 0.0f, 1.0f},   {1.0f, 1.0f, 0.0f},   {0.0f, 1.0f, 1.0f},
        {1.0f, 0.0f, 1.0f},   {0.47f, 0.0f, 0.0f},   {0.3f, 0.61f, 0.0f},  {0.51f, 0.75f, 1.0f}, {1.0f, 0.49f, 0.0f},
        {0.57f, 0.0f, 1.0f},  {1.0f, 0.78f, 1.0f},   {0.0f, 0.35f, 0.0f},  {1.0f, 0.98f, 0.61f}, {0.65f, 0.49f, 0.31f},
        {0.8f, 0.8f, 0.8f},   {0.78f, 1.0f, 0.61f},  {1.0f, 0.86f, 0.73f}, {0.37f, 0.0f, 0.37f}, {0.65f, 0.65f, 0.0f}};
    // The remainder of a negative number is negative or zero in C++, hence the added 20: -1 gives
    // (-1 + 20) % 20 = 19, the last colour, and 23 gives 3. The second remainder brings 20 to 39
    // back into range.
    int const lEntry = ((pIndex % 20) + 20) % 20;
    pCurve.SetColor(kColors[lEntry]);
}

void VynVeskUtility::MatrixConvertCameraInterest(KVynNode&, KVynNode&) {}

double VynVeskUtility::StaticValue(KFCurve const* pCurve, double pPrecise) {
    if (!pCurve) return pPrecise;
    float const lDefault = pCurve->GetValue();
    // With 0.1 in the property and its float form in the curve, the comparison holds and the exact
    // 0.1 is returned instead of 0.10000000149. With 0.5 in the curve, 0.5 is returned.
    return static_cast<float>(pPrecise) == lDefault ? pPrecise : static_cast<double>(lDefault);
}

}  // namespace vynsdk_400
