// The passes that fit the imported scene to the host's transform model
// before host nodes are made: world transform, root markers, pivot sets,
// pre- and post-rotation checks, scale checks and the mesh merge. Every
// pass walks the tree without recursion.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/kvynlight.h"
#include "attributes/kvynmesh.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvefilterconstantkeyreducer.h"
#include "curves/kfcurvefiltermatrixconverter.h"
#include "host/vynveskconfirmdialog.h"
#include "host/vynvesknode.h"
#include "host/vynvesksdkmanager.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/io/vynlogfile.h"
#include "kernel/math/krqrotationorder.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynnodefinderbadscale.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynrotationordercode.h"
#include "scene/kvyntakenode.h"
#include "vesk/mglobal.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

namespace {

// This prefix is cut from node names before they are matched, sorted or shown in a message; a
// node's stored name keeps it.
char const kModelPrefix[] = "Model::";
// Two characters, a backslash and an n, not a real line break. It goes into log lines and dialog
// texts alike.
char const kEscape[] = "\\n";
char const kLowerErrorTitle[] = "VYN import error";
char const kErrorTitle[] = "VYN import Error";
char const kDroppedLimits[] =
    "Since the node also has rotation limits, those limits cannot be applied due to the resampling and will be "
    "dropped";
// Searched in this order; the table has room for more.
char const* const kAlternativeRootNames[] = {"BVH:reference", "HTR:reference", "ASF:reference", "AMC:reference"};

VynVeskUserParams& Params() { return VynVeskUserParams::Instance(); }

// Returns a pointer into the caller's string, not a copy, so the result lives only as long as that
// name does. One leading prefix is cut: "Model::Hip" gives "Hip", while "Hip" comes back unchanged
// and null gives an empty string.
char const* WithoutPrefix(char const* pName) {
    if (!pName) return "";
    size_t const lLength = sizeof(kModelPrefix) - 1;
    return std::strncmp(pName, kModelPrefix, lLength) == 0 ? pName + lLength : pName;
}

void Log(VynLogFile* pLog, char const* pLine) {
    if (pLog && pLine) *pLog += pLine;
}

// Shows nothing when the user interface is switched off. Callers therefore log their text
// separately, so the message still exists after a silent import.
void ShowDialog(char const* pTitle, char const* pText) {
    if (!Params().GetBoolParam(VynVeskUserParams::kImportShowUI)) return;
    VynVeskConfirmDialog::ShowMessage(pTitle, pText);
}

// The fourth component is ignored on purpose of the test: pivot set vectors here carry differing
// fourth values, and only the three angles decide. A component of exactly 1e-6 still counts as
// zero.
bool IsZero(KVynVector4 const& pV) {
    return std::fabs(pV[0]) <= 1e-6 && std::fabs(pV[1]) <= 1e-6 && std::fabs(pV[2]) <= 1e-6;
}

// A null node and a node without an attribute both give eUnidentified, so callers can compare the
// result with a type without checking either case first.
KVynNodeAttribute::EAttributeType TypeOf(KVynNode* pNode) {
    KVynNodeAttribute* lAttribute = pNode ? pNode->GetNodeAttribute() : nullptr;
    return lAttribute ? lAttribute->GetAttributeType() : KVynNodeAttribute::eUnidentified;
}

// Limits not made yet are fresh ones, never in force: read without making them.
bool LimitsInForce(KVynNode* pNode) {
    // Both switches must be on. The passes below reach for GetLimits() only after this test has
    // said yes, so limits are not created merely to be turned off.
    KVynNodeLimits const* lLimits = pNode->FindLimits();
    return lLimits && lLimits->GetRotationLimitActive() && lLimits->GetEnable(KVynNodeLimits::kRotation);
}

// Every node of the tree under pRoot, pRoot first, in pre-order.
template <class F>
void ForEachNode(KVynNode* pRoot, F pVisit) {
    // The pending nodes sit in a vector, so a very deep hierarchy uses heap memory instead of call
    // stack.
    if (!pRoot) return;
    std::vector<KVynNode*> lStack(1, pRoot);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // The visit comes before the children are read, so a visitor that changes its node's child
        // list also changes where the walk goes next.
        pVisit(lNode);
        // Children are pushed last to first so that the first child is popped next. For a root
        // with children A and B, the order is root, A, everything under A, then B.
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
}

// The alternative root name the node's name (after "Model::") begins
// with, or null.
char const* AlternativeRootName(KVynNode* pNode) {
    // A case-sensitive match on the beginning of the name: "Model::BVH:reference_01" returns the
    // table entry "BVH:reference". The returned pointer refers to the static table, so
    // RenameAlternativeVynRoots can use it after the node's name has changed.
    if (!pNode) return nullptr;
    char const* lName = WithoutPrefix(pNode->GetName());
    for (char const* lAlternative : kAlternativeRootNames)
        if (std::strncmp(lName, lAlternative, std::strlen(lAlternative)) == 0) return lAlternative;
    return nullptr;
}

}  // namespace

// ---- World transform

void VynVeskImport::ComputeWorldTransform(KgeAMatrix& pMatrix) {
    // The matrix starts as a uniform scale with 1 in the last corner. All sixteen elements are
    // written, so the caller need not initialise it.
    double const lScale = Params().GetDoubleParam(KVynUserParams::kImportMasterScale);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pMatrix.m[i][j] = i == j ? (i < 3 ? lScale : 1.0) : 0.0;
    MStringArray lAxis;
    // If the host cannot tell its up axis, the plain scale matrix is the result.
    if (!MGlobal::executeCommand("upAxis -q -axis", lAxis, false, false) || lAxis.length() == 0) return;
    if (!(lAxis[0] == "z")) return;
    // The file's +Y becomes the host's +Z: the scale first, then 90 degrees
    // about X.
    KgeAMatrix lRotation, lScaled;
    // The rotation starts as an identity so that the elements outside its rotation part are
    // defined whatever KmXYZtoR writes.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) lRotation.m[i][j] = i == j ? 1.0 : 0.0;
    KmXYZtoR(lRotation, 90.0, 0.0, 0.0);
    // The product is written to pMatrix, so the scale is copied out first and the output is not
    // also an input.
    lScaled = pMatrix;
    // With a scale of 2, the file's point (0, 1, 0) becomes (0, 2, 0) and then (0, 0, 2). The
    // scale is uniform, so it does not disturb the rotation.
    KmAA(pMatrix, lScaled, lRotation);
}

// Keeps a private copy of the world matrix after the base class has done its own work.
// PropagateWorldTransformToChildrenOf depends on that copy and does nothing while there is none.
void VynVeskImport::CustomApplyWorldTransform(KVynNode* pNode, KgeAMatrix& pMatrix, bool pWorldIsIdentity) {
    KVynPluginImportBase::CustomApplyWorldTransform(pNode, pMatrix, pWorldIsIdentity);
    if (pWorldIsIdentity) return;
    // This object owns the matrix, so an earlier one is released before its replacement is made.
    delete mWorldMatrix;
    mWorldMatrix = new KVynXMatrix();
    *mWorldMatrix = pMatrix;
}

// Carries the world transform to the root's direct children in one of two ways. Children that need
// a root marker are gathered under one new marker node that holds the transform as its default
// values. Children that are markers already get the matrix worked into their curves. Other
// children are left alone.
void VynVeskImport::PropagateWorldTransformToChildrenOf(KVynNode* pRoot) {
    if (!mWorldMatrix || !pRoot) return;
    KVynVector4 const lT = mWorldMatrix->GetT();
    KVynVector4 const lR = mWorldMatrix->GetR();
    KVynVector4 const lS = mWorldMatrix->GetS();
    VynVeskNode* lCarrier = nullptr;
    std::vector<KVynNode*> lMoved;
    KFCurveFilterMatrixConverter lConverter;
    bool lConverterReady = false;
    for (int i = 0; i < pRoot->GetChildCount(); ++i) {
        KVynNode* lChild = pRoot->GetChild(i);
        if (!lChild) continue;
        if (NeedVynRoot(lChild)) {
            // The carrier is made at the first child that needs it, so a scene without such a
            // child gets no extra node. All later ones share it.
            if (!lCarrier) {
                lCarrier = mManager.CreateVynVeskNode(mRootPattern.ToChars(), nullptr);
                // No child has been reparented at this point, so a failed creation leaves the
                // hierarchy as it was.
                if (!lCarrier) return;
                lCarrier->SetDefaultT(lT);
                lCarrier->SetDefaultR(lR);
                lCarrier->SetDefaultS(lS);
            }
            // Children are only noted here. Reparenting them inside the loop could shift the
            // indices that the loop is counting through.
            lMoved.push_back(lChild);
        } else if (IsVynRootNode(lChild)) {
            // The settings are the same for every marker, so the converter is set up once, at the
            // first marker found, and then reused.
            if (!lConverterReady) {
                KTime lPeriod;
                // The period is the inverse of the rate: 25 samples a second give a period of 0.04
                // seconds.
                lPeriod.SetSecondDouble(1.0 / Params().GetResamplingRate(true));
                lConverter.SetResamplingPeriod(lPeriod);
                lConverter.SetGenerateLastKeyExactlyAtEndTime(true);
                lConverter.SetApplyUnroll(false);
                lConverter.SetResampleTranslation(false);
                lConverter.SetApplyConstantKeyReducer(true);
                KgeAMatrix& lWorld = *mWorldMatrix;
                lConverter.SetSourceMatrix(KFCurveFilterMatrixConverter::eActsFirst, lWorld);
                lConverterReady = true;
            }
            // Only the current take's curves are converted, and a marker without a take node or
            // curve node is passed over.
            KVynTakeNode* lTake = lChild->GetCurrentTakeNode();
            if (lTake && lTake->GetKFCurveNode()) lConverter.Apply(*lTake->GetKFCurveNode(), true);
        }
    }
    if (!lCarrier) return;
    // Runs after the loop has ended, in the order the children were found, so their relative order
    // is kept under the carrier.
    for (KVynNode* lChild : lMoved) lCarrier->AddChild(lChild);
    pRoot->AddChild(lCarrier);
}

// ---- Root markers

bool VynVeskImport::HasAlternativeRootName(KVynNode* pNode) { return AlternativeRootName(pNode) != nullptr; }

bool VynVeskImport::IsAlternativeVynRootNode(KVynNode* pNode) { return HasAlternativeRootName(pNode); }

// Turns the alternative root names into the marker's own name, so a later search by that name
// finds these nodes as well. Nodes with other names are not touched.
void VynVeskImport::RenameAlternativeVynRoots(KVynNode* pRoot) {
    ForEachNode(pRoot, [this](KVynNode* pNode) {
        char const* lAlternative = AlternativeRootName(pNode);
        if (!lAlternative) return;
        // The marker's name in place of the alternative one, the rest kept.
        std::string lName(pNode->GetName());
        // The search runs over the full name, prefix included, so "Model::" stays in front.
        // "Model::HTR:reference_2" becomes "Model::", the root pattern's text, then "_2".
        size_t const lAt = lName.find(lAlternative);
        if (lAt == std::string::npos) return;
        lName.replace(lAt, std::strlen(lAlternative), mRootPattern.ToChars());
        // The initial and the current name are set together so that they do not disagree about the
        // marker.
        pNode->SetInitialName(lName.c_str());
        pNode->SetName(lName.c_str());
    });
}

// The base class decides first, and this override can only turn a yes into a no: a node already
// matched needs no marker. The cast requires every node handed in to be a VynVeskNode.
bool VynVeskImport::NeedVynRoot(KVynNode* pNode) {
    if (!KVynPluginImportBase::NeedVynRoot(pNode)) return false;
    return !pNode || !static_cast<VynVeskNode*>(pNode)->mMatched;
}

// ---- Pivot sets

void VynVeskImport::SetVeskPivotsRecursive(KVynNode* pNode) {
    // For each node, the destination set is filled from the source set, with defaults where the
    // host's model needs them. Run it once per tree: the turn for lights and cameras is added to
    // the source post-rotation, so a second run would add another 90 degrees.
    KVynNode::EPivotSet const S = KVynNode::kSourcePivotSet;
    KVynNode::EPivotSet const D = KVynNode::kDestinationPivotSet;
    KVynVector4 const lZero(0.0, 0.0, 0.0, 0.0);
    ForEachNode(pNode, [&](KVynNode* lNode) {
        // Read before anything is changed. The flag then follows the node through the branches and
        // decides whether dropped limits have to be reported.
        bool lLimits = LimitsInForce(lNode);
        lNode->SetPivotState(S, KVynNode::kPivotActive);
        lNode->SetPivotState(D, KVynNode::kPivotActive);
        ERotationOrder lOrder = kEulerXYZ;
        lNode->GetRotationOrder(S, lOrder);
        KVynNodeAttribute::EAttributeType const lType = TypeOf(lNode);
        KString const lName(WithoutPrefix(lNode->GetName()));

        // Lights that aim (spot and directional) turn about X, cameras about
        // Y, first. A point light aims nowhere and is not turned: the export
        // turns back only lights that aim, so a turn here would move a point
        // light's children on every round trip.
        bool lAims = lType == KVynNodeAttribute::eCamera;
        if (lType == KVynNodeAttribute::eLight) {
            KVynLight const* lLight = static_cast<KVynLight const*>(lNode->GetNodeAttribute());
            lAims = lLight && (lLight->GetLightType() == KVynLight::eSpot || lLight->GetLightType() == KVynLight::eDirectional);
        }
        // A node with a target keeps its post-rotation as it is; only free lights and cameras are
        // turned.
        if (lAims && !lNode->GetTarget()) {
            // Post-rotations are XYZ angles whatever the node's order (the
            // node's matrix and the host's rotate axis read them so); the
            // export undoes the same turn.
            KVynVector4 const lPost = lNode->ReadPivotSet(S).mPostRotation;
            KgeRMatrix lOld, lFixed, lTurned;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) lOld.m[i][j] = lFixed.m[i][j] = lTurned.m[i][j] = i == j ? 1.0 : 0.0;
            KmXYZtoR(lOld, lPost[0], lPost[1], lPost[2]);
            if (lType == KVynNodeAttribute::eLight)
                KmXYZtoR(lFixed, 90.0, 0.0, 0.0);
            else
                KmXYZtoR(lFixed, 0.0, 90.0, 0.0);
            // The fixed turn is combined with the file's post-rotation as matrices, because adding
            // angles would be wrong once more than one axis is involved. A light with zero
            // post-rotation ends at (90, 0, 0), apart from rounding.
            KmRR(lTurned, lFixed, lOld);
            double lAngles[3] = {0.0, 0.0, 0.0};
            // A camera's turn puts the middle angle at 90 degrees, where X and Z are not unique.
            // When checking a change here, compare the matrices, not the three angles.
            KmRtoVXYZ(lAngles, lTurned);
            // Stored in the source set because the branches below read the post-rotation from
            // there when they fill the destination.
            lNode->SetPostRotation(S, KVynVector4(lAngles[0], lAngles[1], lAngles[2], 0.0));
        }

        // Here the rotation space serves the limits alone, so it can be reset in both sets. Limits
        // measured in a space that was not the default would lose their meaning, so they are
        // switched off first.
        if (lNode->GetUseRotationSpaceForLimitOnly(S)) {
            bool const lModified =
                !IsZero(lNode->ReadPivotSet(S).mPreRotation) || !IsZero(lNode->ReadPivotSet(S).mPostRotation) ||
                lOrder != kEulerXYZ;
            // Limits survive when both rotations are zero and the order is XYZ, since the reset
            // below then changes nothing for them.
            if (lModified && lLimits) {
                lNode->GetLimits().SetRotationLimitActive(false);
                KString const lText = KString(" Node ") + lName +
                                      " has the option UseLimitsForRotationSpaceOnly enabled and has a modified "
                                      "rotation space." +
                                      kEscape + " This is not supported by Vesk, rotation limits for this node will "
                                      "be dropped " + kEscape;
                Log(mLog, lText.ToChars());
                ShowDialog(kLowerErrorTitle, lText.ToChars());
            }
            for (KVynNode::EPivotSet lSet : {S, D}) {
                lNode->SetPreRotation(lSet, lZero);
                lNode->SetPostRotation(lSet, lZero);
                lNode->SetRotationOrder(lSet, kEulerXYZ);
            }
        } else {
            // The post-rotation is passed on for every node type in this branch; only the
            // pre-rotation is handled differently for joints and other nodes.
            lNode->SetPostRotation(D, lNode->ReadPivotSet(S).mPostRotation);
            if (lType == KVynNodeAttribute::eSkeleton) {
                // A joint turns about its pivots in the host as any
                // transform does (ImportPivots gives it the source set's):
                // zero pivots here would bake them into its translation
                // as well, and the joint would move on every round trip.
                lNode->SetPreRotation(D, lNode->ReadPivotSet(S).mPreRotation);
                lNode->SetRotationPivot(D, lNode->ReadPivotSet(S).mRotationPivot);
                lNode->SetScalingPivot(D, lNode->ReadPivotSet(S).mScalingPivot);
            } else {
                // The zero keeps the fourth component the set holds: a set
                // never written stays unmade.
                KVynVector4 lNoPre(lZero);
                lNoPre[3] = lNode->ReadPivotSet(D).mPreRotation[3];
                lNode->SetPreRotation(D, lNoPre);
                lNode->SetRotationPivot(D, lNode->ReadPivotSet(S).mRotationPivot);
                lNode->SetScalingPivot(D, lNode->ReadPivotSet(S).mScalingPivot);
                // The destination has just lost its pre-rotation, so the rotation values must be
                // resampled and the old limits no longer fit them. A pre-rotation of (0, 45, 0)
                // with active limits ends up here; without active limits nothing is reported.
                if (lLimits && !IsZero(lNode->ReadPivotSet(S).mPreRotation)) {
                    lNode->GetLimits().SetRotationLimitActive(false);
                    // Cleared so that a node that also has the spheric order is not reported a
                    // second time further down.
                    lLimits = false;
                    KString const lHead =
                        KString("Node  ") + lName + " has to resample its rotation because it has a PreRotation.";
                    Log(mLog, "Node  ");
                    Log(mLog, lName.ToChars());
                    Log(mLog, (KString(" has to resample its rotation because it has a PreRotation.") + kEscape).ToChars());
                    Log(mLog, (KString(kDroppedLimits) + kEscape).ToChars());
                    ShowDialog(kLowerErrorTitle, (lHead + kEscape + kDroppedLimits + kEscape).ToChars());
                }
            }
            // The spheric order is replaced by XYZ in the destination only. The source keeps its
            // order, and that difference is what calls for the resampling named in the message.
            if (lOrder == kSphericXYZ) {
                lNode->SetRotationOrder(D, kEulerXYZ);
                if (lLimits) {
                    lNode->GetLimits().SetRotationLimitActive(false);
                    KString const lDialog = KString("Node ") + lName +
                                            " has to resample its rotation because it has a Spheric rotation space" +
                                            kEscape + kDroppedLimits + kEscape;
                    Log(mLog, (KString("Node  ") + lName +
                               " has to resample its rotation because it has a Spheric rotation space " + kEscape)
                                  .ToChars());
                    Log(mLog, (KString(kDroppedLimits) + kEscape).ToChars());
                    ShowDialog(kLowerErrorTitle, lDialog.ToChars());
                }
            } else {
                lNode->SetRotationOrder(D, lOrder);
            }
        }
        // The offsets are copied for every node, whichever branch it took above.
        lNode->SetRotationOffset(D, lNode->ReadPivotSet(S).mRotationOffset);
        lNode->SetScalingOffset(D, lNode->ReadPivotSet(S).mScalingOffset);
    });
}

// Counterpart of DisablePivotUse. Both change only the state of the two sets over the whole tree;
// the stored pivot values stay, so use can be switched off and on again without losing them.
void VynVeskImport::EnablePivotUse(VynVeskNode* pNode) {
    ForEachNode(pNode, [](KVynNode* lNode) {
        lNode->SetPivotState(KVynNode::kSourcePivotSet, KVynNode::kPivotActive);
        lNode->SetPivotState(KVynNode::kDestinationPivotSet, KVynNode::kPivotActive);
    });
}

void VynVeskImport::DisablePivotUse(VynVeskNode* pNode) {
    ForEachNode(pNode, [](KVynNode* lNode) {
        lNode->SetPivotState(KVynNode::kSourcePivotSet, KVynNode::kPivotReference);
        lNode->SetPivotState(KVynNode::kDestinationPivotSet, KVynNode::kPivotReference);
    });
}

// Clears the pivot together with its offset, since an offset left behind would still shift the
// node. Only the source set is written, so this has to run before SetVeskPivotsRecursive if the
// zeros are to reach the destination set.
void VynVeskImport::RemoveRotationPivot(KVynNode* pNode) {
    KVynVector4 const lZero(0.0, 0.0, 0.0, 1.0);
    ForEachNode(pNode, [&lZero](KVynNode* lNode) {
        lNode->SetRotationPivot(KVynNode::kSourcePivotSet, lZero);
        lNode->SetRotationOffset(KVynNode::kSourcePivotSet, lZero);
    });
}

void VynVeskImport::RemoveRotationPivotOnNotPresentNode(VynVeskNode* pNode) {
    KVynVector4 const lZero(0.0, 0.0, 0.0, 1.0);
    ForEachNode(pNode, [&lZero](KVynNode* lNode) {
        // Skips this node only; the walk still goes on to its children. The cast requires a tree
        // made up of VynVeskNode objects.
        if (static_cast<VynVeskNode*>(lNode)->mMatched) return;
        lNode->SetRotationPivot(KVynNode::kSourcePivotSet, lZero);
        lNode->SetRotationOffset(KVynNode::kSourcePivotSet, lZero);
    });
}

// ---- Checks

void VynVeskImport::ValidatePreAndPostJoints(KVynNode* pNode) {
    // ShowDialog tests the same option itself. Reading it once here saves building dialog texts
    // that would not be shown.
    bool const lShow = Params().GetBoolParam(VynVeskUserParams::kImportShowUI);
    ForEachNode(pNode, [&](KVynNode* lNode) {
        KString const lName(WithoutPrefix(lNode->GetName()));
        // The marker text may stand anywhere in the name. A name that holds both texts is treated
        // as a pre-rotation node.
        bool const lPre = lName.Find("__Pre_") >= 0;
        bool const lPost = !lPre && lName.Find("__Post_") >= 0;
        if (!lPre && !lPost) return;
        // Each take is judged by itself, so a node keyed in two takes can be reported twice.
        for (int t = 0; t < lNode->GetTakeNodeCount(); ++t) {
            KVynTakeNode* lTake = lNode->GetTakeNode(t);
            if (!lTake) continue;
            bool lReport = false;
            if (lPre) {
                KFCurve* lCurves[3] = {lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()};
                bool lKeyed = false;
                // A cheap test first: a take without any rotation key is left before a curve is
                // copied.
                for (KFCurve* c : lCurves) lKeyed = lKeyed || (c && c->KeyGetCount() > 0);
                if (!lKeyed) continue;
                // Keys that only repeat one value do not count.
                for (KFCurve* c : lCurves) {
                    if (!c || lReport) continue;
                    // The reducer deletes keys, so it works on a copy and the scene's own curve
                    // keeps all of its keys.
                    KFCurve lCopy;
                    lCopy.CopyFrom(*c, true);
                    KFCurveFilterConstantKeyReducer lReducer;
                    // Keeping the first and last keys would leave two on a constant curve and so
                    // reach the limit tested below. With this off, keys of 10, 10, 10 are not
                    // reported, while keys of 0 and 30 are.
                    lReducer.SetKeepFirstAndLastKeys(false);
                    lReducer.Apply(lCopy);
                    if (lCopy.KeyGetCount() >= 2) lReport = true;
                }
            } else {
                KFCurve* lCurves[9] = {lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                                       lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                                       lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
                // Stricter than the pre-rotation case: a single key on any of the nine channels is
                // enough, even if the value never changes.
                for (KFCurve* c : lCurves) lReport = lReport || (c && c->KeyGetCount() > 0);
            }
            if (!lReport) continue;
            KString const lTail =
                KString(" , ") + kEscape +
                (lPre ? " Keyframing rotation in a PreRotation node can lead to undefined behavior."
                      : " Keyframing animation in a PostRotation node can lead to undefined behavior.");
            KString const lHead(lPre ? "KeyFrames found in the rotation channel for node"
                                     : "KeyFrames found in an animation channel for node: ");
            Log(mLog, lHead.ToChars());
            Log(mLog, lName.ToChars());
            Log(mLog, lTail.ToChars());
            if (lShow) {
                KString const lMessage = KString(lPre ? "KeyFrames found in the rotation channel for node: "
                                                      : "KeyFrames found in an animation channel for node: ") +
                                         lName + lTail;
                ShowDialog(kLowerErrorTitle, lMessage.ToChars());
            }
        }
    });
}

// Sorts the array in place by name without the prefix and leaves one node per name. Different
// nodes that share a name count as duplicates here: "Model::B", "A", "B" becomes "A", "Model::B".
void VynVeskImport::SortNodeArray(KArrayTemplate<KVynNode*>& pNodes) {
    std::vector<KVynNode*> lNodes;
    lNodes.reserve(static_cast<size_t>(pNodes.GetCount()));
    for (int i = 0; i < pNodes.GetCount(); ++i) lNodes.push_back(pNodes[i]);
    // A null entry is treated as an empty name and therefore sorts to the front.
    auto Name = [](KVynNode* p) { return p ? WithoutPrefix(p->GetName()) : ""; };
    // The sort must come before the removal of duplicates, which compares neighbours only. Being
    // stable, it lets the node that came first in the input be the one that stays.
    std::stable_sort(lNodes.begin(), lNodes.end(),
                     [&Name](KVynNode* a, KVynNode* b) { return std::strcmp(Name(a), Name(b)) < 0; });
    // One node per name.
    auto lEnd = std::unique(lNodes.begin(), lNodes.end(),
                            [&Name](KVynNode* a, KVynNode* b) { return std::strcmp(Name(a), Name(b)) == 0; });
    lNodes.erase(lEnd, lNodes.end());
    pNodes.Clear();
    pNodes.Reserve(static_cast<int>(lNodes.size()));
    for (KVynNode* p : lNodes) pNodes.Add(p);
}

// Only reports: no scale is changed, and every path returns success, so a finding does not stop
// the import.
MStatus VynVeskImport::CheckBadScale(VynVeskNode& pRoot) {
    KVynNodeFinderBadScale lFinder;
    lFinder.SetEpsilon(1e-6);
    lFinder.SetCheckBoneScale(false);
    lFinder.SetCheckNegativeScale(false);
    lFinder.SetCheckNonUniformScale(true);
    // Only animated non-uniform scale is reported: the default values need
    // not be judged, nor every node's default take built to judge them.
    lFinder.SetCheckStatic(false);
    if (lFinder.Apply(pRoot).GetCount() == 0) return MStatus::kSuccess;
    // The nodes are copied to a separate list so that sorting and thinning it leave the finder's
    // own result alone.
    KArrayTemplate<KVynNode*> lNodes;
    KArrayTemplate<KVynNode*>& lAnimated = lFinder.NonUniformScaleAnimatedNodeArray();
    for (int i = 0; i < lAnimated.GetCount(); ++i) lNodes.Add(lAnimated[i]);
    // Makes the order of the report depend on the names and not on the order in which the finder
    // met the nodes.
    SortNodeArray(lNodes);
    KString lText;
    for (int i = 0; i < lNodes.GetCount(); ++i) {
        KVynNode* lNode = lNodes[i];
        if (!lNode) continue;
        // Animated non-uniform scale alone is not reported. It takes at least one direct child
        // with the RrSs inherit type, and the search stops at the first one.
        bool lRrSs = false;
        for (int c = 0; c < lNode->GetChildCount() && !lRrSs; ++c) {
            // Set anew for each child, so one child's type cannot carry over to the next.
            ETransformInheritType lInherit = kInheritRSrs;
            if (KVynNode* lChild = lNode->GetChild(c)) {
                lChild->GetTransformationInheritType(lInherit);
                lRrSs = lInherit == kInheritRrSs;
            }
        }
        if (!lRrSs) continue;
        KString const lSentence =
            KString("Node ") + WithoutPrefix(lNode->GetName()) +
            " has a Non-uniform scale and one or more child that have a RrSs-type scaling which is not supported by "
            "Vesk. Some shearing that was not present in Brevold may appear on a child." +
            kEscape;
        // Sentences are collected for one dialog at the end, while the log receives them one by
        // one. Ten affected nodes give ten log entries but a single dialog.
        lText += lSentence;
        Log(mLog, lSentence.ToChars());
    }
    if (lText.GetLen() > 0) ShowDialog(kErrorTitle, lText.ToChars());
    return MStatus::kSuccess;
}

// ---- Meshes

void VynVeskImport::MergeMeshOnNormalPerPolyVertex(KVynNode* pNode) {
    ForEachNode(pNode, [](KVynNode* lNode) {
        // A node whose attribute is not a mesh is skipped without asking for its mesh.
        KVynMesh* lMesh = TypeOf(lNode) == KVynNodeAttribute::eMesh ? lNode->GetMesh() : nullptr;
        if (!lMesh) return;
        // Uses per control point: shared points mean the mesh was never
        // split, and a vertex naming no point leaves the mesh as it is.
        int const lPoints = lMesh->GetControlPointsCount();
        int const lCount = lMesh->GetPolygonVertexCount();
        int const* lVertices = lMesh->GetPolygonVertices();
        if (lPoints <= 0 || lCount <= 0 || !lVertices) return;
        std::vector<uint8_t> lUsed(static_cast<size_t>(lPoints), 0);
        for (int i = 0; i < lCount; ++i) {
            int const v = lVertices[i];
            // Each polygon vertex must have a point of its own. A cube of six quads has 24 polygon
            // vertices: with 24 points it goes on to the merge, with 8 shared points the first
            // repeated index ends the check. Points that no polygon uses do not prevent the merge.
            if (v < 0 || v >= lPoints || lUsed[static_cast<size_t>(v)]) return;
            lUsed[static_cast<size_t>(v)] = 1;
        }
        KArrayTemplate<int> lList;
        // The mesh is changed only if a merge list could be built, so until this call everything
        // above has merely read it.
        if (lMesh->BuildMergeList(lList, KVynMesh::kSplitNormals, false)) lMesh->MergePointsForPolygonVerteNormals(lList);
    });
}

}  // namespace vynsdk_400
