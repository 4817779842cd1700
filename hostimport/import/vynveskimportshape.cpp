// The import of blend shapes: the shapes of a mesh or NURBS node become
// targets of a host blend-shape deformer, their channels its weights.
//
// A node paired with an existing host node keeps its deformer and targets:
// only the weights whose names match the file's shapes get the file's
// animation, and a file without shapes leaves the deformer alone. A shape
// whose point count is not its base's is skipped. Weight values are in
// percent in the file; slopes are divided by 100 once, as for intensities.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynshape.h"
#include "curves/kfcurve.h"
#include "host/vynveskdebug.h"
#include "host/vynvesknode.h"
#include "host/vynveskprogressmeter.h"
#include "host/vynveskutility.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/io/vynlogfile.h"
#include "scene/kvyntakenode.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mfntransform.h"
#include "vesk/mitdependencygraph.h"

namespace vynsdk_400 {

namespace importshape_detail {

char const kWait[] = "This may take a while. Please wait!";
// Value and slope divisors of a percent channel (as for light intensity):
// 100 in the file is weight 1, a slope is divided by 100 once.
double const kWeightValueDivisor = 100.0;
double const kWeightSlopeDivisor = 1.0;

void LogLine(VynLogFile* pLog, KString const& pLine) {
    if (pLog) *pLog += pLine.ToChars();
}

// A name as the host's name rule gives it: characters other than letters,
// digits and "_" become "_" (what a target named after a shape is called).
std::string HostNameOf(char const* pName) {
    std::string lName(pName ? pName : "");
    for (char& c : lName)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) c = '_';
    return lName;
}

// The weight name a shape name stands for. The export appends "s" to a
// weight name that begins with the node's name; the import takes it off
// again, so that each export writes the name the first one wrote. The
// node's name plus "s" alone stays: its target would take the node's name.
KString WeightNameOf(KString const& pShapeName, KString const& pNodeName) {
    size_t const lLength = pShapeName.GetLen(), lNode = pNodeName.GetLen();
    if (lNode == 0 || lLength <= lNode + 1 || pShapeName.ToChars()[lLength - 1] != 's' ||
        std::strncmp(pShapeName.ToChars(), pNodeName.ToChars(), lNode) != 0)
        return pShapeName;
    return pShapeName.Left(static_cast<unsigned>(lLength - 1));
}

// The weights of the deformer by name (first of a name wins), for pairing
// an existing deformer's weights with the file's shapes.
std::unordered_map<std::string, int> WeightsByName(MFnBlendShapeDeformer& pBlend, MPlug& pWeights) {
    std::unordered_map<std::string, int> lOut;
    MIntArray lIndices;
    if (!pBlend.weightIndexList(lIndices)) return lOut;
    for (unsigned k = 0; k < lIndices.length(); ++k) {
        MStatus s;
        MPlug lElement = pWeights.elementByLogicalIndex(static_cast<unsigned>(lIndices[k]), &s);
        if (s) lOut.emplace(lElement.name().asChar(), lIndices[k]);
    }
    return lOut;
}

// The logical index after the deformer's highest weight (0 for none).
int NextWeightIndex(MFnBlendShapeDeformer& pBlend) {
    MIntArray lIndices;
    if (!pBlend.weightIndexList(lIndices) || lIndices.length() == 0) return 0;
    int lMax = 0;
    for (unsigned k = 0; k < lIndices.length(); ++k) lMax = std::max(lMax, lIndices[k]);
    return lMax + 1;
}

bool IsBaseOf(MFnBlendShapeDeformer& pBlend, MObject const& pShape) {
    MObjectArray lBases;
    if (!pBlend.getBaseObjects(lBases)) return false;
    for (unsigned k = 0; k < lBases.length(); ++k)
        if (lBases[k] == pShape) return true;
    return false;
}

}  // namespace importshape_detail

void VynVeskImport::ImportShapeAnimation(VynVeskNode& pNode) {
    namespace is = importshape_detail;
    KVynNodeAttribute* lAttribute = pNode.GetNodeAttribute();
    KVynGeometry* lGeometry = pNode.GetGeometry();
    MDagPath* lPath = pNode.GetDagPath();
    if (!lAttribute || !lGeometry || !lPath) return;
    int const lCount = lGeometry->GetShapeCount();
    MStatus s;
    MFnDagNode lDag(*lPath, &s);
    if (!s || lDag.childCount() == 0) return;
    MObject lBase = lDag.child(0, &s);
    if (!s) return;
    MObject lTransformObject = lPath->node();
    KString const lNodeName = pNode.GetNameWithoutNameSpacePrefix();

    MObject lFound;
    bool const lHasDeformer =
        VynVeskUtility::GetDependencyOfThisType(&lBase, MFn::kBlendShape, &lFound, MItDependencyGraph::kUpstream, MFn::kBlendShape);
    if (lCount == 0) {
        // A file without shapes does not replace what the host has.
        if (lHasDeformer && pNode.mMatched)
            is::LogLine(mLog, KString("The blend shape of ") + lNodeName + " is kept: the file gives the node no shapes.");
        return;
    }

    MFnBlendShapeDeformer lBlend;
    bool lBuild = true;
    int lFirstIndex = 0;
    if (!lHasDeformer) {
        lBlend.create(lTransformObject, MFnBlendShapeDeformer::kLocalOrigin, &s);
        if (!s) {
            DebugCheckStatus(s, "blend shape not created");
            is::LogLine(mLog, KString("No blend shape could be made on ") + lNodeName + ": its shapes are not imported.");
            return;
        }
    } else {
        if (!lBlend.setObject(lFound)) return;
        lBuild = !pNode.mMatched;
        // New targets go after the weights the deformer has.
        if (lBuild) lFirstIndex = is::NextWeightIndex(lBlend);
    }
    if (!is::IsBaseOf(lBlend, lBase)) DebugCheckStatus(lBlend.addBaseObject(lBase), "addBaseObject");
    MPlug lWeights = lBlend.findPlug("weight", &s);
    if (!s) return;
    VynVeskProgressMeter::Activate(is::kWait);

    std::unordered_map<std::string, int> lByName;
    if (!lBuild) lByName = is::WeightsByName(lBlend, lWeights);
    bool lNamed = false, lListedFailed = false;
    int const lBaseCount = lGeometry->GetControlPointsCount();
    int lHostCount = lBaseCount;
    KVynNodeAttribute::EAttributeType const lType = lAttribute->GetAttributeType();
    if (lType == KVynNodeAttribute::eMesh) {
        MFnMesh lBaseMesh(lBase, &s);
        lHostCount = s ? lBaseMesh.numVertices(&s) : -1;
        if (!s) lHostCount = -1;
    }
    KVynTakeNode* lTake = pNode.GetCurrentTakeNode();

    for (int i = 0; i < lCount; ++i) {
        KVynShape* lShape = lGeometry->GetShape(i);
        if (!lShape) continue;
        KString const lShapeName(lGeometry->GetShapeName(i));
        int lIndex = -1;
        if (lBuild) {
            int const lPoints = lShape->GetControlPointsCount();
            if (lPoints != lBaseCount || lPoints != lHostCount || !lShape->GetControlPoints()) {
                is::LogLine(mLog, KString("The shape ") + lShapeName + " of " + lNodeName + " is skipped: it has " + KString(lPoints) +
                                      " points, its base " + KString(lHostCount) + ".");
                continue;
            }
            lIndex = lFirstIndex + i;
            // "Face.Smile": deformer prefix "Face", target shape "Smile".
            int const lDot = lShapeName.Find('.');
            KString const lPrefix = lDot >= 0 ? lShapeName.Left(static_cast<unsigned>(lDot)) : lNodeName;
            KString const lTargetName = lDot >= 0 ? lShapeName.Mid(static_cast<unsigned>(lDot) + 1) : is::WeightNameOf(lShapeName, lNodeName);
            if (!lNamed) {
                lBlend.setName(MString((lPrefix + "_BlendShaper").ToChars()));
                lNamed = true;
            }
            MFnTransform lTransform;
            MObject lTargetTransform = lTransform.create(MObject::kNullObj, &s);
            if (!s) {
                DebugCheckStatus(s, "target transform not created");
                continue;
            }
            lTransform.setName(MString((lDot >= 0 ? lShapeName : lTargetName).ToChars()));
            KVynVector4 const* lFrom = lShape->GetControlPoints();
            if (lType == KVynNodeAttribute::eMesh) {
                MFnMesh lMesh;
                lMesh.copy(lBase, lTargetTransform, &s);
                if (s) {
                    MPointArray lTargetPoints(static_cast<unsigned>(lPoints));
                    for (int p = 0; p < lPoints; ++p)
                        lTargetPoints[static_cast<unsigned>(p)] = MPoint(lFrom[p][0], lFrom[p][1], lFrom[p][2], lFrom[p][3]);
                    VynVeskProgressMeter::Label("working...");
                    DebugCheckStatus(lMesh.setPoints(lTargetPoints, MSpace::kObject), "setPoints");
                    VynVeskProgressMeter::Label("...");
                    lMesh.setName(MString(lTargetName.ToChars()));
                    DebugCheckStatus(lBlend.addTarget(lBase, lIndex, lMesh.object(), 1.0), "addTarget");
                } else {
                    DebugCheckStatus(s, "mesh copy");
                }
            } else if (lType == KVynNodeAttribute::eNurb) {
                KVynNurb& lNurb = *static_cast<KVynNurb*>(lAttribute);
                MPointArray lCvs;
                MDoubleArray lKnotsFirst, lKnotsSecond;
                int lDegreeFirst = 0, lDegreeSecond = 0, lFormFirst = 0, lFormSecond = 0;
                bool lUFlag = false, lVFlag = false;
                GetNURBData(lNurb, lFrom, lCvs, lKnotsFirst, lKnotsSecond, lDegreeFirst, lDegreeSecond, lFormFirst, lFormSecond, s, lUFlag,
                            lVFlag);
                MFnNurbsSurface lSurface;
                if (s)
                    lSurface.create(lCvs, lKnotsFirst, lKnotsSecond, static_cast<unsigned>(lDegreeFirst),
                                    static_cast<unsigned>(lDegreeSecond), static_cast<MFnNurbsSurface::Form>(lFormFirst),
                                    static_cast<MFnNurbsSurface::Form>(lFormSecond), true, lTargetTransform, &s);
                if (s) {
                    lSurface.setName(MString(lTargetName.ToChars()));
                    DebugCheckStatus(lBlend.addTarget(lBase, lIndex, lSurface.object(), 1.0), "addTarget");
                } else {
                    DebugCheckStatus(s, "target surface not created");
                }
            }
            // A patch left unconverted gets no target shape.
            MDagPath lTargetPath;
            MPlug lVisibility;
            if (MDagPath::getAPathTo(lTargetTransform, lTargetPath) && VynVeskUtility::FindPlug(&lTargetPath, lVisibility, "visibility"))
                DebugCheckStatus(lVisibility.setValue(false), "visibility");
        } else {
            // Paired by name: the weight named like the shape, or like the
            // target an import made for it.
            auto lIt = lByName.find(lShapeName.ToChars());
            if (lIt == lByName.end()) lIt = lByName.find(is::HostNameOf(lShapeName.ToChars()));
            if (lIt == lByName.end()) lIt = lByName.find(is::WeightNameOf(lShapeName, lNodeName).ToChars());
            if (lIt == lByName.end()) {
                is::LogLine(mLog, KString("The blend shape of ") + lNodeName + " has no weight named " + lShapeName +
                                      ": its animation is not imported.");
                continue;
            }
            lIndex = lIt->second;
        }

        KFCurve* lChannel = lTake ? lGeometry->GetShapeChannel(lTake, i) : nullptr;
        if (!lChannel) continue;
        MPlug lElement = lWeights.elementByLogicalIndex(static_cast<unsigned>(lIndex), &s);
        if (!s) continue;
        bool const lKeyed = lChannel->KeyGetCount() > 0;
        if (lBuild) {
            if (lKeyed) {
                MFnAnimCurve lCurve;
                lCurve.create(lElement, &s);
                if (s) SetVeskCurve(lCurve, *lChannel, is::kWeightValueDivisor, is::kWeightSlopeDivisor, &s);
                DebugCheckStatus(s, "weight curve");
            } else {
                DebugCheckStatus(lElement.setValue(lChannel->GetValue() / is::kWeightValueDivisor), "weight value");
            }
            continue;
        }
        MFnAnimCurve lCurve(lElement, &s);
        if (s) {
            if (!IsDriven(lElement)) SetVeskCurve(lCurve, *lChannel, is::kWeightValueDivisor, is::kWeightSlopeDivisor, &s);
        } else if (lKeyed) {
            if (!lListedFailed) mFailedBlendShapes.Add(&pNode);
            lListedFailed = true;
        } else {
            DebugCheckStatus(lElement.setValue(lChannel->GetValue() / is::kWeightValueDivisor), "weight value");
        }
    }
}

}  // namespace vynsdk_400
