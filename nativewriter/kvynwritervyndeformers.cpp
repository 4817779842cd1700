// Deformers (version 6), skin links (version 5) and shapes (both layouts).
//
// Every matrix a cluster writes is first rebuilt from its translation,
// signed row lengths and rotation (its normal form), as the reader rebuilds
// what it reads. A shear does not survive that: a cluster whose matrices
// combine a non-uniform scale with a rotation comes back without the shear
// its products held. A factor with a row too short to divide by (or a value
// that is not finite) is written as the identity and noted in the writer's
// message, so no infinity or NaN reaches the file.
//
// Shape offsets go through the geometry's pivot as its points do, normal
// offsets through the pivot's rotation alone, as its normals do.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "attributes/kvyndeformer.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynshape.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "nativeio/ivynobject.h"
#include "nativewriter/kvynpivottransform.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

namespace {

const int kDeformerVersion = 100;
// A row of a 3x3 part shorter than this is not divided by.
const double kRowEpsilon = 1e-12;
// Values per run handed to the token layer.
const size_t kValuesPerRun = 3072;

void ToAffine(KVynMatrix const& pMatrix, KVynXMatrix& pOut) {
    KgeAMatrix& lOut = pOut;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) lOut.m[i][j] = pMatrix.Get(i, j);
}

// The signed lengths of the rows of the 3x3 part (all negated when its
// determinant is negative, so the rows divided by them form a proper
// rotation); false when a row is too short or a value is not finite.
bool SignedRowLengths(KgeAMatrix const& pMatrix, double (&pLengths)[3]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(pMatrix.m[i][j])) return false;
    KgeRow4 const* m = pMatrix.m;
    double const lDet = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int i = 0; i < 3; ++i) {
        double const lLength = std::sqrt(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]);
        if (!(lLength >= kRowEpsilon) || !std::isfinite(lLength)) return false;
        pLengths[i] = lDet < 0.0 ? -lLength : lLength;
    }
    return true;
}

// N(M): the matrix rebuilt from its translation, its signed scaling and the
// XYZ angles of its rotation. False, and the identity, for a matrix that
// has none.
bool NormalForm(KgeAMatrix const& pMatrix, KVynXMatrix& pOut) {
    pOut.SetIdentity();
    double lScale[3];
    if (!SignedRowLengths(pMatrix, lScale)) return false;
    KVynXMatrix lSource;
    lSource = pMatrix;
    pOut = KVynXMatrix(lSource.GetT(), lSource.GetR(), lSource.GetS());
    return true;
}

// A applied first, then the inverse of B: the kernel's KmAiA(B, A). Both
// are normal forms, whose rows are orthogonal, so the inverse is exact.
KVynXMatrix ThenInverse(KVynXMatrix const& pA, KVynXMatrix const& pB) {
    KVynXMatrix lProduct;
    KgeAMatrix& lOut = lProduct;
    KgeAMatrix const& lA = pA;
    KgeAMatrix const& lB = pB;
    KmAiA(lOut, lB, lA);
    return lProduct;
}

void WriteMatrix(IVynObject& pFile, char const* pName, KVynXMatrix const& pMatrix) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteDn(static_cast<double const*>(pMatrix), 16);
    pFile.FieldWriteEnd();
}

void WriteModeField(IVynObject& pFile, int pMode) {
    if (pMode == KVynLink::eAdditive) WriteTextField(pFile, "Mode", "Additive");
    if (pMode == KVynLink::eTotal1) WriteTextField(pFile, "Mode", "Total1");
}

void WriteUserData(IVynObject& pFile, KString const& pID, KString const& pData) {
    pFile.FieldWriteBegin("UserData");
    pFile.FieldWriteC(pID.ToChars());
    pFile.FieldWriteC(pData.ToChars());
    pFile.FieldWriteEnd();
}

void WriteIndexesAndWeights(IVynObject& pFile, int const* pIndexes, double const* pWeights, int pCount) {
    pFile.FieldWriteBegin("Indexes");
    if (pIndexes && pCount > 0) pFile.FieldWriteIn(pIndexes, static_cast<unsigned int>(pCount));
    pFile.FieldWriteEnd();
    pFile.FieldWriteBegin("Weights");
    if (pWeights && pCount > 0) pFile.FieldWriteDn(pWeights, static_cast<unsigned int>(pCount));
    pFile.FieldWriteEnd();
}

// The first node connected as a source of the plug.
KVynNode* FirstNodeSource(KPlug* pPlug) {
    for (int i = 0; pPlug && i < pPlug->GetSrcCount(); ++i)
        if (KVynNode* lNode = KVynNode::FromPlug(pPlug->GetSrc(i))) return lNode;
    return nullptr;
}

// The NURBS a cluster deforms when that surface is written flipped in U and
// V: the cluster's skin, then the skin's node. Null otherwise.
KVynNurb* FlippedNurbOf(KVynDeformer& pCluster) {
    KPlug* lCluster = pCluster.GetPropertyHandler();
    for (int d = 0; lCluster && d < lCluster->GetDstCount(); ++d) {
        KPlug* lSkin = lCluster->GetDst(d);
        if (!lSkin || !lSkin->Is(KVynPropertyHandler::StaticClassId())) continue;
        auto* lOwner = dynamic_cast<KVynDeformer*>(static_cast<KVynPropertyHandler*>(lSkin)->GetKVynObject());
        if (!lOwner || lOwner->GetDeformerType() != KVynDeformer::eSkin) continue;
        for (int t = 0; t < lSkin->GetDstCount(); ++t) {
            KVynNode* lNode = KVynNode::FromPlug(lSkin->GetDst(t));
            KVynNurb* lNurb = lNode ? lNode->GetNurb() : nullptr;
            if (lNurb && lNurb->GetApplyFlipUV() && lNurb->GetControlPointsCount() > 0) return lNurb;
        }
    }
    return nullptr;
}

// The layer-0 normals of a container when they map one to one onto its
// control points, directly; null otherwise.
KVynLayerElementNormal* PerPointNormals(KVynLayerContainer& pContainer) {
    KVynLayer* lLayer = pContainer.GetLayerCount() > 0 ? pContainer.GetLayer(0) : nullptr;
    KVynLayerElementNormal* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
    if (!lNormals || lNormals->mappingMode != KVynLayerElement::kByVertice ||
        lNormals->referenceMode != KVynLayerElement::kDirect ||
        lNormals->directArray.GetCount() != pContainer.GetControlPointsCount())
        return nullptr;
    return lNormals;
}

// One triple from pTriple(k, out) per listed index k, in runs.
template <class Triple>
void WriteDeltas(IVynObject& pFile, char const* pName, KArrayTemplate<int> const& pIndexes, Triple pTriple) {
    int const lCount = pIndexes.GetCount();
    size_t const lValues = static_cast<size_t>(lCount) * 3;
    std::vector<double> lRun(lValues < kValuesPerRun ? lValues : kValuesPerRun);
    pFile.FieldWriteBegin(pName);
    size_t lUsed = 0;
    for (int i = 0; i < lCount; ++i) {
        pTriple(pIndexes[i], &lRun[lUsed]);
        lUsed += 3;
        if (lUsed + 3 > lRun.size()) {
            pFile.FieldWriteDn(lRun.data(), static_cast<unsigned int>(lUsed));
            lUsed = 0;
        }
    }
    if (lUsed > 0) pFile.FieldWriteDn(lRun.data(), static_cast<unsigned int>(lUsed));
    pFile.FieldWriteEnd();
}

// Appends, in ascending order, every index below pCount whose points differ
// in x, y or z. Exact: a NaN differs from everything, itself included. The
// list grows once, by the number found.
void AppendDifferingIndices(KVynVector4 const* pA, KVynVector4 const* pB, int pCount, KArrayTemplate<int>& pOut) {
    if (!pA || !pB || pCount <= 0) return;
    auto lDiffers = [&](int i) {
        return !(pA[i][0] == pB[i][0]) || !(pA[i][1] == pB[i][1]) || !(pA[i][2] == pB[i][2]);
    };
    int lFound = 0;
    for (int i = 0; i < pCount; ++i)
        if (lDiffers(i)) ++lFound;
    if (lFound == 0) return;
    int lAt = pOut.AddMultiple(static_cast<unsigned int>(lFound));
    if (lAt < 0) return;
    for (int i = 0; i < pCount; ++i)
        if (lDiffers(i)) pOut[lAt++] = i;
}

}  // namespace

// ---------------------------------------------------------------------------
// Deformers

bool KVynWriterVynCommon::WriteDeformers(KVynScene& pScene) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    KString const lOuterName(GetCurrentObjectName());
    for (int i = 0; i < pScene.GetDeformerCount(0); ++i) {
        KVynDeformer* lDeformer = pScene.GetDeformer(i, 0);
        if (!lDeformer) continue;
        SetCurrentObjectName(lDeformer->GetName());
        lFile.FieldWriteBegin("Deformer");
        lFile.FieldWriteC(lDeformer->GetName());
        lFile.FieldWriteC(lDeformer->GetTypeName().ToChars());
        {
            KVynWriteBlock lBlock(lFile);
            WriteKVynDeformer(*lDeformer);
        }
        lFile.FieldWriteEnd();
        if (lFile.GetLastErrorID() != -1) return true;
    }
    SetCurrentObjectName(lOuterName.ToChars());
    return true;
}

bool KVynWriterVynCommon::WriteKVynDeformer(KVynDeformer& pDeformer) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    WriteIntField(lFile, "Version", kDeformerVersion);
    WriteIntField(lFile, "MultiLayer", pDeformer.GetMultiLayer() ? 1 : 0);
    WriteTextField(lFile, "Type", pDeformer.GetTypeName().ToChars());
    KArrayTemplate<KProperty*> lProperties;
    pDeformer.FillPropertyList(&lProperties);
    lFile.FieldWritePropertiesList(lProperties);

    if (pDeformer.GetDeformerType() == KVynDeformer::eSkin) {
        WriteDoubleField(lFile, "Link_DeformAcuracy", pDeformer.GetLinkDeformAccuracy());
        return true;
    }
    if (pDeformer.GetDeformerType() != KVynDeformer::eCluster) return true;

    WriteModeField(lFile, pDeformer.GetLinkMode());
    WriteUserData(lFile, pDeformer.GetUserDataID(), pDeformer.GetUserData());
    int const lCount = pDeformer.GetControlPointIndicesCount();
    int const* lIndexes = pDeformer.GetControlPointIndices();
    // A surface written flipped has its points transposed: the indexes
    // follow them as the flipped copy's own links do.
    std::vector<int> lFlipped;
    if (KVynNurb* lNurb = lCount > 0 && lIndexes ? FlippedNurbOf(pDeformer) : nullptr) {
        int const lU = lNurb->GetUCount();
        int const lV = lNurb->GetVCount();
        int const lGrid = lNurb->GetControlPointsCount();
        lFlipped.assign(lIndexes, lIndexes + lCount);
        for (int& lIndex : lFlipped)
            if (lU > 0 && lIndex >= 0 && lIndex < lGrid) lIndex = lIndex / lU + lV * (lIndex % lU);
        lIndexes = lFlipped.data();
    }
    WriteIndexesAndWeights(lFile, lIndexes, pDeformer.GetControlPointWeights(), lCount);

    // Each factor in its normal form; one without is the identity.
    auto lFactor = [&](KVynMatrix const& pMatrix, char const* pWhat) {
        KVynXMatrix lIn, lOut;
        ToAffine(pMatrix, lIn);
        if (!NormalForm(lIn, lOut)) {
            mMessage += "Deformer \"";
            mMessage += pDeformer.GetName();
            mMessage += "\": the ";
            mMessage += pWhat;
            mMessage += " matrix has no inverse or is not finite; written as the identity\n";
        }
        return lOut;
    };
    KVynXMatrix const lLink = lFactor(pDeformer.GetTransformLink(), "transform link");
    WriteMatrix(lFile, "Transform", ThenInverse(lFactor(pDeformer.GetTransform(), "transform"), lLink));
    WriteMatrix(lFile, "TransformLink", lLink);

    KObject* lHandler = pDeformer.GetPropertyHandler();
    KProperty* lReference = lHandler ? lHandler->FindPropertyByName("SrcModelReference") : nullptr;
    if (FirstNodeSource(lReference)) {
        lFile.FieldWriteBegin("AssociateModel");
        {
            KVynWriteBlock lBlock(lFile);
            WriteMatrix(lFile, "Transform",
                        ThenInverse(lFactor(pDeformer.GetTransformAssociateModel(), "associate model"), lLink));
        }
        lFile.FieldWriteEnd();
    }
    if (pDeformer.IsTransformParentSet())
        WriteMatrix(lFile, "TransformParent", lFactor(pDeformer.GetTransformParent(), "transform parent"));
    return true;
}

// ---------------------------------------------------------------------------
// Links (version 5)

bool KVynWriterVynCommon::WriteKVynLink(KVynLink& pLink) {
    if (!mObject) return false;
    KVynNode* lNode = pLink.GetLink();
    if (!lNode) return false;
    IVynObject& lFile = *mObject;
    // The stored names follow the nodes' current ones.
    pLink.SetLink(lNode);
    KVynNode* lModel = pLink.GetAssociateModel();
    if (lModel) pLink.SetAssociateModel(lModel);

    auto lFactor = [&](KVynXMatrix& pMatrix, char const* pWhat) {
        KgeAMatrix const& lMatrix = pMatrix;
        double lScale[3];
        if (SignedRowLengths(lMatrix, lScale)) return;
        pMatrix.SetIdentity();
        mMessage += "Link to \"";
        mMessage += lNode->GetName();
        mMessage += "\": the ";
        mMessage += pWhat;
        mMessage += " matrix has no inverse or is not finite; written as the identity\n";
    };
    KVynXMatrix lTransform, lLink;
    pLink.GetTransformMatrix(lTransform);
    pLink.GetTransformLinkMatrix(lLink);
    lFactor(lTransform, "transform");
    lFactor(lLink, "transform link");

    lFile.FieldWriteBegin("Link");
    lFile.FieldWriteC(pLink.GetLinkName().ToChars());
    {
        KVynWriteBlock lBlock(lFile);
        WriteModeField(lFile, pLink.GetLinkMode());
        WriteUserData(lFile, pLink.GetUserDataID(), pLink.GetUserData());
        WriteIndexesAndWeights(lFile, pLink.GetControlPointIndices(), pLink.GetControlPointWeights(),
                               pLink.GetControlPointIndicesCount());
        WriteMatrix(lFile, "Transform", ThenInverse(lTransform, lLink));
        WriteMatrix(lFile, "TransformLink", lLink);
        if (lModel) {
            KVynXMatrix lAssociate;
            pLink.GetTransformAssociateModelMatrix(lAssociate);
            lFactor(lAssociate, "associate model");
            lFile.FieldWriteBegin("AssociateModel");
            lFile.FieldWriteC(pLink.GetAssociateModelName().ToChars());
            {
                KVynWriteBlock lAssociateBlock(lFile);
                WriteMatrix(lFile, "Transform", ThenInverse(lAssociate, lLink));
            }
            lFile.FieldWriteEnd();
        }
        if (pLink.IsTransformParentSet()) {
            KVynXMatrix lParent;
            pLink.GetTransformParentMatrix(lParent);
            lFactor(lParent, "transform parent");
            WriteMatrix(lFile, "TransformParent", lParent);
        }
    }
    lFile.FieldWriteEnd();
    return true;
}

// ---------------------------------------------------------------------------
// Shapes

bool KVynWriterVynCommon::WriteKVynShape(KVynShape& pShape, KString pName, KVynGeometry& pGeometry) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    KVynPivotTransform const lPivot(pGeometry);
    int const lPoints = pGeometry.GetControlPointsCount();
    KVynVector4 const* lGeometryPoints = pGeometry.GetControlPoints();
    KVynVector4 const* lShapePoints = pShape.GetControlPoints();
    bool const lSameCount = pShape.GetControlPointsCount() == lPoints;

    KArrayTemplate<int> lIndexes(1024);
    if (lSameCount) AppendDifferingIndices(lGeometryPoints, lShapePoints, lPoints, lIndexes);
    bool const lVerticesValid = lIndexes.GetCount() > 0;
    if (!lVerticesValid) lIndexes.Add(0);
    if (!lSameCount) {
        mMessage += "Shape \"";
        mMessage += pName;
        mMessage += "\" of \"";
        mMessage += pGeometry.GetNode() ? pGeometry.GetNode()->GetName() : GetCurrentObjectName();
        mMessage += "\" has ";
        mMessage += KString(std::to_string(pShape.GetControlPointsCount()).c_str());
        mMessage += " control points where its geometry has ";
        mMessage += KString(std::to_string(lPoints).c_str());
        mMessage += "; written without offsets\n";
    }

    // Normal offsets only where both sides hold one normal per point, and
    // not for a shape of another size, whose points match nothing.
    KVynLayerElementNormal* lGeometryNormals = nullptr;
    KVynLayerElementNormal* lShapeNormals = nullptr;
    bool const lMesh = pGeometry.GetAttributeType() == KVynNodeAttribute::eMesh;
    if (lMesh && lSameCount) {
        lGeometryNormals = PerPointNormals(pGeometry);
        lShapeNormals = PerPointNormals(pShape);
    }
    bool const lNormalsValid = lGeometryNormals && lShapeNormals && lPoints > 0;

    lFile.FieldWriteBegin("Shape");
    lFile.FieldWriteC(pName.ToChars());
    {
        KVynWriteBlock lBlock(lFile);
        lFile.FieldWriteBegin("Indexes");
        lFile.FieldWriteIn(lIndexes.GetArray(), static_cast<unsigned int>(lIndexes.GetCount()));
        lFile.FieldWriteEnd();
        WriteDeltas(lFile, "Vertices", lIndexes, [&](int k, double* pOut) {
            if (!lVerticesValid) {
                pOut[0] = pOut[1] = pOut[2] = 0.0;
                return;
            }
            double lTo[3], lFrom[3];
            lPivot.Point(lShapePoints[k], lTo);
            lPivot.Point(lGeometryPoints[k], lFrom);
            for (int c = 0; c < 3; ++c) pOut[c] = lTo[c] - lFrom[c];
        });
        if (lMesh) {
            // Normals follow the points' pivot by its rotation alone, as
            // the geometry's own normals do.
            WriteDeltas(lFile, "Normals", lIndexes, [&](int k, double* pOut) {
                if (!lNormalsValid) {
                    pOut[0] = pOut[1] = pOut[2] = 0.0;
                    return;
                }
                double lTo[3], lFrom[3];
                lPivot.Normal(lShapeNormals->directArray[k], lTo);
                lPivot.Normal(lGeometryNormals->directArray[k], lFrom);
                for (int c = 0; c < 3; ++c) pOut[c] = lTo[c] - lFrom[c];
            });
        }
    }
    lFile.FieldWriteEnd();
    return true;
}

void KVynWriterVynCommon::FindShapeValidIndices(KArrayTemplate<KVynVector4>& pGeometryPoints,
                                                KArrayTemplate<KVynVector4>& pShapePoints,
                                                KArrayTemplate<int>& pIndices) {
    int const lCount = pGeometryPoints.GetCount() < pShapePoints.GetCount() ? pGeometryPoints.GetCount()
                                                                             : pShapePoints.GetCount();
    AppendDifferingIndices(lCount > 0 ? pGeometryPoints.GetArray() : nullptr,
                           lCount > 0 ? pShapePoints.GetArray() : nullptr, lCount, pIndices);
}

}  // namespace vynsdk_400
