// VynVeskUtility: small operations on the host shared by export, import,
// the take-query commands and the character bridge: unit ratios, rotate
// axis and joint orient, transform matrices, animation tests, graph walks,
// bind-pose matrices, plugs and host names. Stateless but for the result
// buffer of Replace.
//
// Matrices are row-major with points as row vectors (translation in row 4);
// a product A x B applies A first.
#pragma once

#include "kernel/math/kvynmatrix.h"
#include "kernel/strings/kstring.h"
#include "scene/kvynnodeproperties.h"
#include "vesk/mdagpath.h"
#include "vesk/mfn.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfntransform.h"
#include "vesk/mitdependencygraph.h"
#include "vesk/mplug.h"
#include "vesk/mstring.h"

class KFCurve;

namespace vynsdk_400 {

class KVynNode;
class VynVeskNode;

class VynVeskUtility {
public:
    // ---- Unit ratios
    // Centimetres per host user-interface distance unit (1 for an unknown
    // code).
    static double DistanceUnitRatio();
    static double DistanceUnitRatio(int pHostDistanceUnit);
    // Host user-interface time units per second (1 for an unknown code).
    static double TimeUnitRatio();
    static double TimeUnitRatio(int pHostTimeUnit);

    // ---- Rotate axis and joint orient, in degrees. Plugs not found leave
    // their component at 0 (read) or untouched (write).
    static void GetRotateAxis(MFnTransform const& pTransform, MPoint& pPoint);
    static void GetJointOrient(MFnTransform const& pTransform, MPoint& pPoint);
    static void SetRotateAxis(MFnTransform const& pTransform, MPoint const& pPoint);
    static void SetJointOrient(MFnTransform const& pTransform, MPoint const& pPoint);

    // ---- Rotation order
    // The toolkit's order of a host rotation order code (1 XYZ, 2 YZX,
    // 3 ZXY, 4 XZY, 5 YXZ, 6 ZYX); false, pOrder untouched, for any other.
    static bool RotationOrderFromHost(int pHostOrder, ERotationOrder& pOrder);
    // The transform's order by that table, XYZ for an unlisted code.
    static ERotationOrder GetRotationOrder(MFnTransform const& pTransform);

    // ---- Transform matrices (transform space)
    // Rotation, translation and scale of the transform from the matrix; a
    // failed step is printed and the next still runs.
    static void SetMFnTransformNode(MFnTransform& pTransform, KVynMatrix& pMatrix);
    // The same for the parts (translation, rotation, scale) that nothing
    // drives: a part whose plug or a child of it is a connection's
    // destination keeps what its source gives. The count of parts kept.
    static int SetMFnTransformNodeUndriven(MFnTransform& pTransform, KVynMatrix& pMatrix);
    static void GetMFnTransformNode(MFnTransform& pTransform, KVynMatrix& pMatrix);
    // The rotation of (post-rotation)^-1 x M x (pre-rotation)^-1 with M's
    // own translation and scaling (pivot set 0).
    static void RemovePreAndPostFromRotation(KVynNode* pNode, KVynMatrix& pMatrix);

    // ---- Animation tests: a plug found with a curve holding a key
    static bool IsAnimated(MFnTransform& pTransform);
    static bool IsTransformAnimated(MFnTransform& pTransform);
    // Dynamic numeric attributes of the node.
    static bool IsUserPropertiesAnimated(MFnTransform& pTransform);

    // ---- Dependency graph: the first node from the start (the start
    // included, depth-first, node level) that is of the type; the second
    // form also asks that one's name.
    static bool GetDependencyOfThisType(MObject* pStart, unsigned pType, MObject* pFound,
                                        MItDependencyGraph::Direction pDirection, MFn::Type pFilter);
    static bool GetDependencyOfThisTypeAndName(MObject* pStart, unsigned pType, char const* pName, MObject* pFound,
                                               MItDependencyGraph::Direction pDirection, MFn::Type pFilter);

    // ---- Bind poses (read and written through the plugs' matrix data)
    // The node's "bindPose" plug, else element i of its bind pose's
    // "worldMatrix", i the logical index of the node among the pose's
    // members. False without a path, a pose, or a finite matrix there.
    static bool GetBindPoseMatrix(VynVeskNode* pNode, KVynMatrix& pMatrix);
    // Writes the node's "bindPose" plug, else element i of its bind pose's
    // "xformMatrix" with the local matrix M x P^-1, P the bind matrix of the
    // scene parent when it has one (M itself otherwise). A matrix that is
    // not finite or is singular is refused, and so is a singular P; false
    // when nothing was written.
    static bool SetBindPoseMatrix(VynVeskNode* pNode, KVynMatrix& pMatrix);

    // ---- Plugs
    static MStatus FindPlug(VynVeskNode& pNode, MPlug& pPlug, char const* pName);
    static MStatus FindPlug(MDagPath* pPath, MPlug& pPlug, char const* pName);
    // Prints "Plug not found : " and the name when there is none.
    static bool GetPlug(MFnDependencyNode& pNode, char const* pName, MPlug& pPlug);
    // A DAG node's full path, "." and the plug's long partial name; for
    // other nodes the plug's info text.
    static MStatus GetPlugUniqueName(MPlug& pPlug, MString& pName);
    // Sets a matrix plug to the 16 values (row by row) through matrix data;
    // no command carries the plug's name. The flag is kept for callers.
    static bool SetPlugMatrix(MPlug& pPlug, double const* pValues, bool pUseInfoName);

    // ---- Strings (exact, with letter case)
    // Every occurrence of pFind replaced in one pass from the left; text
    // put in is not searched again, so a replacement holding pFind ends.
    // An empty pFind changes nothing. The first form answers a buffer valid
    // until its next call.
    static char const* Replace(char const* pText, char const* pFind, char const* pReplacement);
    static KString& Replace(KString& pText, char const* pFind, char const* pReplacement);
    // The text from its first pOpen (kept) to the first pClose after it (cut)
    // or the end; false, the text untouched, without pOpen.
    static bool GetStringBetweenToken(KString& pText, char pOpen, char pClose);
    static bool IsCameraNameReserved(char const* pName);
    // Every "|" as " / ".
    static KString MakeItReadable(KString const& pText);
    // The full path made readable; past 180 characters its first 87, " ... "
    // and its last 88. Empty for null.
    static KString MakeReadablePath(MDagPath* pPath);

    // ---- Other
    // The colour of entry i modulo 20 of the shape colour table (a negative
    // i counts back from the end).
    static void SetShapeCurveColor(KFCurve& pCurve, int pIndex);
    static void MatrixConvertCameraInterest(KVynNode& pNode, KVynNode& pInterest);
    // The value of a channel that is not animated: the property's own double
    // pPrecise when the curve's single-precision default is that value
    // narrowed (the curve then only echoes the property), else the curve's
    // default (a take that holds a value of its own). pPrecise without a
    // curve.
    static double StaticValue(KFCurve const* pCurve, double pPrecise);
};

// Appends the text to pOut without its spaces.
void SpaceRemover(MString const& pIn, MString& pOut);

}  // namespace vynsdk_400
